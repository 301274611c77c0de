/*
 * Loads whole prediction texts, from files and from pasted strings, and checks the lines, events
 * and list lines that result. A file's bytes are checked for size, decoded by their byte-order
 * mark, split into lines and read into events; the tests follow that path from a real sample to
 * limits, very long lines and random junk. Unusable input must come back as a message, while
 * unreadable content within a usable text still gives a result. Random input is held to
 * expectConsistent, which relies on no particular content.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "identify/PredictionReader.h"
#include "support/TestSupport.h"

namespace orv {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// Distances are compared exactly with products of this factor, so it has to be the same double
// that the loader multiplies by.
constexpr double kmPerAu = 149597870.7;

// Prediction files written by other programs (see tests/data/README.md).
fs::path samplePrediction(std::string_view name) {
    return test::dataFile("predictions") / name;
}

// What every load must give, whatever the text: one list line per read event, at its index.
void expectConsistent(const PredictionList& list) {
    // There may be fewer list lines than events, so the loop runs over the lines. A failed ASSERT
    // leaves just this helper; the calling test goes on.
    ASSERT_LE(list.listLines.size(), list.events.size());
    ASSERT_LE(list.events.size(), maxPredictionEvents);
    for (std::size_t i = 0; i < list.listLines.size(); ++i)
        ASSERT_EQ(list.listLines[i], predictionListLine(list.events[i])) << "line " << i;
}

// Builds the bytes by shifting, so the result does not depend on the byte order of the machine.
// Each unit is written by itself, which lets a lone surrogate through unchanged.
std::string utf16(std::u16string_view text, bool bigEndian) {
    std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (char16_t c : text) {
        const char hi = static_cast<char>(c >> 8);
        const char lo = static_cast<char>(c & 0xFF);
        bytes += bigEndian ? hi : lo;
        bytes += bigEndian ? lo : hi;
    }
    return bytes;
}

TEST(PredictionLoadTest, ReadsTheRealThreeEventFile) {
    const fs::path path = samplePrediction("three-events.xml");

    const auto load = loadPredictionFile(path);
    // Stops the test before load-> is used on a failed result.
    ASSERT_TRUE(load.ok()) << load.message();
    ASSERT_EQ(load->lines.size(), 30u);
    EXPECT_EQ(load->lines[1], "<Occultations>"); // CR LF ends a line without leaving a CR behind
    const PredictionList& list = load->list;
    ASSERT_EQ(list.events.size(), 3u);
    EXPECT_EQ(list.listLines, (std::vector<std::string>{
                                  "2024 Jan 4 23.0h UT , (22268) 1981 EJ26 occults UCAC4 575-037911",
                                  "2024 Jan 4 23.0h UT , (10456) Anechka occults UCAC4 548-036348",
                                  "2023 Aug 16 8.7h UT , (482) Petrina occults TYC 559-01642-1",
                              }));

    const PredictionEvent& e = list.events[0];
    EXPECT_EQ(e.source.text(), "JPL#47+INTG:2023-Dec-05");
    EXPECT_EQ(e.dateText.text(), "2024 Jan 4");
    // Values copied straight from the text are compared exactly, as the same decimal gives the
    // same double. The colour, combined magnitude and velocity are calculated, so they get a
    // tolerance.
    EXPECT_EQ(e.utHour, 22.964245);
    EXPECT_EQ(e.starName.text(), "UCAC4 575-037911");
    EXPECT_EQ(e.magB, 13.38);
    EXPECT_EQ(e.magV, 13.14);
    EXPECT_EQ(e.magR, 12.75);
    EXPECT_NEAR(e.colourBV, 0.24, 1e-12);
    EXPECT_EQ(e.spectrum.text(), "0");
    EXPECT_EQ(e.starDiameter, 0.0);
    EXPECT_EQ(e.asteroidNumber, 22268);
    EXPECT_EQ(e.asteroidName.text(), "1981 EJ26");
    EXPECT_EQ(e.asteroidMag, 17.67);
    EXPECT_EQ(e.asteroidDiameter, 3.010);
    EXPECT_NEAR(e.combinedMag, 13.1234, 1e-4); // the asteroid adds 0.017 mag to the star
    EXPECT_EQ(e.distance, 1.3150 * kmPerAu);
    EXPECT_NEAR(e.shadowVelocity, 11512.378125, 1e-5);
    EXPECT_EQ(e.ellipseMajor, 0.0190);
    EXPECT_EQ(e.ellipseMinor, 0.0005);
    EXPECT_EQ(e.ellipsePA, 97);
    EXPECT_EQ(e.uncertainty, 0.0190);
    EXPECT_EQ(e.ruwe, 1.05);
    EXPECT_TRUE(e.observerName.empty());
    EXPECT_EQ(e.timeState, 0);

    const PredictionEvent& last = list.events[2];
    EXPECT_EQ(last.source.text(), "JPL#81:2023-07-30@2023-08-16[OWC]");
    EXPECT_EQ(last.ellipsePA, 82);
    EXPECT_EQ(last.uncertainty, 0.0052);
    EXPECT_EQ(last.ruwe, 0.85);
    EXPECT_EQ(last.distance, 1.8647 * kmPerAu);

    // Pasted, the same text gives the same events; so does its UTF-16 form with a byte-order mark.
    const std::string bytes = test::readBytes(path);
    const auto pasted = loadPredictionText(bytes);
    ASSERT_TRUE(pasted.ok());
    EXPECT_EQ(pasted->lines, load->lines);
    EXPECT_EQ(pasted->list.events, list.events);
    for (bool bigEndian : {false, true}) {
        TempDir dir;
        // Widening byte by byte is correct for ASCII text only; a sample with multi-byte
        // characters would need a real conversion here.
        test::writeBytes(dir / "wide.xml", utf16(std::u16string(bytes.begin(), bytes.end()), bigEndian));
        const auto wide = loadPredictionFile(dir / "wide.xml");
        ASSERT_TRUE(wide.ok());
        EXPECT_EQ(wide->list.events, list.events) << "big-endian " << bigEndian;
    }
}

TEST(PredictionLoadTest, ByteOrderMarksAreNotText) {
    // With the mark gone the first line is the start line itself.
    const auto utf8 = loadPredictionText("\xEF\xBB\xBF<Occultations>\n<Event>\n<Object>1,A\n</Event>");
    ASSERT_TRUE(utf8.ok());
    EXPECT_EQ(utf8->lines[0], "<Occultations>");
    EXPECT_EQ(utf8->list.listLines.size(), 1u);

    // UTF-16 names arrive as UTF-8; a lone surrogate becomes U+FFFD and an odd last byte is dropped.
    TempDir dir;
    // The three special characters cover different lengths: U+0160 becomes two UTF-8 bytes,
    // U+1F600 is a surrogate pair that becomes four, and the unpaired D800 is replaced by the
    // three bytes of U+FFFD. The "!" also ends the hex escape, which would otherwise take in any
    // hex digit that followed.
    std::string wide = utf16(u"<Occultations>\r\n<Event>\r\n<Object>1,\u0160teins \U0001F600 \xD800!\r\n</Event>", false);
    // One more byte makes the length odd, leaving half a UTF-16 unit at the end.
    wide += 'x';
    test::writeBytes(dir / "p.xml", wide);
    const auto load = loadPredictionFile(dir / "p.xml");
    ASSERT_TRUE(load.ok());
    ASSERT_EQ(load->list.listLines.size(), 1u);
    EXPECT_EQ(load->list.events[0].asteroidName.text(), "\xC5\xA0teins \xF0\x9F\x98\x80 \xEF\xBF\xBD!");
}

TEST(PredictionLoadTest, UnusableFilesGiveAMessage) {
    TempDir dir;
    const auto missing = loadPredictionFile(dir / "none.xml");
    ASSERT_FALSE(missing.ok());
    // The message has to name the file, so that the user can tell which one failed.
    EXPECT_NE(missing.message().find("none.xml"), std::string::npos) << missing.message();

    // A directory exists but cannot be read as a file, so it must fail as well.
    EXPECT_FALSE(loadPredictionFile(dir.path()).ok());

    // Refused from its size alone: the sparse file is never read.
    const fs::path huge = dir / "huge.xml";
    test::writeBytes(huge, "<Occultations>\n");
    // One byte over the limit is the smallest size that has to be refused.
    fs::resize_file(huge, maxPredictionBytes + 1);
    const auto tooLarge = loadPredictionFile(huge);
    ASSERT_FALSE(tooLarge.ok());
    EXPECT_NE(tooLarge.message().find("too large"), std::string::npos) << tooLarge.message();
    EXPECT_NE(tooLarge.message().find("huge.xml"), std::string::npos) << tooLarge.message();

    // This many line ends exceed the line limit by themselves, although every line is empty; the
    // message must speak of lines, not of size.
    const auto manyLines = loadPredictionText(std::string(maxPredictionLines + 1, '\n'));
    ASSERT_FALSE(manyLines.ok());
    EXPECT_NE(manyLines.message().find("lines"), std::string::npos) << manyLines.message();

    test::writeBytes(dir / "empty.xml", "");
    const auto empty = loadPredictionFile(dir / "empty.xml");
    // An empty file is a valid load with nothing in it, not an error.
    ASSERT_TRUE(empty.ok());
    EXPECT_TRUE(empty->lines.empty());
    EXPECT_TRUE(empty->list.events.empty());
}

TEST(PredictionLoadTest, ReadingStopsAfterTheEventWithIndex100000) {
    // 100,002 events: the first 100,001 are read, and no record is made for the last one.
    constexpr int written = 100'002;
    std::string text = "<?xml version=\"1.0\"?>\r\n<Occultations>\r\n";
    text.reserve(static_cast<std::size_t>(written) * 80);
    for (int i = 0; i < written; ++i) {
        text += "  <Event>\r\n    <Elements>S,0,2024,1,2,3.5,0,0,0,0</Elements>\r\n    <Object>";
        text += std::to_string(i);
        text += ",N</Object>\r\n  </Event>\r\n";
    }
    text += "</Occultations>\r\n";
    TempDir dir;
    test::writeBytes(dir / "many.xml", text);

    const auto load = loadPredictionFile(dir / "many.xml");
    ASSERT_TRUE(load.ok()) << load.message();
    const PredictionList& list = load->list;
    // The limit counts events, so with the first at index 0 the last one kept has index 100,000.
    ASSERT_EQ(list.events.size(), maxPredictionEvents);
    ASSERT_EQ(list.listLines.size(), maxPredictionEvents);
    // Fields are cut at commas, not at closing tags, so the last field on the line keeps its
    // "</Object>". There is no star line, which leaves the name after "occults" empty and a blank
    // at the end.
    EXPECT_EQ(list.listLines.front(), "2024 Jan 2 3.5h UT , (0) N</Object> occults ");
    EXPECT_EQ(list.listLines.back(), "2024 Jan 2 3.5h UT , (100000) N</Object> occults ");
    expectConsistent(list);
}

TEST(PredictionLoadTest, LongLinesAreSplitInFullAndCutOnlyWhereStored) {
    // The name is far longer than its 100-byte field. The magnitudes that follow it can be found
    // only if the whole line is split first and the name is cut when stored.
    const std::string longName(5'000'000, 'n');
    std::string text = "<Occultations>\n<Event>\n<Star>";
    text += longName;
    text += ",1,2,12.5,11.5,11,0.3\n<Elements>S,0,";
    text += std::string(3'000'000, '7'); // a year of three million digits
    text += ",2,3,";
    text += std::string(2'000'000, '1'); // too large to be a number
    text += "\n<Object>1,A,";
    // A million empty fields follow the asteroid's name, so the magnitude read from them is 0.
    text += std::string(1'000'000, ',');
    text += '\n';
    // The closing tag stands behind two million blanks and must still end the event; the single
    // list line expected below shows that it did.
    text += std::string(2'000'000, ' ');
    text += "</Event>\n";
    text += std::string(4'000'000, ' '); // a last line of nothing but blanks

    const auto load = loadPredictionText(text);
    ASSERT_TRUE(load.ok()) << load.message();
    const PredictionList& list = load->list;
    ASSERT_EQ(list.listLines.size(), 1u);
    const PredictionEvent& e = list.events[0];
    EXPECT_EQ(e.starName.text(), longName.substr(0, 100));
    EXPECT_EQ(e.magB, 12.5);
    EXPECT_EQ(e.magV, 11.5);
    EXPECT_EQ(e.starDiameter, 0.3);
    // The year alone fills the 100 bytes, so the month and day behind it are cut off.
    EXPECT_EQ(e.dateText.text(), std::string(100, '7'));
    // Two million digits overflow a double, and the hour becomes 0 instead of infinity.
    EXPECT_EQ(e.utHour, 0);
    EXPECT_EQ(e.asteroidMag, 0);
    expectConsistent(list);
}

TEST(PredictionLoadTest, JunkGivesAResultWithoutFault) {
    // The fixed seed gives the same junk on each run. Both loops draw from this one generator, so
    // changing the first also changes the bytes overwritten in the second.
    std::mt19937 rng(11);
    // Pure binary junk, and junk made of the text's own pieces.
    const std::vector<std::string> pieces = {"<Occultations>", "</Occultations>", "<Event>", "</Event>", "<Elements>",
                                             "<Star>",         "<Object>",        "<Errors>", ",",       "  ",
                                             "\r\n",           "\n",              "\r",       "1",       "-2.5e3",
                                             "13",             "x",               "\t",       std::string(1, '\0')};
    for (int round = 0; round < 40; ++round) {
        std::string junk;
        if (round % 2 == 0) {
            junk.resize(200'000);
            for (char& c : junk) c = static_cast<char>(rng());
        } else {
            // Odd rounds begin with the start line, so the random tags, commas and line ends after
            // it are met inside the document and reach the parsing of events.
            junk = "<Occultations>\n";
            for (int k = 0; k < 20'000; ++k) junk += pieces[rng() % pieces.size()];
        }
        const auto load = loadPredictionText(junk);
        // Junk is not an error: the load must succeed, with however few events it finds.
        ASSERT_TRUE(load.ok()) << load.message();
        expectConsistent(load->list);
    }

    // The real file with bytes overwritten at random.
    const fs::path path = samplePrediction("three-events.xml");
    const std::string sample = test::readBytes(path);
    for (int round = 0; round < 300; ++round) {
        std::string mutated = sample;
        // Each round starts from the intact sample and overwrites 1 to 8 positions, possibly the
        // same one twice. With so few changes most of the structure survives, which reaches code
        // that pure junk seldom would.
        for (int k = 0; k < 1 + round % 8; ++k) mutated[rng() % mutated.size()] = static_cast<char>(rng());
        const auto load = loadPredictionText(mutated);
        ASSERT_TRUE(load.ok()) << load.message();
        expectConsistent(load->list);
    }
}

} // namespace
} // namespace orv
