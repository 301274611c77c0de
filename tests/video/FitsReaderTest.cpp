/*
 * Exercises reading image sequences stored as one FITS file per frame, from header cards up to
 * frame times. Small helpers build header bytes in memory or write numbered members into a
 * temporary folder, and FrameSource::openFitsSet then opens the set through one of its members. A
 * frame index maps to the member number one higher, and loading a frame also makes that member's
 * header the current one. Dates become ticks of 100 ns, which the timing functions later copy into
 * frame records. Failing cases check both the message and the state the source is left in.
 */
#include <gtest/gtest.h>

#include "state/MeasurementState.h"
#include "support/TestSupport.h"
#include "video/FitsReader.h"
#include "video/FitsWriter.h"
#include "video/FrameSource.h"
#include "video/FrameTiming.h"

namespace orv {
namespace {

using test::TempDir;

// The span does not own the bytes. A temporary string is fine as an argument only while the full
// expression that uses the span is still running.
std::span<const std::uint8_t> bytesOf(const std::string& s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// A header of the given cards followed by END (and nothing else).
std::string headerOf(const std::vector<std::string>& cards) {
    std::string bytes;
    for (const auto& card : cards) {
        std::string c = card;
        // A card is exactly 80 characters; a longer text would be cut here.
        c.resize(80, ' ');
        bytes += c;
    }
    std::string end = "END";
    end.resize(80, ' ');
    // The result is not padded to a full block of 36 cards, so a test that puts an image behind it
    // has to do that itself.
    return bytes + end;
}

constexpr TickTime t0 = 638452388962500000; // 2024-03-05 12:34:56.25

FitsMemberHeader memberHeader(std::int32_t width, std::int32_t height, std::int32_t depth, TickTime start) {
    FitsMemberHeader h;
    h.width = width;
    h.height = height;
    h.bitDepth = depth;
    h.start = start;
    // The offsets are ticks: 333'333 of them are 33.3333 ms, in line with the exposure of
    // 0.0333333 s, and the middle lies at half of that, rounded up.
    h.mid = start + 166'667;
    h.end = start + 333'333;
    h.exposureSeconds = 0.0333333;
    h.instrument = "ZWO ASI174MM";
    h.software = "Capture 4.1";
    return h;
}

// Writes members 1 .. count (except those in `skip`), frame n filled with its number.
void writeSet(const std::filesystem::path& folder, const std::string& prefix, int count, int width, int height,
              int depth, const std::vector<int>& skip = {}) {
    // n is the zero-based frame index while skip holds member numbers, hence the n + 1: skip {3}
    // leaves out frame 2.
    for (int n = 0; n < count; ++n) {
        if (std::find(skip.begin(), skip.end(), n + 1) != skip.end()) continue;
        // At 16 bits both bytes of a sample get the same value, so byte order cannot show in these
        // frames.
        std::vector<std::uint8_t> frame(std::size_t(width * height * (depth / 8)), std::uint8_t(n + 1));
        // Starts are 400'000 ticks, or 40 ms, apart. A failed ASSERT leaves this helper but not
        // the test that called it, which then goes on with an incomplete folder.
        ASSERT_TRUE(writeFitsMember(folder / fitsMemberFileName(prefix, n, ".fits"),
                                    memberHeader(width, height, depth, t0 + n * 400'000),
                                    frame));
    }
}

TEST(FitsReaderTest, MemberNamesFollowTheNumbering) {
    struct Case {
        const char* name;
        bool member;
        const char* prefix;
        int number;
    };
    // The prefix includes the underscore before the five digits, and the extension has to be
    // entirely lower or entirely upper case. A sign does not count as a digit. In the last case
    // the first match inside the name wins, giving "s_" and 7, although a second number follows.
    const Case cases[] = {
        {"star_00005.fits", true, "star_", 5},     {"a_b_00001.FITS", true, "a_b_", 1},
        {"_00012.fits", true, "_", 12},             {"star-00005.fits", false, "", 0},
        {"star_0005a.fits", false, "", 0},         {"star_00005.fit", false, "", 0},
        {"star_00005.Fits", false, "", 0},         {"x_+0001.fits", false, "", 0},      {"00012.fits", false, "", 0},
        {"s_00007.fits.bak_00001.fits", true, "s_", 7},
    };
    for (const Case& c : cases) {
        const auto parsed = parseFitsMemberName(c.name);
        ASSERT_EQ(parsed.has_value(), c.member) << c.name;
        if (!parsed) continue;
        EXPECT_EQ(parsed->prefix, c.prefix) << c.name;
        EXPECT_EQ(parsed->number, c.number) << c.name;
    }
    // The index is zero-based and the number in the name starts at 1. Five digits are the minimum
    // width, so index 99999 yields the six-digit 100000 and nothing is cut.
    EXPECT_EQ(fitsMemberFileName("star_", 0, ".fits"), "star_00001.fits");
    EXPECT_EQ(fitsMemberFileName("star_", 99998, ".fits"), "star_99999.fits");
    EXPECT_EQ(fitsMemberFileName("star_", 99999, ".FITS"), "star_100000.FITS");
}

TEST(FitsReaderTest, ValuesAreReadFromTheirColumns) {
    // Integers right-justified to column 30, cut to their columns; free-format values miss them.
    const auto header = [](const std::string& card) { return parseFitsHeader(bytesOf(headerOf({card}))).header; };
    // The nine characters up to the equals sign, 18 blanks and three digits put the last digit in
    // column 30.
    EXPECT_EQ(header("NAXIS1  =                  640 / columns").naxis1, 640);
    // Here the digits stand in columns 11 to 13, so the columns that are read hold blanks and the
    // fallback 100 is returned.
    EXPECT_EQ(header("NAXIS1  = 640").naxis1, 100);
    // The five digits fill columns 26 to 30, but the field is read from 27 to 30, which drops the
    // leading 1 and leaves 2000.
    EXPECT_EQ(header("NAXIS1  =                12000").naxis1, 2000);
    EXPECT_EQ(header("BITPIX  =                  -32").bitpix, -32);
    // One stray character spoils the whole number: the 1 before it is not used.
    EXPECT_EQ(header("BITPIX  =                   1x").bitpix, 0);
    EXPECT_EQ(header("BZERO   =                32768").bZero, 32768);
    EXPECT_EQ(header("XBINNING=               123456").xBinning, 123456);
    EXPECT_EQ(header("CCD-TEMP=                 -2.5").ccdTemp, -2.5);
    // Common number parsers accept nan and inf, but a temperature has to be finite, so both get
    // the fallback 1.0.
    EXPECT_EQ(header("CCD-TEMP=                  nan").ccdTemp, 1.0);
    EXPECT_EQ(header("CCD-TEMP=                  inf").ccdTemp, 1.0);
    EXPECT_EQ(header("SIMPLE  =                    F").simple, false);
    // The T stands in column 11 instead of 30 and is not seen.
    EXPECT_EQ(header("EXTEND  = T").extend, false);
    // Text values are taken from between the quotes, without the comment behind them and with
    // inner blanks kept. If either quote is absent the result is empty, as the two cases with a
    // single quote show.
    EXPECT_EQ(header("INSTRUME= 'ZWO ASI174MM'      / camera").instrume, "ZWO ASI174MM");
    EXPECT_EQ(header("ROWORDER= ' TOP-DOWN '").rowOrder, " TOP-DOWN ");
    EXPECT_EQ(header("FRAMETYP= 'Light").frameType, "");
    EXPECT_EQ(header("SWCREATE= it's").swCreate, "");

    // Every field keeps its reset value when its keyword is absent ...
    const TFITSHeader reset = parseFitsHeader(bytesOf(headerOf({}))).header;
    EXPECT_EQ(reset, TFITSHeader{});
    // These reset sizes differ from the fallback 100 checked below, so an absent keyword can be
    // told from an unreadable value.
    EXPECT_EQ(reset.naxis1, 408);
    EXPECT_EQ(reset.naxis2, 411);
    EXPECT_EQ(reset.rowOrder, "Top0DOWN");
    // ... and takes its fallback when the value does not parse.
    const TFITSHeader fallback = parseFitsHeader(bytesOf(headerOf({
        "BITPIX  = x", "NAXIS   = x", "NAXIS1  = x", "NAXIS2  = x", "GAIN    = x", "CCD-TEMP= x", "YBINNING= x",
        "YPIXSZ  = x", "BLKLEVEL= x", "EXPTIME = x", "BSCALE  = x", "BZERO   = x", "XBINNING= x"}))).header;
    EXPECT_EQ(fallback.bitpix, 0);
    EXPECT_EQ(fallback.naxis, 100);
    EXPECT_EQ(fallback.naxis1, 100);
    EXPECT_EQ(fallback.naxis2, 100);
    EXPECT_EQ(fallback.gain, 100);
    EXPECT_EQ(fallback.ccdTemp, 1.0);
    EXPECT_EQ(fallback.yBinning, 1);
    EXPECT_EQ(fallback.yPixelSize, 2.9);
    EXPECT_EQ(fallback.blackLevel, 27);
    EXPECT_EQ(fallback.exposureTime, 2.9);
    EXPECT_EQ(fallback.bScale, 1);
    EXPECT_EQ(fallback.bZero, 1);
    EXPECT_EQ(fallback.xBinning, 1);
}

TEST(FitsReaderTest, TheImageStartsAtTheBlockAfterTheEndCard) {
    const auto cardsBefore = [](int count) {
        std::vector<std::string> cards(std::size_t(count), "COMMENT filler");
        return parseFitsHeader(bytesOf(headerOf(cards)));
    };
    // A block is 36 cards of 80 bytes, 2880 bytes in all, and the count is rounded up to whole
    // blocks with END included: 35 + 1 gives 36, 36 + 1 gives 72, and 80 + 1 gives 108.
    EXPECT_EQ(cardsBefore(35).headerCards, 36); // END is card 36
    EXPECT_EQ(cardsBefore(36).headerCards, 72); // END is card 37
    EXPECT_EQ(cardsBefore(71).headerCards, 72);
    // A header of three blocks keeps its image where the file has it.
    EXPECT_EQ(cardsBefore(80).headerCards, 108);

    // These blanks make 36 cards, none of them END. The cards are still logged, but without a
    // length line, since there is no length to report.
    const FitsHeaderReading withoutEnd = parseFitsHeader(bytesOf(std::string(2880, ' ')));
    EXPECT_FALSE(withoutEnd.headerCards);
    EXPECT_EQ(withoutEnd.log.size(), 36u);

    // The log holds each card's first 79 characters and the header length.
    const FitsHeaderReading short_ = cardsBefore(1);
    // One filler card, the END card and the length make three lines.
    ASSERT_EQ(short_.log.size(), 3u);
    EXPECT_EQ(short_.log[0].size(), 79u);
    EXPECT_EQ(short_.log[2], "36");
}

TEST(FitsReaderTest, HeaderDatesGiveTheFrameTimes) {
    TFITSHeader h;
    h.dateObs = "2024-03-05T12:34:56.2500000";
    h.dateAvg = "2024-03-05T12:34:56.2666667";
    h.dateOb2 = "";
    h.dateEnd = "2024-03-05T12:34:56.25";
    // With DATE-OB2 empty the end comes from DATE-END. Its two decimals also show that fewer than
    // seven are accepted.
    FitsFrameTimes t = fitsHeaderTimes(h);
    EXPECT_EQ(t.start, t0);
    EXPECT_EQ(t.mid, t0 + 166'667);
    EXPECT_EQ(t.end, t0);
    EXPECT_FALSE(t.endFromOb2);
    // Once filled, this date takes precedence over DATE-END, which still holds its earlier value,
    // and endFromOb2 tells the caller which of the two was used.
    h.dateOb2 = "2024-03-05T12:34:56.2833334";
    t = fitsHeaderTimes(h);
    EXPECT_EQ(t.end, t0 + 333'334);
    EXPECT_TRUE(t.endFromOb2);

    const TickTime newYear2025 = 638712864000000000;
    // A default header already carries usable dates, so a member without date cards gets this
    // instant for all three times instead of an error.
    t = fitsHeaderTimes(TFITSHeader{});
    EXPECT_EQ(t.start, newYear2025);
    EXPECT_EQ(t.mid, newYear2025);
    EXPECT_EQ(t.end, newYear2025);

    EXPECT_EQ(fitsDateText(t0 + 333'334), "2024-03-05T12:34:56.2833334");
}

TEST(FitsReaderTest, SevenDecimalDatesComeBackToTheTick) {
    // Times a capture program writes at 100 ns resolution read back as written, whatever their
    // last digits (a decimal fraction read through a double loses a tick at some of them).
    int wrong = 0;
    for (std::int64_t n = 0; n < 20'000; ++n) {
        // The step of 6'667 ticks plus a remainder that runs from 0 to 6 varies the last decimals,
        // while the 20'000 times stay within about 13 seconds.
        const TickTime t = t0 + n * 6'667 + n % 7;
        TFITSHeader h;
        h.dateObs = fitsDateText(t);
        // Mismatches are all counted, but only the first three are printed. The order of the
        // conditions matters: the counter must not move for a date that matches.
        if (fitsHeaderTimes(h).start != t && ++wrong <= 3) ADD_FAILURE() << h.dateObs;
    }
    EXPECT_EQ(wrong, 0);
}

TEST(FitsReaderTest, ASetIsEveryMemberOfTheFolderInNameOrder) {
    TempDir dir;
    writeSet(dir.path(), "star_", 10, 8, 6, 8);
    test::writeBytes(dir / "notes.txt", "not a member");
    // Opening through the fifth member must not make it the first frame; the set still begins at
    // number 1.
    auto source = FrameSource::openFitsSet(dir / "star_00005.fits");
    ASSERT_TRUE(source) << source.message();
    EXPECT_EQ(source->videoKind, VideoKind::FITS);
    EXPECT_EQ(source->frameCount, 10);
    EXPECT_EQ(source->fitsPrefix, "star_");
    EXPECT_FALSE(source->fitsSetIncomplete);
    EXPECT_EQ(source->fitsMemberName(0), dir / "star_00001.fits");
    EXPECT_EQ(source->fitsMembers.front(), "star_00001.fits");
    EXPECT_EQ(source->fitsMembers.back(), "star_00010.fits");
    EXPECT_EQ(source->width, 8);
    EXPECT_EQ(source->height, 6);
    EXPECT_EQ(source->bitDepth, 8);
    EXPECT_EQ(source->serHeader.instrument, "ZWO ASI174MM");

    // Frame 6 is member 7, which was filled with the value 7, so the sample proves that the right
    // file was read.
    ASSERT_TRUE(source->loadFramePixels(6));
    EXPECT_EQ(source->sampleAt(3, 2), 7);
    EXPECT_EQ(source->fitsCurrentMember, dir / "star_00007.fits");
    // The header length and the log belong to the member loaded last, so they are checked after
    // loading.
    EXPECT_EQ(source->headerCards, 36);
    EXPECT_EQ(source->fitsHeaderLog.back(), "36");
    EXPECT_EQ(source->fitsHeaderLog.front().substr(0, 30), "SIMPLE  =                    T");

    auto times = source->fitsFrameTimes(3);
    ASSERT_TRUE(times);
    EXPECT_EQ(times->start, t0 + 3 * 400'000);
    EXPECT_EQ(times->mid, t0 + 3 * 400'000 + 166'667);
    EXPECT_EQ(times->end, t0 + 3 * 400'000 + 333'333);
    // The single stamp of a FITS frame is the end of its exposure, not the start.
    auto stamp = source->readFrameStamp(9);
    ASSERT_TRUE(stamp);
    EXPECT_EQ(*stamp, t0 + 9 * 400'000 + 333'333);
}

TEST(FitsReaderTest, AGapInTheNumberingIsReportedAndItsFrameCannotBeLoaded) {
    TempDir dir;
    writeSet(dir.path(), "star_", 4, 4, 4, 8, {3});
    auto source = FrameSource::openFitsSet(dir / "star_00001.fits");
    ASSERT_TRUE(source) << source.message();
    // The count is the number of files present, while the names still follow the numbers. Frame 2
    // therefore asks for star_00003.fits, which is absent, and does not slide on to
    // star_00004.fits.
    EXPECT_EQ(source->frameCount, 3);
    EXPECT_TRUE(source->fitsSetIncomplete);
    ASSERT_TRUE(source->loadFramePixels(1));
    // A copy, because the failed load below discards the loaded pixels and the test needs them for
    // comparison afterwards.
    const auto before = source->pixelBuffer;
    Status missing = source->loadFramePixels(2);
    ASSERT_FALSE(missing);
    EXPECT_NE(missing.message().find("star_00003.fits"), std::string::npos) << missing.message();
    // The frame before does not stand in for the missing one.
    EXPECT_FALSE(source->hasFramePixels());
    EXPECT_EQ(source->loadedFrame, -1);
    // A failed load must not block the set: a frame that exists can be loaded again with the same
    // result.
    ASSERT_TRUE(source->loadFramePixels(1));
    EXPECT_EQ(source->pixelBuffer, before);
}

TEST(FitsReaderTest, SixteenBitWordsAreSignedBigEndianPlus32768) {
    TempDir dir;
    // Stored words 80 00, 7f ff, 00 00, ff ff.
    std::string image = std::string("\x80\x00\x7f\xff\x00\x00\xff\xff", 8);
    // No BZERO card is given, and the offset of 32768 is applied all the same.
    std::string bytes = headerOf({"SIMPLE  =                    T", "BITPIX  =                   16",
                                  "NAXIS   =                    2", "NAXIS1  =                    4",
                                  "NAXIS2  =                    1"});
    // Fills the header up to one full block, since the image is looked for at byte 2880 and not
    // right after END.
    bytes.resize(2880, ' ');
    test::writeBytes(dir / "w_00001.fits", bytes + image);
    auto source = FrameSource::openFitsSet(dir / "w_00001.fits");
    ASSERT_TRUE(source) << source.message();
    ASSERT_TRUE(source->loadFramePixels(0));
    // Read as signed big-endian words the four samples are -32768, 32767, 0 and -1. Adding 32768
    // gives 0, 65535, 32768 and 32767.
    EXPECT_EQ(source->sampleAt(0, 0), 0);
    EXPECT_EQ(source->sampleAt(1, 0), 65535);
    EXPECT_EQ(source->sampleAt(2, 0), 32768);
    EXPECT_EQ(source->sampleAt(3, 0), 32767);

    // What the writer stores reads back unchanged at both depths.
    for (int depth : {8, 16}) {
        std::vector<std::uint8_t> frame(std::size_t(5 * 3 * depth / 8));
        // Neighbouring bytes differ, so swapped bytes or shifted samples would show up in the
        // comparison.
        for (std::size_t k = 0; k < frame.size(); ++k) frame[k] = std::uint8_t(k * 37 + 11);
        // The depth is part of the prefix, which keeps the two files from being taken for one set.
        const auto path = dir / ("d" + std::to_string(depth) + "_00001.fits");
        ASSERT_TRUE(writeFitsMember(path, memberHeader(5, 3, depth, t0), frame));
        auto written = FrameSource::openFitsSet(path);
        ASSERT_TRUE(written) << written.message();
        ASSERT_TRUE(written->loadFramePixels(0));
        EXPECT_EQ(written->pixelBuffer, frame) << depth;
    }
}

TEST(FitsReaderTest, UnusableMembersAreRefusedWithAReason) {
    TempDir dir;
    // A member of another size, one of another depth, one cut short, one without END.
    ASSERT_TRUE(writeFitsMember(dir / "size_00001.fits", memberHeader(6, 4, 16, t0), std::vector<std::uint8_t>(48)));
    ASSERT_TRUE(writeFitsMember(dir / "size_00002.fits", memberHeader(7, 4, 16, t0), std::vector<std::uint8_t>(56)));
    ASSERT_TRUE(writeFitsMember(dir / "deep_00001.fits", memberHeader(6, 4, 16, t0), std::vector<std::uint8_t>(48)));
    ASSERT_TRUE(writeFitsMember(dir / "deep_00002.fits", memberHeader(6, 4, 8, t0), std::vector<std::uint8_t>(24)));
    std::string whole = fitsMemberBytes(fitsMemberCards(memberHeader(6, 4, 16, t0)), std::vector<std::uint8_t>(48), 16);
    test::writeBytes(dir / "cut_00001.fits", whole);
    // Keeps the one-block header and 40 of the 48 image bytes, so this member has a readable
    // header and fails only for want of pixels.
    test::writeBytes(dir / "cut_00002.fits", whole.substr(0, 2880 + 40));
    test::writeBytes(dir / "noend_00001.fits", std::string(8000, ' '));
    // The header itself is readable here; the set is refused for its sample format, already at
    // opening.
    std::string real = headerOf({"SIMPLE  =                    T", "BITPIX  =                  -32"});
    test::writeBytes(dir / "real_00001.fits", real + std::string(5000, '\0'));

    struct Case {
        const char* chosen;
        int frame; // -1: the opening itself fails
        const char* messagePart;
    };
    const Case cases[] = {
        {"size_00001.fits", 1, "same size and depth"},
        {"deep_00001.fits", 1, "same size and depth"},
        {"cut_00001.fits", 1, "cut short"},
        {"noend_00001.fits", -1, "no END card"},
        {"real_00001.fits", -1, "BITPIX = -32"},
    };
    for (const Case& c : cases) {
        // Each case gets a folder of its own: the whole folder is the set.
        TempDir own;
        // Takes everything up to and including the underscore, so "size_00001.fits" gives "size_"
        // and only that case's files are copied.
        const std::string prefix = std::string(c.chosen).substr(0, std::string(c.chosen).find('_') + 1);
        for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
            if (entry.path().filename().string().starts_with(prefix))
                std::filesystem::copy_file(entry.path(), own.path() / entry.path().filename());
        auto source = FrameSource::openFitsSet(own / c.chosen);
        if (c.frame < 0) {
            ASSERT_FALSE(source) << c.chosen;
            EXPECT_NE(source.message().find(c.messagePart), std::string::npos) << source.message();
            continue;
        }
        ASSERT_TRUE(source) << c.chosen << ": " << source.message();
        ASSERT_TRUE(source->loadFramePixels(0)) << c.chosen;
        // Copied before the failing load; a reference would change along with the source and make
        // the later comparison meaningless.
        const TFITSHeader header = source->fitsHeader;
        Status s = source->loadFramePixels(c.frame);
        ASSERT_FALSE(s) << c.chosen;
        EXPECT_NE(s.message().find(c.messagePart), std::string::npos) << s.message();
        // No pixels stand in for the refused member's; the set keeps the header read last.
        EXPECT_FALSE(source->hasFramePixels()) << c.chosen;
        EXPECT_EQ(source->fitsHeader, header) << c.chosen;
        EXPECT_EQ(source->width, 6);
        EXPECT_EQ(source->bitDepth, 16);
    }
}

TEST(FitsReaderTest, StoredFrameTimesAreTheHeaderDates) {
    TempDir dir;
    writeSet(dir.path(), "t_", 5, 4, 4, 8);
    auto source = FrameSource::openFitsSet(dir / "t_00001.fits");
    ASSERT_TRUE(source) << source.message();
    auto interval = measureOpenInterval(*source);
    ASSERT_TRUE(interval);
    // Starts 400'000 ticks apart are 40 ms, which makes 25 frames per second.
    EXPECT_DOUBLE_EQ(interval->intervalMs, 40.0);
    EXPECT_DOUBLE_EQ(interval->frameRate, 25.0);

    // One record for each of the five members.
    FrameArray frames(5);
    ASSERT_TRUE(storeAllFrameStamps(*source, frames, true));
    EXPECT_EQ(frames[2].exposureStartTime, t0 + 800'000);
    EXPECT_EQ(frames[2].exposureMidTime, t0 + 800'000 + 166'667);
    EXPECT_EQ(frames[2].exposureEndTime, t0 + 800'000 + 333'333);
    // With the end marked, the stamp and its copy both carry the end of the exposure, while start
    // and middle keep their own header dates.
    EXPECT_EQ(frames[2].stampTime, frames[2].exposureEndTime);
    EXPECT_EQ(frames[2].stampCopyTime, frames[2].exposureEndTime);
    EXPECT_EQ(frames[2].startParts.seconds, makeTimeParts(t0 + 800'000).seconds);
}

} // namespace
} // namespace orv
