/*
 * Feeds fixed observations to the builders of the XML report, the e-mail, the .dat light curve and
 * the two CSV layouts, and compares the lines they return with literal text. The fixtures supply a
 * complete observation, and each test changes only the fields its rule depends on. Result grids
 * carry a title row at index 0, so results begin at index 1. The .dat builder differs from the
 * others: it writes its lines, start, end and duration back into the `ReportFields` it is given,
 * and `datFileName` reads the start from there. Spacing, padding and rounding are part of what is
 * compared.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "reports/ReportTexts.h"
#include "support/TestSupport.h"
#include "video/TickTime.h"

namespace orv {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

// ---- Fixtures ----

// A result grid row as the report tab holds it: kind, h, m, s, error, S/N, notes, %, ..., Ctt,
// magnitude drop.
std::vector<std::string> resultRow(std::string kind, std::string h, std::string m, std::string s,
                                   std::string error = "0.2", std::string pct = "100", std::string note = "",
                                   std::string ctt = "", std::string drop = "") {
    // Columns not set here stay empty. The S/N is the same 5.1 for every row, so a test that must
    // tell rows apart by it overwrites column 5.
    std::vector<std::string> row(14);
    row[0] = std::move(kind);
    row[1] = std::move(h);
    row[2] = std::move(m);
    row[3] = std::move(s);
    row[4] = std::move(error);
    row[5] = "5.1";
    row[6] = std::move(note);
    row[7] = std::move(pct);
    // This reads `row[0]` because `kind` has already been moved from. An empty kind gives an empty
    // text here, which is how the blank rows are made.
    row[11] = row[0].substr(0, 2);
    row[12] = std::move(ctt);
    row[13] = std::move(drop);
    return row;
}

GridRows gridOf(std::vector<std::vector<std::string>> rows) {
    // The title row takes index 0. The first result is therefore `grid[1]` and the second
    // `grid[2]`.
    GridRows grid{{"D/R", "h", "m", "s", "1 sigma error", "S/N", "Notes", "%", "Time64", "Lumi-chg", "No. DR",
                   "", "Ctt", ""}};
    for (auto& r : rows) grid.push_back(std::move(r));
    return grid;
}

// The observer of the genuine OCCULT report in the test data.
ReportFields sampleObserver() {
    ReportFields f;
    f.eventDateYmd = "2024|6|27";
    f.eventDateText = "2024 Jun 27";
    f.eventHourText = "8.0";
    f.catalogue = "UCAC4";
    f.starNumber = "260-126299";
    f.magVText = "15.83";
    f.magRText = "15.08";
    f.asteroidNumberText = "778";
    f.asteroidNameText = "Theobalda";
    f.asteroidLabel = "778: Theobalda";
    f.asteroidMagText = "15.7";
    f.observerText = "M Camilleri";
    f.siteText = "Auckland";
    f.countryCode = "NZ";
    f.longitudeText = "+174 39 28.4";
    f.latitudeText = "-36 50  7.4";
    f.altitudeText = "21";
    f.apertureText = "24";
    f.telescopeTypeIndexText = "3";
    f.methodCode = "a";
    f.timeKeepCode = "a";
    return f;
}

// The day of writing, 17 July, differs from the event date of 27 June, so a report that mixed up
// the two would not match.
XmlReportInputs sampleXmlInputs() {
    XmlReportInputs in;
    in.fields = sampleObserver();
    in.grid = gridOf({resultRow("D1", "8", "2", "4.6"), resultRow("R1", "8", "2", "8.0")});
    in.stabilityItem = "2 Slight flickering";
    in.transparencyItem = "1 Clear";
    in.year = 2024;
    in.month = 7;
    in.day = 17;
    return in;
}

// Checks the text as an XML parser would: tags nest and close in order under a single root, and
// every "&" starts one of the predefined entities. Empty when the text is well formed.
std::string xmlFault(const Lines& lines) {
    // The lines are joined first, so a tag may run over a line end, and the positions in the
    // messages count in the joined text. The first fault found ends the check.
    std::string text;
    for (const std::string& l : lines) {
        text += l;
        text += "\r\n";
    }
    // The names of the tags still open, innermost last. A closing tag has to match the last one.
    std::vector<std::string> open;
    int roots = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '&') {
            static const char* const entities[] = {"&amp;", "&lt;", "&gt;", "&quot;", "&apos;"};
            // The entity must start right at the "&", including its semicolon: "&amp;" is known,
            // while "&copy;" and "& " are reported as bare.
            const bool known = std::any_of(std::begin(entities), std::end(entities), [&](const char* e) {
                return text.compare(i, std::strlen(e), e) == 0;
            });
            if (!known) return "bare & at " + std::to_string(i);
        } else if (c == '>') {
            // The ">" that ends a tag is never seen here, because the branch below jumps over it.
            // One that arrives here stands in the text.
            return "stray > at " + std::to_string(i);
        } else if (c == '<') {
            const std::size_t end = text.find('>', i);
            if (end == std::string::npos) return "unclosed tag at " + std::to_string(i);
            std::string tag = text.substr(i + 1, end - i - 1);
            if (tag.find('<') != std::string::npos) return "< inside a tag at " + std::to_string(i);
            if (tag.starts_with('/')) {
                // The whole text between the brackets is compared, so this works for tags without
                // attributes, which is how the reports write them.
                if (open.empty() || open.back() != tag.substr(1))
                    return "mismatched </" + tag.substr(1) + ">";
                open.pop_back();
            } else if (!tag.ends_with('/')) {
                // A tag opened while none is open is a root. Tags that close themselves reach
                // neither this count nor the stack.
                if (open.empty()) ++roots;
                open.push_back(tag);
            }
            // Continues behind the tag, so its own characters are not tested as text.
            i = end;
        } else if (open.empty() && c != '\r' && c != '\n' && c != ' ') {
            return "text outside the root at " + std::to_string(i);
        }
    }
    if (!open.empty()) return "unclosed <" + open.back() + ">";
    // Empty input has no fault along the way and ends here with "roots: 0".
    if (roots != 1) return "roots: " + std::to_string(roots);
    return {};
}

// The lines of `lines` that start with `prefix` after their indentation.
Lines linesWith(const Lines& lines, std::string_view prefix) {
    // Lines come back with their indentation, so a comparison with the result also checks how deep
    // they are set. Blank lines have no first character to compare and are passed over.
    Lines out;
    for (const std::string& l : lines) {
        const std::size_t start = l.find_first_not_of(' ');
        if (start != std::string::npos && std::string_view(l).substr(start).starts_with(prefix))
            out.push_back(l);
    }
    return out;
}

// ---- XML report ----

TEST(ReportTextsXmlTest, SampleObserverGivesTheGenuineReportLinesAndWellFormedXml) {
    const fs::path samplePath = test::dataFile("reports/observation-report-2.15.xml");
    std::string sample = test::readBytes(samplePath);
    // The built lines carry no line ends, so the file's are taken off before the two are compared.
    std::erase(sample, '\r');
    Lines sampleLines;
    for (std::size_t pos = 0; pos < sample.size();) {
        // Without a further line feed the search returns the largest value, and the minimum turns
        // that into the end of the text. A last line without a line end is kept this way, and one
        // with it adds no empty line.
        const std::size_t end = std::min(sample.find('\n', pos), sample.size());
        sampleLines.push_back(sample.substr(pos, end - pos));
        pos = end + 1;
    }
    const Lines lines = buildXmlReport(sampleXmlInputs());

    for (std::string_view tag : {"<ID>", "<D>", "<R>"}) {
        const Lines ours = linesWith(lines, tag);
        const Lines genuine = linesWith(sampleLines, tag);
        // The sample must hold the line once. Otherwise two empty results would compare equal and
        // the test would prove nothing.
        ASSERT_EQ(genuine.size(), 1u) << tag;
        EXPECT_EQ(ours, genuine) << tag;
    }
    EXPECT_EQ(xmlFault(lines), "");
    EXPECT_EQ(lines[2], "    <Date>2024|6|27|8.0</Date>");
    EXPECT_EQ(lines[4],
              "      <Star>UCAC4|260-126299|0||0.0000000000|0.000000000|0.00|0.00|0.00|0|0.00000000|"
              "0.0000000|25.00|25.00|25.00|0</Star>");
    EXPECT_EQ(linesWith(lines, "<Conditions>"), Lines{"        <Conditions>2|1|||</Conditions>"});
    // Counted from the end, because the number of observer blocks in front varies with the grid.
    const Lines tail(lines.end() - 4, lines.end());
    EXPECT_EQ(tail, (Lines{"    </Observations>", "    <LastEdited>2024|7|17</LastEdited>", "  </Event>",
                           "</AsteroidOccultations>"}));
}

TEST(ReportTextsXmlTest, WithoutAPairOfResultsTheTextStopsAtTheObservations) {
    XmlReportInputs in = sampleXmlInputs();
    // One result row alone is not filled up with a miss, though a lone row in a larger grid is, as
    // a later test shows. The text then ends at the eighth line, with the opening tag.
    in.grid = gridOf({resultRow("D1", "8", "2", "4.6")});
    const Lines lines = buildXmlReport(in);
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines.back(), "    <Observations>");
}

// The grid lists D1, D2 before R1, R2: pairing by position would put D1 with D2.
TEST(ReportTextsXmlTest, DisappearancesPairWithTheReappearanceOfTheirNumber) {
    XmlReportInputs in = sampleXmlInputs();
    // The shares decide the case of the marks: 80 and 100 give "D" and "R", 30 gives "d" and "r".
    // The four different errors show which row each line came from.
    in.grid = gridOf(
        {resultRow("", "", "", ""), // a double star's miss leaves an empty row
         resultRow("D1", "8", "2", "4.1", "0.1", "80"), resultRow("D2", "8", "2", "4.2", "0.2", "30"),
         resultRow("R1", "8", "2", "8.1", "0.3", "30"), resultRow("R2", "8", "2", "8.2", "0.4", "100")});
    const Lines lines = buildXmlReport(in);
    EXPECT_EQ(linesWith(lines, "<D>"),
              (Lines{"        <D> 8  2  4.1|D|0.1||| </D>", "        <D> 8  2  4.2|d|0.2||| </D>"}));
    EXPECT_EQ(linesWith(lines, "<R>"),
              (Lines{"        <R> 8  2  8.1|r|0.3||| </R>", "        <R> 8  2  8.2|R|0.4||| </R>"}));
    // Each block: <Observer>, ID, conditions, D, R, </Observer>, in that order.
    const auto d1 = std::find(lines.begin(), lines.end(), "        <D> 8  2  4.1|D|0.1||| </D>");
    // The steps to the neighbouring lines below are valid only if the line was found, so the test
    // stops here if it was not.
    ASSERT_NE(d1, lines.end());
    EXPECT_EQ(*(d1 + 1), "        <R> 8  2  8.1|r|0.3||| </R>");
    EXPECT_EQ(*(d1 - 3), "      <Observer>");
    EXPECT_EQ(*(d1 + 2), "      </Observer>");
    const Lines ids = linesWith(lines, "<ID>");
    ASSERT_EQ(ids.size(), 2u);
    // Both blocks belong to the same observer, so the ID line is repeated unchanged and its number
    // stays 1.
    EXPECT_EQ(ids[0], ids[1]);
    EXPECT_TRUE(ids[0].starts_with("        <ID>1|"));
    EXPECT_EQ(linesWith(lines, "<Conditions>").size(), 2u);
    EXPECT_EQ(xmlFault(lines), "");
}

TEST(ReportTextsXmlTest, MissesPairWithEachOtherAndALoneRowGetsAMissForItsOtherSide) {
    XmlReportInputs in = sampleXmlInputs();
    // "M", "M0" and "M9" all count as misses. A side that has to be filled in takes the time of
    // the row it completes: D1 at 8 2 4.1 gets a reappearance "M" at 8 2 4.1. The error field of a
    // miss stays empty, even if its row has one.
    in.grid = gridOf({resultRow("D1", "8", "2", "4.1", "0.1"), resultRow("M", "8", "1", "0.0"),
                      resultRow("M0", "8", "3", "0.0"), resultRow("M9", "8", "4", "0.0"),
                      resultRow("R2", "8", "2", "8.2", "0.4")});
    const Lines lines = buildXmlReport(in);
    // Both kinds are gathered in one pass to keep their order. Two calls of `linesWith` would
    // return them apart and hide which ones stand together.
    const Lines events = [&] {
        Lines out;
        for (const std::string& l : lines)
            if (l.find("<D>") != std::string::npos || l.find("<R>") != std::string::npos) out.push_back(l);
        return out;
    }();
    EXPECT_EQ(events, (Lines{
                          "        <D> 8  2  4.1|D|0.1||| </D>", // D1 has no R1
                          "        <R> 8  2  4.1|M|||| </R>",
                          "        <D> 8  1  0.0|M|||| </D>", // the misses in order
                          "        <R> 8  3  0.0|M|||| </R>",
                          "        <D> 8  4  0.0|M|||| </D>", // the third miss has no partner
                          "        <R> 8  4  0.0|M|||| </R>",
                          "        <D> 8  2  8.2|M|||| </D>", // R2 has no D2
                          "        <R> 8  2  8.2|R|0.4||| </R>",
                      }));
    EXPECT_EQ(xmlFault(lines), "");
}

TEST(ReportTextsXmlTest, TimeFieldsAlignAndTheShareDecidesTheMarkCase) {
    struct Case {
        const char *h, *m, *s, *pct, *line;
    };
    // Hours, minutes and the whole seconds are padded to two places, so "9", "5", "3.25" become "
    // 9", " 5", " 3.25", while decimals keep the length they were given. The change of mark lies
    // between 49, which gives "d", and 50, which gives "D".
    const Case cases[] = {
        {"9", "5", "3.25", "100", "        <D> 9  5  3.25|D|0.2||| </D>"},
        {"12", "30", "45.5", "50", "        <D>12 30 45.5|D|0.2||| </D>"},
        {"10", "0", "10.0", "49", "        <D>10  0 10.0|d|0.2||| </D>"},
        {"", "x", "", "", "        <D>   x  |D|0.2||| </D>"}, // no numbers; no share counts as 100
    };
    for (const Case& c : cases) {
        XmlReportInputs in = sampleXmlInputs();
        in.grid = gridOf({resultRow("D1", c.h, c.m, c.s, "0.2", c.pct), resultRow("R1", "8", "2", "8.0")});
        EXPECT_EQ(linesWith(buildXmlReport(in), "<D>"), Lines{c.line}) << c.line;
    }
}

TEST(ReportTextsXmlTest, TypedTextsAreEscapedAndCannotShiftFields) {
    // The bar separates the fields of a line, so a typed one becomes "/" and the fields after it
    // keep their places. The signs "&", "<" and ">" become entities, and quotation marks stay as
    // they are.
    XmlReportInputs in = sampleXmlInputs();
    in.fields.observerText = "Smith & <Jones>";
    in.fields.coObserverText = "A|B";
    in.fields.siteText = "Te Awamutu \"North\"";
    in.fields.catalogue = "TYC";
    in.fields.starNumber = "1234-567-1";
    in.fields.asteroidNameText = "A&B";
    // A line end would split the report line; its two characters turn into two spaces.
    in.remarks = "cloud < 2 | gusty\r\nlater clear";
    const Lines lines = buildXmlReport(in);
    EXPECT_EQ(linesWith(lines, "<ID>"), Lines{"        <ID>1|Smith &amp; &lt;Jones&gt;|A/B|0|Te Awamutu "
                                              "\"North\"|NZ|+174 39 28.4|-36 50  7.4|21| "
                                              "|24|3|a|a</ID>"});
    EXPECT_EQ(linesWith(lines, "<Conditions>"),
              Lines{"        <Conditions>2|1|||cloud &lt; 2 / gusty  later clear</Conditions>"});
    EXPECT_TRUE(lines[4].starts_with("      <Star>Tycho2|1234-567-1|0||"));
    EXPECT_TRUE(lines[5].starts_with("      <Asteroid>778|A&amp;B|0.00000000|"));
    EXPECT_EQ(xmlFault(lines), "");
}

TEST(ReportTextsXmlTest, CatalogueNamesOnlyRenameTycho) {
    EXPECT_EQ(reportCatalogueName("TYC"), "Tycho2");
    // The name must match as a whole: "TYC2" begins with the same letters and is left alone, and
    // an empty name stays empty.
    for (const char* same : {"HIP", "UCAC4", "J-coords", "Kepler2", "TYC2", ""})
        EXPECT_EQ(reportCatalogueName(same), same);
}

// ---- E-mail report ----

EmailReportInputs sampleEmail() {
    EmailReportInputs in;
    in.fields = sampleObserver();
    // A reference, so the assignments below fill in `in.fields` directly.
    ReportFields& f = in.fields;
    f.datumName = "WGS84";
    f.uncertaintySecondsText = "1.4";
    f.ruweText = "0.95";
    f.telescopeTypeText = "Schmidt-Cassegrain";
    f.fNumberText = "10";
    f.methodText = "a Analog or Digital video";
    f.timeKeepText = "a GPS";
    f.gpsModelText = "IOTA-VTI";
    f.timeLogText = "Recorded";
    f.timeEvidenceText = "---";
    f.stabilityText = "2 Slight flickering";
    f.transparencyText = "1 Clear";
    f.magDropText = "0.9";
    f.datStartHour = "8";
    f.datStartMinute = "2";
    f.datStartSeconds = "4.56";
    // The mail takes over these lines as they stand. They are set by hand, so the test does not
    // depend on the .dat builder.
    f.datLines = {"Date: 2024 Jun 27 8:2:4.56: 1.00: 2", "Values:10:3"};
    // The note's leading letter is dropped in the mail: "a* 2nd star" prints as "* 2nd star".
    in.grid = gridOf({resultRow("D1", "8", "2", "4.6", "0.2", "100", "a* 2nd star", "0.0", "0.85"),
                      resultRow("R1", "8", "2", "8.0", "0.2", "100", "", "12.5", "0.80")});
    // Index 2 is the R1 row behind the titles and D1. Its own S/N shows that each event line takes
    // the value of its own row.
    in.grid[2][5] = "4.8";
    in.camera.cameraModel = "ZWO ASI174MM";
    // Printed with one decimal, as 33.3, while the measured interval is a text and keeps both of
    // its decimals.
    in.camera.exposureMs = 33.333;
    in.camera.captureArea = "1936x1216";
    in.camera.binning = 2;
    in.camera.gain = 300;
    in.camera.brightness = 10;
    in.camera.highSpeedMode = true;
    // The capture times lose their fractions and are not rounded: 30.9 prints as 30s, and 2.2 as
    // 2s.
    in.camera.startCapture = {2024, 6, 27, 8, 1, 30.9};
    in.camera.endCapture = {2024, 6, 27, 8, 3, 2.2};
    in.cameraSettingsRead = true;
    in.measuredIntervalText = "33.36";
    in.remarks = "Clear night";
    in.xmlLines = {"<AsteroidOccultations>", "</AsteroidOccultations>"};
    return in;
}

TEST(ReportTextsEmailTest, WritesTheWholeMailInOrder) {
    const std::string stars(59, '*');
    // The list is compared as a whole, so a line that is missing, added, moved or spaced
    // differently fails the test. The empty entries count as well. Signs turn into letters in the
    // coordinates, and the last part shows the .dat file name above the light curve lines.
    const Lines expected = {
        "**************  Asteroid occultation Report  **************",
        "",
        "[Date      ]  2024. 6.27  [Approx hour]  8.0",
        "[Star      ]  UCAC4 260-126299 VMag=15.83 RMag=15.08",
        "[Asteroid  ]  (778)Theobalda  15.7 mag.",
        "",
        "[Observer  ]  1: M Camilleri  2: ",
        "[Location  ]  Auckland, NZ",
        "[Longitude ]  174o39'28.4\"  E",
        "[Latitude  ]   36o50' 7.4\"  S",
        "[Altitude  ]  21m",
        "[Datum     ]  WGS84",
        "",
        "[Event time]  D:  8h 2m 4.6s +/- 0.2s (UTC)  S/N=5.1 * 2nd star",
        "              R:  8h 2m 8.0s +/- 0.2s (UTC)  S/N=4.8   Ctt=12.5 ",
        "[Predicted Time error]  1.4 sec  [RUWE] 0.95",
        "",
        "[Recorded  ]  From  8h1m30s",
        "              To    8h3m2s",
        "",
        "[Mag. drop ]  D: Measured: 0.85 ; Predicted: 0.9",
        "              R: Measured: 0.80 ; Predicted: 0.9",
        "",
        "[Telescope ]  Aperture: 24cm   Type: Schmidt-Cassegrain   F=10",
        "[Camera    ]  a Analog or Digital video ,  Model= ZWO ASI174MM",
        "[Exposure  ]  Set: 33.3msec,  Measure: 33.36msec",
        "[Setting   ]  Area: 1936x1216  ;  Binning=2",
        "              Gain: 300  ;  Brightness: 10  ;  High Speed Mode: On",
        "[Time keep ]  a GPS  ;  Model: IOTA-VTI",
        "[Evidence  ]  GPS Time Log : Recorded  ;  Screen shot: ---",
        "",
        "[Condition ]  Stability: 2 Slight flickering  Transparency: 1 Clear",
        "[Remarks   ]  Clear night",
        "",
        "[Additional comment] ",
        "",
        "",
        "",
        stars,
        "<AsteroidOccultations>",
        "</AsteroidOccultations>",
        "",
        stars,
        "Text-based Light curve ",
        "(778)_20240627_080204_M_Camilleri.dat",
        "",
        "Date: 2024 Jun 27 8:2:4.56: 1.00: 2",
        "Values:10:3",
    };
    EXPECT_EQ(buildEmailReport(sampleEmail()), expected);
}

// Labels carry numbers, so "D2" is a disappearance too; a Ctt that was never computed prints
// nothing, like a zero one ("0.0", or "0" as the angle box starts).
TEST(ReportTextsEmailTest, EventLinesTakeTheSideFromTheLabelLetterAndShowOnlyAComputedCtt) {
    EmailReportInputs in = sampleEmail();
    // The heading "[Event time]" does not follow the letter alone: here R1 carries it on the third
    // line, while in the two-row mail above the R line is indented. The seconds are padded, so
    // "14.2" closes up to the "m" and "4.1" leaves a space.
    in.grid = gridOf({resultRow("D1", "8", "2", "4.1", "0.1", "80", "", ""),
                      resultRow("D2", "8", "2", "14.2", "0.2", "20", "b* Satellite", "0.0"),
                      resultRow("R1", "8", "12", "8.1", "0.3", "20", "", "33.5"),
                      resultRow("R2", "8", "2", "8.2", "0.4", "80", "", "0")});
    const Lines lines = buildEmailReport(in);
    // Two steps lead past the datum line and the blank line after it to the first event line.
    const auto first = std::find(lines.begin(), lines.end(), "[Datum     ]  WGS84") + 2;
    ASSERT_LE(first + 4, lines.end());
    EXPECT_EQ(Lines(first, first + 4), (Lines{
                                           "[Event time]  D:  8h 2m 4.1s +/- 0.1s (UTC)  S/N=5.1 ",
                                           "              D:  8h 2m14.2s +/- 0.2s (UTC)  S/N=5.1 * Satellite",
                                           "[Event time]  R:  8h12m 8.1s +/- 0.3s (UTC)  S/N=5.1   Ctt=33.5 ",
                                           "              R:  8h 2m 8.2s +/- 0.4s (UTC)  S/N=5.1 ",
                                       }));
}

TEST(ReportTextsEmailTest, MissesOnlySayNothingWasSeenOnce) {
    EmailReportInputs in = sampleEmail();
    // Two misses give one statement and one time, that of the first row, 8h 1m 0.5s. The second
    // row, at 8h 3m, appears nowhere, and the line with the predicted time error follows directly.
    in.grid = gridOf({resultRow("M0", "8", "1", "0.5"), resultRow("M9", "8", "3", "10.0")});
    in.cameraSettingsRead = false;
    const Lines lines = buildEmailReport(in);
    const auto first = std::find(lines.begin(), lines.end(), "[Datum     ]  WGS84") + 2;
    ASSERT_LE(first + 3, lines.end());
    EXPECT_EQ(Lines(first, first + 3),
              (Lines{" Any occultation has not been detected.", "[Checked time] :  8h 1m 0.5s ",
                     "[Predicted Time error]  1.4 sec  [RUWE] 0.95"}));
    // With nothing seen there is no drop to report, so these lines are left out instead of printed
    // empty.
    EXPECT_TRUE(linesWith(lines, "[Mag. drop ]").empty());
    EXPECT_TRUE(linesWith(lines, "[Event time]").empty());
    // Without camera settings the recording times are not known.
    EXPECT_EQ(linesWith(lines, "[Recorded  ]"), Lines{"[Recorded  ]  From  0h0m0s"});
    EXPECT_EQ(linesWith(lines, "To    "), Lines{"              To    0h0m0s"});
}

TEST(ReportTextsEmailTest, CoordinatesAndDateAreLaidOutForReading) {
    struct Case {
        const char *longitude, *latitude, *ymd, *lonLine, *latLine, *dateLine;
    };
    // The sign becomes W or E, or S or N, but only when the text has three parts; "-35.5" loses
    // its sign and gets no letter. Leading zeros stay, so "-071" prints as "071". In the date a
    // bar has to follow the year and the month for them to be read: "2024|7" keeps the year but
    // not the month, and "2024" alone leaves only the two dots.
    const Case cases[] = {
        {"-071 05 09.0", "+5 00 00.0", "2024|7|5", "071o05'09.0\"  W", "  5o00'00.0\"  N", "2024. 7. 5"},
        {"+135 30 05.2", "-36 50  7.4", "2024|12|31", "135o30'05.2\"  E", " 36o50' 7.4\"  S", "2024.12.31"},
        {"135.5", "-35.5", "2024", "135.5", " 35.5", ".."}, // not in three parts
        {"", "-5", "2024|7", "", "  5", "2024.."},
    };
    for (const Case& c : cases) {
        EmailReportInputs in = sampleEmail();
        in.fields.longitudeText = c.longitude;
        in.fields.latitudeText = c.latitude;
        in.fields.eventDateYmd = c.ymd;
        // A readable date is offered here on purpose. The expected lines show that the mail does
        // not fall back on it when the stored parts are incomplete.
        in.fields.eventDateText = "2024-7-5";
        const Lines lines = buildEmailReport(in);
        // The position in the mail is fixed: the date is at index 2, and the coordinates are at 8
        // and 9.
        EXPECT_EQ(lines[8], std::string("[Longitude ]  ") + c.lonLine) << c.longitude;
        EXPECT_EQ(lines[9], std::string("[Latitude  ]  ") + c.latLine) << c.latitude;
        EXPECT_EQ(lines[2], std::string("[Date      ]  ") + c.dateLine + "  [Approx hour]  8.0") << c.ymd;
    }
}

// ---- .dat light curve ----

std::vector<FrameRecord> datFrames() {
    std::vector<FrameRecord> frames(5);
    // The values test the rounding to whole numbers, two of them lying on a half: 98.5 goes down
    // to 98 and 3.5 goes up to 4.
    const double values[] = {7, 12.25, 98.5, 3.5, 8};
    for (std::size_t i = 0; i < frames.size(); ++i) {
        frames[i].object(1).netSignal = values[i];
        // The end times are 3'336'000 ticks apart. From frame 1 to frame 3 that is 6'672'000
        // ticks, which the light curve prints as 0.67 seconds.
        frames[i].exposureEndTime = partsToTicks(2024, 7, 5, 12, 3, 4.0) + std::int64_t(i) * 3'336'000;
    }
    // Only the first and last frames of the range used most, 1 to 3, have their time of day filled
    // in. A curve that starts at another frame shows zeros.
    frames[1].midParts = {2024, 7, 5, 12, 3, {}, 4.561};
    frames[3].midParts = {2024, 7, 5, 12, 3, {}, 5.228};
    return frames;
}

ReportFields datFields() {
    // The stored year, month and day stay empty, so the file name has to take its date from the
    // text below.
    ReportFields f;
    f.eventDateText = "2024-7-5";
    f.catalogue = "TYC";
    f.starNumber = "1234-567-1";
    f.longitudeDeg = "+135";
    f.longitudeMin = "30";
    f.longitudeSec = "05.2";
    f.latitudeDeg = "+35";
    f.latitudeMin = "00";
    f.latitudeSec = "10.0";
    f.altitudeText = "120";
    f.observerText = "Ann Lee";
    f.asteroidLabel = "1234: Name";
    return f;
}

TEST(ReportTextsDatTest, WritesTheFiveLinesFromTheChosenFrames) {
    ReportFields f = datFields();
    // Both ends of the range belong to it: frames 1, 2 and 3 give three values and the count 3 at
    // the end of the first line. The results are written into `f`.
    buildDatLightCurve(f, datFrames(), 1, 3);
    EXPECT_EQ(f.datLines,
              (Lines{
                  "Date: 2024-7-5 12:3:4.56: 0.67: 3", "Star: 0: 0: 0: 0: 1234-567-1: 0-0",
                  "Observer: +135:30:05.2: +35:00:10.0: 120: Ann Lee", "Object: Asteroid: 1234: Name",
                  "Values:12:98:4", // halves go to the even integer
              }));
    // The end comes from the middle of the last frame, 5.228, rounded to two decimals; the start,
    // 4.561, is treated the same way.
    EXPECT_EQ(f.datEndHour, "12");
    EXPECT_EQ(f.datEndMinute, "3");
    EXPECT_EQ(f.datEndSeconds, "5.23");
    // The start written by the call above goes into the name, with its seconds cut to "04", so
    // building the curve has to come first.
    EXPECT_EQ(datFileName(f), "(1234)_20240705_120304_Ann_Lee.dat");
}

TEST(ReportTextsDatTest, TheStarSitsInTheSlotOfItsCatalogue) {
    struct Case {
        const char *catalogue, *number, *line, *storedCatalogue;
    };
    // There are six places after "Star", and those not used keep "0", "0-0-0" or "0-0" by their
    // kind. ZC and XZ share the third place. A catalogue without a place, such as J-coords, leaves
    // all six unused, so its star number does not appear in the line.
    const Case cases[] = {
        {"TYC", "1234-567-1", "Star: 0: 0: 0: 0: 1234-567-1: 0-0", "TYC"},
        {"UCAC4", "123-456789", "Star: 0: 0: 0: 0: 0-0-0: 123-456789", "UCAC4"},
        {"HIP", "5678", "Star: 5678: 0: 0: 0: 0-0-0: 0-0", "HIP"},
        {"SAO", "98765", "Star: 0: 98765: 0: 0: 0-0-0: 0-0", "SAO"},
        {"ZC", "1234", "Star: 0: 0: 1234: 0: 0-0-0: 0-0", "ZC"},
        {"XZ", "4321", "Star: 0: 0: 4321: 0: 0-0-0: 0-0", "XZ80Q"},
        {"Kepler2", "2000123", "Star: 0: 0: 0: 2000123: 0-0-0: 0-0", "Kepler2"},
        {"J-coords", "J123456", "Star: 0: 0: 0: 0: 0-0-0: 0-0", "J-coords"},
    };
    for (const Case& c : cases) {
        ReportFields f = datFields();
        f.catalogue = c.catalogue;
        f.starNumber = c.number;
        buildDatLightCurve(f, datFrames(), 1, 3);
        ASSERT_EQ(f.datLines.size(), 5u);
        EXPECT_EQ(f.datLines[1], c.line) << c.catalogue;
        // The call can also change the catalogue it was given: "XZ" is stored as "XZ80Q", and the
        // others stay the same.
        EXPECT_EQ(f.catalogue, c.storedCatalogue);
    }
}

// An LED-corrected video has exposure-end times; the duration must follow them when they exist.
TEST(ReportTextsDatTest, DurationUsesExposureEndThenSequenceThenStampTimes) {
    struct Case {
        bool exposureEnd, sequence;
        const char* duration;
    };
    // The three clocks advance by 1, 2 and 3 seconds between the two frames, so the printed
    // duration tells which of them was used.
    const Case cases[] = {{true, true, "1.00"}, {false, true, "2.00"}, {false, false, "3.00"}};
    for (const Case& c : cases) {
        std::vector<FrameRecord> frames(2);
        for (std::int64_t i = 0; i < 2; ++i) {
            FrameRecord& r = frames[std::size_t(i)];
            r.object(1).netSignal = 5;
            // Zero stands for a time that does not exist. The clocks start at 1000, 2000 and 3000
            // so that frame 0 is not taken for one without a time.
            r.exposureEndTime = c.exposureEnd ? 1000 + i * ticksPerSecond : 0;
            r.sequenceTime = c.sequence ? 2000 + i * 2 * ticksPerSecond : 0;
            r.stampTime = 3000 + i * 3 * ticksPerSecond;
        }
        ReportFields f = datFields();
        buildDatLightCurve(f, frames, 0, 1);
        EXPECT_EQ(f.datDuration, c.duration);
        // The start is all zeros because these frames carry no time of day, and the duration does
        // not depend on that.
        EXPECT_EQ(f.datLines[0], std::string("Date: 2024-7-5 0:0:0.00: ") + c.duration + ": 2");
    }
}

TEST(ReportTextsDatTest, FramesOutsideTheRecordingAreLeftOut) {
    ReportFields f = datFields();
    // The range is cut to the recording, from -3 to 40 down to 0 to 4, and the count at the end of
    // the first line follows the frames written, not those asked for.
    buildDatLightCurve(f, datFrames(), -3, 40);
    EXPECT_EQ(f.datLines[4], "Values:7:12:98:4:8");
    EXPECT_TRUE(f.datLines[0].ends_with(": 5"));
    // The second call replaces the lines of the first. Without frames all five lines are still
    // there, with a bare "Values", no duration and a count of 0.
    buildDatLightCurve(f, {}, 0, 10);
    EXPECT_EQ(f.datLines[4], "Values");
    EXPECT_EQ(f.datLines[0], "Date: 2024-7-5 0:0:0.00: 0.00: 0");
}

TEST(ReportTextsDatTest, FileNameCarriesTheEventDateStartAndObserver) {
    struct Case {
        const char *label, *ymd, *dateText, *hour, *minute, *seconds, *observer, *name;
    };
    // The number is what stands before the colon, so a label without one, or with nothing before
    // it, gives "()". A year of two digits gets "20" in front. A shown date without dashes is not
    // split and stands whole behind six zeros. Only the first space of the observer becomes "_",
    // and a name of one word is preceded by two of them.
    const Case cases[] = {
        {"1234: Name", "", "2024-7-5", "12", "3", "4.56", "Ann Lee", "(1234)_20240705_120304_Ann_Lee.dat"},
        // The stored year, month and day win over the shown date, which names its month.
        {"1234: Name", "2024|6|27", "2024 Jun 27", "8", "2", "4.56", "Ann Lee",
         "(1234)_20240627_080204_Ann_Lee.dat"},
        {"1234: Name", "", "24-7-5", "12", "3", "4.56", "Ann Lee", "(1234)_20240705_120304_Ann_Lee.dat"},
        {"1234: Name", "", "2024 Jun 27", "12", "3", "4.56", "Ann Lee",
         "(1234)_0000002024 Jun 27_120304_Ann_Lee.dat"},
        // Seconds just below a whole second or minute stay in it.
        {"1234: Name", "2024|7|5", "", "12", "3", "9.97", "Ann Lee", "(1234)_20240705_120309_Ann_Lee.dat"},
        {"1234: Name", "2024|7|5", "", "12", "3", "59.99", "Ann Lee", "(1234)_20240705_120359_Ann_Lee.dat"},
        {"1234: Name", "2024|7|5", "", "12", "3", "10.00", "Ann Lee", "(1234)_20240705_120310_Ann_Lee.dat"},
        {": Name", "2024|7|5", "", "12", "3", "4.56", "Ann", "()_20240705_120304__Ann.dat"},
        {"Ceres", "2024|7|5", "", "12", "3", "4.56", "Ann Mary Lee", "()_20240705_120304_Ann_Mary Lee.dat"},
        // Characters that some systems refuse in a file name become "_".
        {"1/2: Name", "2024|7|5", "", "12", "3", "4.56", "Ann Lee|Smith<2>",
         "(1_2)_20240705_120304_Ann_Lee_Smith_2_.dat"},
    };
    for (const Case& c : cases) {
        ReportFields f;
        f.asteroidLabel = c.label;
        f.eventDateYmd = c.ymd;
        f.eventDateText = c.dateText;
        f.datStartHour = c.hour;
        f.datStartMinute = c.minute;
        f.datStartSeconds = c.seconds;
        f.observerText = c.observer;
        EXPECT_EQ(datFileName(f), c.name);
    }
}

// ---- CSV ----

FrameRecord measuredFrame(double object1, double object2 = 0) {
    // The signals of the other objects keep their starting value, so a test that needs a third one
    // sets it afterwards.
    FrameRecord r;
    r.object(1).netSignal = object1;
    r.object(2).netSignal = object2;
    return r;
}

CsvInputs csvInputs(std::span<const FrameRecord> frames) {
    CsvInputs in;
    // This is a view, not a copy: the caller's frames have to live as long as the inputs are used.
    in.frames = frames;
    // The total is independent of the frames passed in. The first CSV line shows both, for example
    // "500  4" for four frames.
    in.frameCount = 500;
    // With this run the CSV writes frames 2 and 3: it begins one after the second number and ends
    // at the fourth.
    in.run = {2, 1, 2, 3};
    ReportFields& f = in.fields;
    // The assignment replaces every field through the reference, so it has to stand before the
    // single values below.
    f = datFields();
    f.eventHourText = "12.1";
    f.asteroidNumberText = "1234";
    f.asteroidNameText = "Name";
    f.asteroidDiameterText = "45.2";
    f.distanceText = "2.1E8";
    f.fresnelText = "12.3";
    f.magBText = "11.2";
    f.magVText = "10.5";
    f.magRText = "10.1";
    f.colourBVText = "0.7";
    f.spectrumText = "G2";
    f.starDiameterText = "0.21";
    f.ruweText = "1.01";
    f.coObserverText = "Bo Kim";
    f.siteText = "Nara, Nara";
    f.countryCode = "JPN";
    f.datumName = "WGS84";
    f.methodText = "a Analog or Digital video";
    f.telescopeTypeText = "Newtonian";
    f.apertureText = "30";
    f.fNumberText = "4.5";
    f.timeKeepText = "a GPS";
    f.gpsModelText = "IOTA-VTI";
    // Printed as a whole number, 5235.
    in.shadowVelocity = 5234.6;
    in.instrument = "ZWO ASI290MM";
    in.camera.outputFormat = "SER";
    in.camera.binning = 1;
    in.camera.captureArea = "640x480";
    in.camera.colourSpace = "MONO16";
    // The empty last row must not lead to a result line in the CSV.
    in.results = gridOf({resultRow("D1", "12", "3", "4.561", "0.012"),
                         resultRow("R1", "12", "3", "6.002", "0.015"), resultRow("", "", "", "")});
    return in;
}

TEST(ReportTextsCsvTest, WritesTheDescriptionResultsAndValues) {
    std::vector<FrameRecord> frames = {measuredFrame(10), measuredFrame(11), measuredFrame(12.24, 3),
                                       measuredFrame(13.76, 4)};
    // Frames 0 and 1 are not written, so only 2 and 3 need times. The tick count is printed in
    // full, while the seconds are rounded to three decimals, 4.5334 to 4.533.
    frames[2].exposureMidTime = partsToTicks(2024, 7, 5, 12, 3, 4.5);
    frames[2].midParts = {2024, 7, 5, 12, 3, {}, 4.5};
    frames[3].exposureMidTime = partsToTicks(2024, 7, 5, 12, 3, 4.5334);
    frames[3].midParts = {2024, 7, 5, 12, 3, {}, 4.5334};
    frames[3].object(3).netSignal = 1; // past the first measured object: not a column
    const CsvText csv = buildCsv(csvInputs(frames));
    EXPECT_EQ(csv.message, "");
    const Lines expected = {
        "500  4",
        "// Software     // Orvanta ver. 2.0.0.4C",
        "// Date Time    // 2024-7-5 12.1",
        "// Asteroid     // (1234 ) Name",
        "//  Diameter    // 45.2 km",
        "//  Distanve    // 2.1E8 km",
        "//  Shadow V    // 5235 m/sec",
        "//  Fresnel Num // 12.3",
        "// Star         // TYC 1234-567-1",
        "//  Magnitude   // B:11.2 V:10.5 R:10.1 BV:0.7 Spectrum:G2",
        "//  Angl. Dia   // 0.21 mas",
        "//  RUWE        // 1.01",
        "// Observer     // Ann Lee",
        "// CoObserver   // Bo Kim",
        "// Site         // Nara, Nara; JPN",
        "// Longitude    // +135o30'05.2\"",
        "// Latitude     // +35o00'10.0\"",
        "// Altitude     // 120 m",
        "// Datum        // WGS84",
        "// Method       // a Analog or Digital video",
        "// Camera       // ZWO ASI290MM",
        "//  Format      // SER",
        "//  Binning     // 1",
        "//  Capture Area// 640x480",
        "//  Colour Space// MONO16",
        "//  High Speed  // Off",
        "// Telescope    // Newtonian",
        "//  Aperture    // 30",
        "//  FNumber     // 4.5",
        "// Time keep    // a GPS",
        "//  GPS Model   // IOTA-VTI",
        "// Result (time)// ",
        "//          D1  // 12h 3m 4.561s +/- 0.012s  S/N: 5.1",
        "//          R1  // 12h 3m 6.002s +/- 0.015s  S/N: 5.1",
        "// Light change // ",
        "FrameNum,Time(Int64),Hour,Minute,Second,ApertureIntensity-1,",
        "2," + std::to_string(partsToTicks(2024, 7, 5, 12, 3, 4.5)) + ",12,3,4.500,12.2,",
        "3," + std::to_string(partsToTicks(2024, 7, 5, 12, 3, 4.5334)) + ",12,3,4.533,13.8,",
    };
    // Object 2 has a signal on both written frames and still gets no column, because the columns
    // stop at object 1. The values keep one decimal: 12.24 gives 12.2 and 13.76 gives 13.8.
    EXPECT_EQ(csv.lines, expected);
}

TEST(ReportTextsCsvTest, ValueColumnsRunToTheFirstObjectMeasuredOnTheLastFrame) {
    struct Case {
        double object1, object2, object3;
        const char* title;
        const char* values;
    };
    // Objects before the first measured one are written as well, as 0.0. If none is measured on
    // the last frame, the title ends without a number, and the "0.000" that closes the line is the
    // seconds field.
    const Case cases[] = {
        {5, 6, 7, "ApertureIntensity-1,", ",5.0,"},
        {0, 0, 7, "ApertureIntensity-1,2,3,", ",0.0,0.0,7.0,"},
        {0, 0, 0, "ApertureIntensity-", ",0.000,"},
    };
    for (const Case& c : cases) {
        std::vector<FrameRecord> frames = {measuredFrame(1), measuredFrame(1), measuredFrame(1),
                                           measuredFrame(c.object1, c.object2)};
        frames[3].object(3).netSignal = c.object3;
        const CsvText csv = buildCsv(csvInputs(frames));
        // The title is third from the end, ahead of the lines for frames 2 and 3.
        const std::string& title = csv.lines[csv.lines.size() - 3];
        EXPECT_TRUE(title.ends_with(c.title)) << title;
        EXPECT_TRUE(csv.lines.back().ends_with(c.values)) << csv.lines.back();
    }
}

TEST(ReportTextsCsvTest, AFrameWithoutMidTimeIsPlacedHalfAnIntervalBeforeItsStamp) {
    std::vector<FrameRecord> frames = {measuredFrame(1), measuredFrame(1), measuredFrame(1),
                                       measuredFrame(12.5)};
    // The mid time was left at zero, so it is worked out from the stamp: 1'000'000 less 166 is
    // 999'834. The time of day is not derived with it and prints as zeros.
    frames[3].stampTime = 1'000'000;
    frames[3].stampInterval = 333; // half of it, 166.5, goes to the even 166
    // The flag adds the note as a further field at the end of the line.
    frames[3].dropFlag = 1;
    const CsvText csv = buildCsv(csvInputs(frames));
    EXPECT_EQ(csv.lines.back(), "3,999834,0,0,0.000,12.5,Frame drop");
}

TEST(ReportTextsCsvTest, StopsWithAMessageWhenThereIsNothingToWrite) {
    // The line with the counts is written before the check, so it is there even when a message
    // ends the text.
    const CsvText none = buildCsv(csvInputs({}));
    EXPECT_EQ(none.lines, Lines{"500  0"});
    EXPECT_EQ(none.message, "There is not any data");

    // Object 2 alone does not count as measured.
    const std::vector<FrameRecord> unmeasured = {measuredFrame(0, 4), measuredFrame(0), measuredFrame(0),
                                                 measuredFrame(0)};
    const CsvText empty = buildCsv(csvInputs(unmeasured));
    EXPECT_EQ(empty.lines, Lines{"500  4"});
    EXPECT_EQ(empty.message, "There is not any measured data");
}

TEST(ReportTextsCsvTest, BothLayoutsCoverTheRunTheirOwnWay) {
    std::vector<FrameRecord> frames(400, measuredFrame(5));
    CsvInputs in = csvInputs(frames);
    // The CSV leaves out the frame the run starts from and the old layout includes it: frames 101
    // to 300 are 200 lines, and 100 to 300 are 201. The old one has six head lines in front.
    in.run = {200, 100, 200, 300};
    const CsvText csv = buildCsv(in);
    const auto title = std::find_if(csv.lines.begin(), csv.lines.end(),
                                    [](const std::string& l) { return l.starts_with("FrameNum,"); });
    ASSERT_NE(title, csv.lines.end());
    // The distance from the title to the end counts the title too, hence the one taken off.
    EXPECT_EQ(csv.lines.end() - title - 1, 200);
    EXPECT_TRUE((title + 1)->starts_with("101,"));
    EXPECT_TRUE(csv.lines.back().starts_with("300,"));

    const Lines old = buildOldCsv(frames, in.run);
    ASSERT_EQ(old.size(), 6u + 201u);
    EXPECT_TRUE(old[6].starts_with("100.0,"));
    EXPECT_TRUE(old.back().starts_with("300.0,"));

    // Runs that end past the recording stop at its last frame.
    in.run = {390, 380, 390, 450};
    EXPECT_TRUE(buildCsv(in).lines.back().starts_with("399,"));
    EXPECT_EQ(buildOldCsv(frames, in.run).size(), 6u + 20u);
}

TEST(ReportTextsCsvTest, OldLayoutWritesFixedHeadAndThirtySixFields) {
    std::vector<FrameRecord> frames = {measuredFrame(123.45, 45), measuredFrame(0, 45)};
    for (FrameRecord& r : frames) {
        // Both times appear in the seconds columns with four decimals: the middle, 4.56789, as
        // 4.5679 and the end, 4.60134, as 4.6013. Hour and minute are written once.
        r.exposureMidTime = partsToTicks(2024, 7, 5, 8, 2, 4.56789);
        r.exposureEndTime = partsToTicks(2024, 7, 5, 8, 2, 4.60134);
    }
    const Lines lines = buildOldCsv(frames, RunRange{0, 0, 0, 1});
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[0], "Orvanta File Format (for Ver.0.9.99.5 later)");
    // The file name and frame rate are fixed text; nothing in the inputs supplies them.
    EXPECT_EQ(lines[1], "\"FileName : C:\\Video\\sample.avi\"");
    EXPECT_EQ(lines[2], "\"Video System : CMOS\",\"FrameRate=14.92\",,,,,,,,,,");
    EXPECT_TRUE(lines[5].starts_with("\"No.\",\"Signal1\",\"Signal2\",\"H\",\"M\",\"S\",,,,\"/Frame\","));
    EXPECT_TRUE(lines[5].ends_with(",\"Threshold\",\"Note\",\"Reserve\""));
    // The filled part of a line holds 11 commas and this adds 24. The 35 together separate 36
    // fields, and a line without a value for object 2 keeps the same number.
    const std::string emptyTail(24, ',');
    EXPECT_EQ(lines[6], "0.0,10.0,\"\",8,2,4.5679,4.6013,,,,123.5,45.0" + emptyTail);
    // Object 2 is only written beside a measured object 1.
    EXPECT_EQ(lines[7], "1.0,10.0,\"\",8,2,4.5679,4.6013,,,,0.0," + emptyTail);
    EXPECT_EQ(std::count(lines[6].begin(), lines[6].end(), ','), 35);

    // The run ends before it starts, so not even the head is written. The caller sees an empty
    // list and gets no message, unlike with the other layout.
    EXPECT_TRUE(buildOldCsv(frames, RunRange{0, 1, 1, 0}).empty()); // no run measured
}

} // namespace
} // namespace orv
