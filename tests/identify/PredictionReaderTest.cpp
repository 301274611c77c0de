/*
 * Tests how prediction text becomes event records. The text is split into lines, the lines are
 * parsed into a list, and the tests then check each record's fields and the one-line summary made
 * for an event that was read. Most parsing tests wrap a few event lines in a minimal document and
 * look at the single event that comes back, while the start, stop and progress tests pass whole
 * texts. The list holds two sequences that can differ in length: records are allotted for the
 * event lines counted, summaries for the events actually read. Most bad input is expected to yield
 * zero or empty fields rather than an error.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "identify/PredictionReader.h"

namespace orv {
namespace {

// Uses EXPECT because a gtest ASSERT cannot appear in a function that returns a value. A failed
// split is recorded as a test failure and the caller goes on with no lines, so the result is not
// dereferenced without a value.
std::vector<std::string> linesOf(std::string_view text) {
    auto lines = splitPredictionLines(text);
    EXPECT_TRUE(lines.ok());
    return lines.ok() ? std::move(*lines) : std::vector<std::string>{};
}

// The vector of lines is a temporary that is gone when this returns, so the list must not refer
// back into it.
PredictionList parse(std::string_view text) {
    return parsePredictionText(linesOf(text));
}

// The lines of one event inside a minimal prediction, as the program that writes them lays it out.
std::string prediction(std::string_view eventLines) {
    // The Occultations line stands at the left margin because an indented one does not start
    // reading, whereas the Event line may be indented with spaces.
    std::string text = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Occultations>\n  <Event>\n";
    text += eventLines;
    text += "\n  </Event>\n</Occultations>\n";
    return text;
}

// Requires exactly one record and one list line. The fallback to a cleared event keeps a failed
// parse from indexing an empty vector, and returning by value lets the event outlive the local
// list.
PredictionEvent onlyEvent(std::string_view eventLines) {
    const PredictionList list = parse(prediction(eventLines));
    EXPECT_EQ(list.events.size(), 1u);
    EXPECT_EQ(list.listLines.size(), 1u);
    return list.events.empty() ? PredictionEvent{} : list.events[0];
}

// Kilometres in one astronomical unit. Distances are compared exactly, so the reader's product
// must give the same double: 1.8647 becomes about 278,955,149 km.
constexpr double kmPerAu = 149597870.7;

TEST(PredictionFieldTest, SplitsAsIfACommaWereAppendedAndTrimsNothing) {
    // The second field starts at index 301 and is itself 280 characters long, so both its position
    // and its length go beyond 255.
    const std::string longA(300, 'a');
    const std::string longB(280, 'b');
    const std::string longLine = longA + "," + longB + ",c";
    struct Case {
        std::string_view line;
        int n;
        std::string_view field;
    };
    // With the comma appended, "a,b,c" reads as "a,b,c,", which gives field 3 an end. A number
    // past the last field gives an empty result, the same as a field that is present but empty.
    const Case cases[] = {
        {"a,b,c", 1, "a"},
        {"a,b,c", 3, "c"},
        {"a,b,c", 4, ""},
        {"a,b,c", 0, "a"},  // n below 1 counts as 1
        {"a,b,c", -7, "a"},
        {"", 1, ""},
        {"a,,c", 2, ""},
        {"a,b,", 3, ""},
        {"a,b,", 4, ""},
        {" 1.5 , x", 1, " 1.5 "},
        {"0,0.000000</Elements>", 2, "0.000000</Elements>"},
        {longLine, 2, longB}, // fields past character 255 split in full
        {longLine, 3, "c"},
    };
    // The line is cut to 30 characters in the failure message because the long case has 583.
    for (const Case& c : cases) EXPECT_EQ(field(c.line, c.n), c.field) << c.line.substr(0, 30) << " #" << c.n;
}

TEST(PredictionFieldTest, CombineAddsTheLightOfBothSources) {
    // Two equal sources give twice the light, and 2.5 log10(2) is about 0.753, so 10 and 10
    // combine to 9.247.
    EXPECT_NEAR(combine(10, 10), 10 - 2.5 * std::log10(2.0), 1e-12);
    EXPECT_NEAR(combine(10, 10), 9.247, 5e-4);
    EXPECT_DOUBLE_EQ(combine(12, 17), combine(17, 12));
    // 28 magnitudes is a light ratio of about 6e-12, which moves the result by less than the 1e-9
    // tolerance.
    EXPECT_NEAR(combine(12, 40), 12, 1e-9); // a source 28 magnitudes fainter adds nothing visible
}

TEST(PredictionFieldTest, LeadingTrimRemovesSpacesOnly) {
    EXPECT_EQ(leadingTrimmed("   <Event>  "), "<Event>  ");
    // A tab stops the trim at once, so what follows it is not at the start of the result. The
    // reader tests below expect a tab before a tag to hide that tag.
    EXPECT_EQ(leadingTrimmed("\t<Event>"), "\t<Event>");
    EXPECT_EQ(leadingTrimmed("    "), "");
}

TEST(PredictionReaderTest, ElementsGiveSourceDateHourAndShadowVelocity) {
    // The components combine as sqrt(0.09 + 0.16) = 0.5. Multiplying by 6378.1 km and converting
    // to metres per second gives about 885.85.
    const double v05 = 0.5 * 6378.1 * 1000 / 3600; // 0.3 and 0.4 Earth radii per hour
    struct Case {
        std::string_view values;
        std::string_view source;
        std::string_view date;
        double utHour;
        double velocity;
    };
    // Source is field 1, the date fields 3 to 5, the hour field 6 and the velocity components
    // fields 9 and 10. An integer month from 1 to 12 becomes a short name, and other month text is
    // kept as written. One unreadable component makes the whole velocity 0, not the size of the
    // other one. An hour that overflows, such as 1e400, becomes 0 without affecting the velocity.
    const Case cases[] = {
        {"SRC,0.26,2024,7,15,22.5,0.1,0.2,0.3,0.4,0</Elements>", "SRC", "2024 Jul 15", 22.5, v05},
        {"SRC,0,2024,July,15,22.5,0,0,0.3,0.4,0", "SRC", "2024 July 15", 22.5, v05},
        {"S,0,2024,1,4", "S", "2024 Jan 4", 0, 0},
        {"S,0,2024,12,31,+1.5", "S", "2024 Dec 31", 1.5, 0},
        {"S,0,2024,07,5", "S", "2024 Jul 5", 0, 0},
        {"S,0,2024,13,5", "S", "2024 13 5", 0, 0},
        {"S,0,2024,0,5", "S", "2024 0 5", 0, 0},
        {"S,0,2024, 7,5", "S", "2024  7 5", 0, 0},   // a blank makes it no integer
        {"S,0,2024,7.0,5", "S", "2024 7.0 5", 0, 0},
        {"S,0,2024,7,5,22.5 ", "S", "2024 Jul 5", 0, 0}, // nor a number
        {"S,0,2024,7,5,abc,0,0,0.3,x", "S", "2024 Jul 5", 0, 0},
        {"S,0,2024,7,5,inf,0,0,nan,0.4", "S", "2024 Jul 5", 0, 0},
        {"S,0,2024,7,5,1e400,0,0,0.3,0.4", "S", "2024 Jul 5", 0, v05},
        {"S,0,2024,7,5,3,0,0,-0.3,-0.4", "S", "2024 Jul 5", 3, v05},
        {"S,0,2024,7,5,3,0,0,0.3,0.4</Elements>", "S", "2024 Jul 5", 3, 0}, // the closing tag spoils field 10
        {"", "", "  ", 0, 0},
    };
    for (const Case& c : cases) {
        std::string line = "    <Elements>";
        line += c.values;
        const PredictionEvent e = onlyEvent(line);
        EXPECT_EQ(e.source.text(), c.source) << c.values;
        EXPECT_EQ(e.dateText.text(), c.date) << c.values;
        EXPECT_EQ(e.utHour, c.utHour) << c.values;
        EXPECT_NEAR(e.shadowVelocity, c.velocity, 1e-9) << c.values;
    }
    EXPECT_NEAR(v05, 885.85, 0.005);
}

TEST(PredictionReaderTest, StarGivesMagnitudesColourAndDiameter) {
    struct Case {
        std::string_view values;
        double magB, magV, magR, colourBV, diameter;
    };
    // B, V, R and the diameter are fields 4 to 7. The colour is B minus V, with -1 standing for no
    // colour when B is zero or unreadable. An unreadable V still takes part as 0, so B = 12 gives
    // a colour of 12.
    const Case cases[] = {
        {"HIP 1,1.2,3.4,12.30,11.80,11.2,0.5,0", 12.30, 11.80, 11.2, 12.30 - 11.80, 0.5},
        {"HIP 1,1.2,3.4,0,11.80,11.2,0.5", 0, 11.80, 11.2, -1, 0.5}, // B = 0 means none
        {"HIP 1,1.2,3.4,,11.80", 0, 11.80, 0, -1, 0},
        {"HIP 1,1.2,3.4,x,11.80", 0, 11.80, 0, -1, 0},
        {"HIP 1,1.2,3.4,12,x,11.2", 12, 0, 11.2, 12, 0}, // V not a number counts as 0
        {"HIP 1,1.2,3.4,12,11,10,0.4</Star>", 12, 11, 10, 1, 0},
        {"HIP 1", 0, 0, 0, -1, 0},
    };
    for (const Case& c : cases) {
        std::string line = "    <Star>";
        line += c.values;
        const PredictionEvent e = onlyEvent(line);
        EXPECT_EQ(e.starName.text(), "HIP 1") << c.values;
        EXPECT_EQ(e.magB, c.magB) << c.values;
        EXPECT_EQ(e.magV, c.magV) << c.values;
        EXPECT_EQ(e.magR, c.magR) << c.values;
        EXPECT_NEAR(e.colourBV, c.colourBV, 1e-12) << c.values;
        EXPECT_EQ(e.starDiameter, c.diameter) << c.values;
    }
    // Needs a tolerance because 12.30 and 11.80 have no exact binary form.
    EXPECT_NEAR(onlyEvent("<Star>S,0,0,12.30,11.80").colourBV, 0.5, 1e-12);
}

TEST(PredictionReaderTest, ObjectGivesAsteroidAndCombinesWithTheStarAboveIt) {
    // The Star line comes first so that V = 11.5 is already in the event when the Object line is
    // combined with it, giving about 11.27.
    const PredictionEvent e = onlyEvent("<Star>S,0,0,0,11.5\n<Object>482,Petrina,13.07,45.8,1.8647,0,0");
    EXPECT_EQ(e.asteroidNumber, 482);
    EXPECT_EQ(e.asteroidName.text(), "Petrina");
    EXPECT_EQ(e.asteroidMag, 13.07);
    EXPECT_EQ(e.combinedMag, combine(11.5, 13.07));
    EXPECT_EQ(e.asteroidDiameter, 45.8);
    EXPECT_EQ(e.distance, 1.8647 * kmPerAu);

    // The star's V is taken as it stands when the object line is read.
    EXPECT_EQ(onlyEvent("<Object>1,A,13\n<Star>S,0,0,0,11.5").combinedMag, combine(0, 13));

    struct Case {
        std::string_view values;
        std::int32_t number;
        double mag, combined, diameter, distance;
    };
    // The number must be a whole integer that fits 32 bits, otherwise it is 0. When the asteroid
    // magnitude is unreadable the combined magnitude stays 0. Calling combine(0, 0) would give
    // about -0.75 instead.
    const Case cases[] = {
        {"12.0,A,x,y,z", 0, 0, 0, 0, 0},
        {"-5,A,,,", -5, 0, 0, 0, 0},
        {"+2147483647,A,1", 2147483647, 1, combine(0, 1), 0, 0},
        {"2147483648,A", 0, 0, 0, 0, 0},
        {"1,A,2,3,1</Object>", 1, 2, combine(0, 2), 3, 0},
    };
    for (const Case& c : cases) {
        std::string line = "<Object>";
        line += c.values;
        const PredictionEvent o = onlyEvent(line);
        EXPECT_EQ(o.asteroidNumber, c.number) << c.values;
        EXPECT_EQ(o.asteroidName.text(), "A") << c.values;
        EXPECT_EQ(o.asteroidMag, c.mag) << c.values;
        EXPECT_EQ(o.combinedMag, c.combined) << c.values;
        EXPECT_EQ(o.asteroidDiameter, c.diameter) << c.values;
        EXPECT_EQ(o.distance, c.distance) << c.values;
    }
}

TEST(PredictionReaderTest, ErrorsAreZeroWhenNotNumbersEvenAfterAnEarlierLine) {
    // Fields 2 to 5 and field 7 are the ones checked. Field 6 is free text, and the closing tag
    // sits on field 10, where it spoils none of them.
    const PredictionEvent e = onlyEvent("<Errors>1.215,0.0190,0.0005,97,0.0180,Known errors,1.05,0,0,0</Errors>");
    EXPECT_EQ(e.ellipseMajor, 0.0190);
    EXPECT_EQ(e.ellipseMinor, 0.0005);
    EXPECT_EQ(e.ellipsePA, 97);
    EXPECT_EQ(e.uncertainty, 0.0180);
    EXPECT_EQ(e.ruwe, 1.05);

    // The second line replaces the first one's values with zeros instead of leaving them. The
    // angle in field 4 must be an integer, so 97.5 also counts as unreadable.
    const PredictionEvent again =
        onlyEvent("<Errors>1.215,0.0190,0.0005,97,0.0180,Known errors,1.05\n<Errors>1,a,b,97.5,c,d,e");
    EXPECT_EQ(again.ellipseMajor, 0);
    EXPECT_EQ(again.ellipseMinor, 0);
    EXPECT_EQ(again.ellipsePA, 0);
    EXPECT_EQ(again.uncertainty, 0);
    EXPECT_EQ(again.ruwe, 0);
    EXPECT_EQ(onlyEvent("<Errors>1,2,3,4,5,6,7</Errors>").ruwe, 0);
}

TEST(PredictionReaderTest, OnlyTagsAtTheStartOfASpaceIndentedLineAreRead) {
    const PredictionEvent e = onlyEvent("\t<Star>TAB,0,0,12,11\n"
                                        "    <Earth>20.9,24.8,-163.23,-22.69,False</Earth>\n"
                                        "  x<Object>1,NOT\n"
                                        "<Object>7,Seven</Object>\n"
                                        "<ID>20240104_037911,60308.83</ID>");
    EXPECT_EQ(e.starName.text(), "");
    EXPECT_EQ(e.magV, 0);
    EXPECT_EQ(e.asteroidNumber, 7);
    // Text fields keep whatever follows them up to the next comma, including a closing tag.
    EXPECT_EQ(e.asteroidName.text(), "Seven</Object>");
}

TEST(PredictionReaderTest, ReadEventsGetSpectrumZeroAndAListLine) {
    // The hour 9.96 is rounded to one decimal in the list line, so it appears there as 10.0.
    const PredictionList list = parse(prediction("<Elements>S,0,2024,7,15,9.96\n"
                                                 "<Star>TYC 559-01642-1,0,0,11.73,11.47\n"
                                                 "<Object>-5,Name with spaces,13"));
    ASSERT_EQ(list.listLines.size(), 1u);
    EXPECT_EQ(list.listLines[0], "2024 Jul 15 10.0h UT , (-5) Name with spaces occults TYC 559-01642-1");
    EXPECT_EQ(list.events[0].spectrum.text(), "0");

    // An event without any line still gets its list line.
    PredictionEvent cleared;
    // The empty date leaves the leading space, and the empty name leaves two spaces before
    // "occults".
    EXPECT_EQ(predictionListLine(cleared), " 0.0h UT , (0)  occults ");
    cleared.utHour = 12.34;
    // Of the 120 characters set here, 100 reach the list line.
    cleared.asteroidName.set(std::string(120, 'n'));
    std::string expected = " 12.3h UT , (0) ";
    expected += std::string(100, 'n');
    expected += " occults ";
    EXPECT_EQ(predictionListLine(cleared), expected);
}

TEST(PredictionReaderTest, StartAndStopRules) {
    struct Case {
        const char* what;
        std::string_view text;
        std::size_t records;
        std::vector<std::string_view> names; // asteroid names of the list lines, in order
    };
    // Counting and reading follow different rules. A line counts if it begins with the Event tag
    // after leading spaces, wherever it stands in the text, but it opens an event only between the
    // start and end lines and with nothing after the tag. In the case without an end tag, the
    // second Event line and the closing Occultations line are passed over inside the first event,
    // so objects A, B and C overwrite one another and C remains, with two records but one list
    // line.
    const Case cases[] = {
        {"no event line", "<Occultations>\n<Object>1,A\n</Occultations>", 0, {}},
        {"no start line", "<Event>\n<Object>1,A\n</Event>\n<Event>\n</Event>", 2, {}},
        {"start line is the last line", "<Event>\n<Object>1,A\n</Event>\n<Occultations>", 1, {}},
        {"start line indented", "  <Occultations>\n<Event>\n<Object>1,A\n</Event>", 1, {}},
        {"start line with more after the tag", "<Occultations> x\n<Event>\n<Object>1,A\n</Event>", 1, {"A"}},
        {"events before the start line are counted, not read",
         "<Event>\n<Object>1,A\n</Event>\n<Occultations>\n<Event>\n<Object>2,B\n</Event>", 2, {"B"}},
        {"end line stops reading",
         "<Occultations>\n<Event>\n<Object>1,A\n</Event>\n   </Occultations>  \n<Event>\n<Object>2,B\n</Event>", 2,
         {"A"}},
        {"event line with trailing blanks is counted, not read",
         "<Occultations>\n  <Event>  \n<Object>1,A\n</Event>\n  <Event>\n<Object>2,B\n</Event>", 2, {"B"}},
        {"event line with more after the tag is counted, not read",
         "<Occultations>\n<Event>x\n<Object>1,A\n</Event>\n<Event>\n<Object>2,B\n</Event>", 2, {"B"}},
        {"tab-indented event line is neither counted nor read",
         "<Occultations>\n\t<Event>\n<Object>1,A\n</Event>\n<Event>\n<Object>2,B\n</Event>", 1, {"B"}},
        {"event without an end runs to the last line",
         "<Occultations>\n<Event>\n<Object>1,A\n<Event>\n<Object>2,B\n</Occultations>\n<Object>3,C", 2, {"C"}},
        {"an end tag with more after it ends the event",
         "<Occultations>\n<Event>\n<Object>1,A\n</Event> x\n<Object>2,B\n<Event>\n<Object>3,C\n</Event>", 2,
         {"A", "C"}},
        {"event line as the last line", "<Occultations>\n<Event>\n<Object>1,A\n</Event>\n<Event>", 2, {"A", ""}},
    };
    for (const Case& c : cases) {
        const PredictionList list = parse(c.text);
        EXPECT_EQ(list.events.size(), c.records) << c.what;
        // Must stop the test on a mismatch, since the loop below indexes the list lines by the
        // expected names.
        ASSERT_EQ(list.listLines.size(), c.names.size()) << c.what;
        for (std::size_t i = 0; i < c.names.size(); ++i) {
            EXPECT_EQ(list.events[i].asteroidName.text(), c.names[i]) << c.what;
            EXPECT_EQ(list.listLines[i], predictionListLine(list.events[i])) << c.what;
        }
        // Records without a list line stay cleared.
        for (std::size_t i = c.names.size(); i < list.events.size(); ++i)
            EXPECT_EQ(list.events[i], PredictionEvent{}) << c.what << ", record " << i;
    }
}

TEST(PredictionReaderTest, ProgressMovesThroughSearchAndReading) {
    std::vector<int> seen;
    const auto lines = linesOf("<?xml?>\n<Occultations>\n<Event>\n</Event>\n</Occultations>\n<Event>");
    const PredictionList list = parsePredictionText(lines, [&](int p) { seen.push_back(p); });
    EXPECT_EQ(list.listLines.size(), 1u);
    // Six lines: search at lines 0 and 1 (30 + 35 i / 5), reading at lines 2 and 4 (65 + 35 i / 5).
    EXPECT_EQ(seen, (std::vector<int>{30, 37, 79, 93}));

    // Halves go to the even integer: line 3 of 11 is at 35 x 3 / 10 = 10.5, shown as 40.
    seen.clear();
    (void)parsePredictionText(linesOf("a\nb\nc\n<Occultations>\n</Occultations>\nx\nx\nx\nx\nx\n<Event>"),
                              [&](int p) { seen.push_back(p); });
    EXPECT_EQ(seen, (std::vector<int>{30, 34, 37, 40, 79}));

    seen.clear();
    (void)parsePredictionText(linesOf("<Event>"), [&](int p) { seen.push_back(p); });
    // With a single line the last index is 0, so there is no fraction to report and the callback
    // is not expected to run.
    EXPECT_TRUE(seen.empty());
}

TEST(PredictionReaderTest, LinesEndAtCrLfLfOrCr) {
    EXPECT_EQ(linesOf("a\r\nb\nc\rd"), (std::vector<std::string>{"a", "b", "c", "d"}));
    // A break at the very end adds no empty line, but a blank line in the middle is kept.
    EXPECT_EQ(linesOf("a\r\n\r\nb\n"), (std::vector<std::string>{"a", "", "b"}));
    // A line feed followed by a carriage return is two breaks, unlike the reverse order, which is
    // one.
    EXPECT_EQ(linesOf("\n\r"), (std::vector<std::string>{"", ""}));
    EXPECT_TRUE(linesOf("").empty());
    // The explicit length is needed because a plain literal would end at the zero byte, which must
    // stay inside the line.
    EXPECT_EQ(linesOf(std::string_view("a\0b", 3)), (std::vector<std::string>{std::string("a\0b", 3)}));
}

} // namespace
} // namespace orv
