/*
 * Pins the byte layout of a PredictionEvent record. Random images go from bytes to record and back
 * to show that nothing is lost, and a record with known values is encoded so that each field can
 * be read at its offset. Both directions are needed: two offsets swapped alike in the encoder and
 * the decoder would survive the round trip and fail only at the offset checks. The remaining tests
 * cover the cleared record, the text fields and the clearing of a single double.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "base/ByteOrder.h"
#include "identify/PredictionEvent.h"

namespace orv {
namespace {

// The seed is fixed by the caller, so a failing image can be made again from the seed number. The
// cast keeps the low 8 bits of each draw.
PredictionEventBytes randomBytes(unsigned seed) {
    std::mt19937 rng(seed);
    PredictionEventBytes b;
    for (auto& v : b) v = static_cast<std::uint8_t>(rng());
    return b;
}

// Takes the whole field, not just up to the first zero, so leftovers behind a short text would
// show in the comparison.
std::string textAt(const PredictionEventBytes& b, std::size_t offset) {
    return std::string(reinterpret_cast<const char*>(&b[offset]), recordTextBytes);
}

// Fills the expected text with zero bytes to the full field width, to match what textAt returns.
std::string padded(std::string text) {
    text.resize(recordTextBytes, '\0');
    return text;
}

TEST(PredictionEventTest, AnyByteImageRoundTripsBitIdentically) {
    // Random images cover the reserved bytes, texts without terminators and doubles that are
    // NaNs with payloads.
    for (unsigned seed = 1; seed <= 50; ++seed) {
        const PredictionEventBytes in = randomBytes(seed);
        const PredictionEventBytes out = encodePredictionEvent(decodePredictionEvent(in));
        // The bytes are compared, not the records, because a NaN is unequal to itself and would
        // make equal records look different.
        ASSERT_EQ(0, std::memcmp(in.data(), out.data(), in.size())) << "seed " << seed;
    }
}

TEST(PredictionEventTest, EveryFieldLandsAtItsOffsetLittleEndian) {
    PredictionEvent e;
    e.source.set("JPL#47");
    e.dateText.set("2024 Jan 4");
    e.utHour = 22.964245;
    e.starName.set("UCAC4 575-037911");
    e.magB = 13.38;
    e.magV = 13.14;
    e.magR = 12.75;
    e.colourBV = 0.24;
    e.spectrum.set("G3");
    e.ruwe = 1.05;
    e.starDiameter = 0.5;
    // Four different bytes make the order visible: the lowest, 0x04, must come first at 472 and
    // the highest, 0x01, last at 475.
    e.asteroidNumber = 0x01020304;
    e.asteroidName.set("1981 EJ26");
    e.asteroidMag = 17.67;
    e.asteroidDiameter = 3.01;
    e.combinedMag = 13.1;
    e.distance = 196721200.0;
    e.shadowVelocity = 11547.5;
    e.uncertainty = 0.019;
    e.ellipseMajor = 0.0191;
    e.ellipseMinor = 0.0005;
    e.ellipsePA = -97;
    e.observerName.set("Ann Lee");
    e.coObserverName.set("Bo Chan");
    e.siteName.set("Tokyo, Mitaka");
    e.longitude = 139.5;
    e.latitude = -35.25;
    e.altitude = 58;
    e.datumIndex = 3;
    e.telescopeTypeIndex = 8;
    e.aperture = 20;
    e.fNumber = 6.3;
    e.cameraName.set("ZWO ASI174MM");
    e.gpsModel.set("GT502MGG-N");
    e.timeState = 2;

    const PredictionEventBytes b = encodePredictionEvent(e);
    EXPECT_EQ(textAt(b, 4), padded("JPL#47"));
    EXPECT_EQ(textAt(b, 104), padded("2024 Jan 4"));
    EXPECT_EQ(loadLeF64(&b[208]), 22.964245);
    EXPECT_EQ(textAt(b, 216), padded("UCAC4 575-037911"));
    EXPECT_EQ(loadLeF64(&b[320]), 13.38);
    EXPECT_EQ(loadLeF64(&b[328]), 13.14);
    EXPECT_EQ(loadLeF64(&b[336]), 12.75);
    EXPECT_EQ(loadLeF64(&b[344]), 0.24);
    EXPECT_EQ(textAt(b, 352), padded("G3"));
    EXPECT_EQ(loadLeF64(&b[456]), 1.05);
    EXPECT_EQ(loadLeF64(&b[464]), 0.5);
    EXPECT_EQ(b[472], 0x04);
    EXPECT_EQ(b[475], 0x01);
    EXPECT_EQ(textAt(b, 476), padded("1981 EJ26"));
    EXPECT_EQ(loadLeF64(&b[576]), 17.67);
    EXPECT_EQ(loadLeF64(&b[584]), 3.01);
    EXPECT_EQ(loadLeF64(&b[592]), 13.1);
    EXPECT_EQ(loadLeF64(&b[600]), 196721200.0);
    EXPECT_EQ(loadLeF64(&b[608]), 11547.5);
    EXPECT_EQ(loadLeF64(&b[616]), 0.019);
    EXPECT_EQ(loadLeF64(&b[624]), 0.0191);
    EXPECT_EQ(loadLeF64(&b[632]), 0.0005);
    // The angle is a 32-bit integer, and the negative value shows that its sign survives. Altitude
    // and aperture are set from whole numbers too but are stored as doubles.
    EXPECT_EQ(loadLeI32(&b[664]), -97);
    EXPECT_EQ(textAt(b, 752), padded("Ann Lee"));
    EXPECT_EQ(textAt(b, 852), padded("Bo Chan"));
    EXPECT_EQ(textAt(b, 1052), padded("Tokyo, Mitaka"));
    EXPECT_EQ(loadLeF64(&b[1152]), 139.5);
    EXPECT_EQ(loadLeF64(&b[1160]), -35.25);
    EXPECT_EQ(loadLeF64(&b[1168]), 58.0);
    EXPECT_EQ(loadLeI32(&b[1176]), 3);
    EXPECT_EQ(loadLeI32(&b[1180]), 8);
    EXPECT_EQ(loadLeF64(&b[1184]), 20.0);
    EXPECT_EQ(loadLeF64(&b[1192]), 6.3);
    EXPECT_EQ(textAt(b, 1200), padded("ZWO ASI174MM"));
    EXPECT_EQ(textAt(b, 1300), padded("GT502MGG-N"));
    EXPECT_EQ(loadLeI32(&b[1400]), 2);

    // Reserved bytes stay zero, and the image reads back as the same record.
    for (auto [from, to] : {std::pair{0, 4}, {204, 208}, {316, 320}, {452, 456}, {640, 664}, {668, 752},
                            {952, 1052}, {1404, 1408}})
        for (int i = from; i < to; ++i) ASSERT_EQ(b[static_cast<std::size_t>(i)], 0) << "byte " << i;
    // Comparing whole records works here because no field was set to a NaN.
    EXPECT_EQ(decodePredictionEvent(b), e);
}

TEST(PredictionEventTest, ClearedRecordIsZeroButForMissingColour) {
    const PredictionEventBytes b = encodePredictionEvent(PredictionEvent{});
    for (std::size_t i = 0; i < b.size(); ++i) {
        // Bytes 344 to 351 hold the colour index, whose default of −1.0 is not all zero bytes; it
        // is checked after the loop.
        if (i >= 344 && i < 352) continue;
        ASSERT_EQ(b[i], 0) << "byte " << i;
    }
    EXPECT_EQ(loadLeF64(&b[344]), -1.0);
}

TEST(PredictionEventTest, TextFieldsCutAfter100BytesAndReadTheirNonZeroBytes) {
    const std::string hundred(100, 'x');
    struct Case {
        std::string stored;
        std::string read;
    };
    const Case cases[] = {
        {"", ""},
        {"Petrina", "Petrina"},
        {hundred, hundred},               // a full field has no terminator
        {hundred + "yz", hundred},        // the rest is cut
        {std::string("A\0B", 3), "AB"},   // a zero byte is skipped, not an end
        {"\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9"},
        {std::string(99, 'x') + "\xC3\xA9", std::string(99, 'x') + "\xC3"}, // cut inside a character
    };
    for (const Case& c : cases) {
        RecordText t;
        // The filler is longer than a field, so all 100 bytes are taken before the shorter text is
        // written over them.
        t.set(std::string(150, '#')); // what was there before must not show through
        t.set(c.stored);
        EXPECT_EQ(t.text(), c.read) << c.stored;
        // Emptiness must agree with the text as read, for an empty field as well as for a full
        // one.
        EXPECT_EQ(t.empty(), c.read.empty()) << c.stored;
    }
}

TEST(PredictionEventTest, ClearDouble720TouchesOnlyItsEightBytes) {
    // A random image fills the neighbouring bytes too, including the reserved ones around 720, so
    // a write that strayed past the double would show. With a cleared record those bytes would be
    // zero anyway.
    const PredictionEventBytes in = randomBytes(7);
    PredictionEvent e = decodePredictionEvent(in);
    e.clearDouble720();
    const PredictionEventBytes out = encodePredictionEvent(e);
    for (std::size_t i = 0; i < out.size(); ++i) {
        if (i >= 720 && i < 728)
            ASSERT_EQ(out[i], 0) << "byte " << i;
        else
            ASSERT_EQ(out[i], in[i]) << "byte " << i;
    }
}

} // namespace
} // namespace orv
