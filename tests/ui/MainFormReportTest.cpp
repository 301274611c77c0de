/*
 * Checks the way from fit results to finished reports. The rows of StringGrid3 are checked and
 * sorted into StringGrid5 by SpeedButton16, the lists on the report tab fill the report fields
 * held by the identification window, and the report buttons turn fields, results and measured
 * frames into text. The handlers refuse with a message or do nothing when an earlier step is
 * missing, so the tests try them too early as well as in order.
 */
#include <gtest/gtest.h>

#include "support/TestSupport.h"
#include "simulation/RecordingSimulator.h"
#include "ui/OrvantaWindows.h"

namespace orv {
namespace {

using ui::TForm1;

// The order of the members matters: windows is built from port and programFolder, so both must be
// declared before it, and they are destroyed after it.
struct Program {
    test::TempDir programFolder;
    ui::ScriptedUiPort port;
    ui::OrvantaWindows windows{port, programFolder.path()};
    TForm1& f = windows.form1;
};

// A results list as the "Diffraction fit" tab leaves it: the title row, then rows labelled `kinds`.
std::vector<std::vector<std::string>> resultsList(const std::vector<std::string>& kinds) {
    // Every row has the same 14 columns as this title row; the tests rely on column 0 for the kind
    // and column 6 for the notes.
    std::vector<std::vector<std::string>> cells = {{"D/R", "h", "m", "s", "1 sigma error", "S/N", "Notes", "%",
                                                    "Time as Int64", "Lumi-change", "No.-D/R", "STDEV", "Ctt", ""}};
    // Gives each row its own time: 8:02:10.5 for the first, 8:02:11.5 for the second, and so on.
    int second = 10;
    for (const auto& kind : kinds)
        cells.push_back({kind, "8", "2", std::to_string(second++) + ".5", "0.010", "12.0", "", "100", "0", "-100.0",
                         "9.0", "", "0.0", "2.50"});
    return cells;
}

std::vector<std::string> column0(const std::vector<std::vector<std::string>>& grid) {
    std::vector<std::string> out;
    // Starts at 1 to leave out the title row; an empty grid gives an empty list.
    for (std::size_t r = 1; r < grid.size(); ++r) out.push_back(grid[r][0]);
    return out;
}

TEST(MainFormReportTest, MakeReportChecksTheResultsAndSortsDisappearancesFirst) {
    Program p;
    TForm1& f = p.f;
    struct Case {
        std::vector<std::string> kinds;
        const char* message; // nullptr: the report is made
        std::vector<std::string> sorted;
    };
    // No rows and an odd number of rows are refused with different texts, since 0 would pass as a
    // multiple of 2. The accepted cases come out in label order, so D2 moves ahead of R1, and the
    // M rows land between D and R.
    const Case cases[] = {
        {{}, "There is no data to make report", {}},
        {{"D1", "R1", "D2"}, "The number of rows of the result requires a multiple of 2.", {}},
        {{"D1", "R1"}, nullptr, {"D1", "R1"}},
        {{"D1", "R1", "D2", "R2"}, nullptr, {"D1", "D2", "R1", "R2"}},
        {{"R1", "M0", "D1", "M1"}, nullptr, {"D1", "M0", "M1", "R1"}},
    };
    for (const Case& c : cases) {
        p.port.messages.clear();
        // One program serves all the cases, so the tab, the messages and both grids are set afresh
        // each time.
        f.PageControl1.activePageIndex = TForm1::MeasureTab;
        f.StringGrid3.cells = resultsList(c.kinds);
        // Filled with marks so that a refusal, which keeps the "x", can be told from a made
        // report, which empties the cell.
        f.StringGrid4.cells = {std::vector<std::string>(14, "x"), std::vector<std::string>(14, "y")};
        f.SpeedButton16Click();
        if (c.message) {
            ASSERT_EQ(p.port.messages.size(), 1u);
            EXPECT_EQ(p.port.messages[0].text, c.message);
            EXPECT_EQ(f.PageControl1.activePageIndex, TForm1::MeasureTab);
            EXPECT_EQ(f.StringGrid4.cells[0][0], "x") << "nothing is touched";
            continue;
        }
        EXPECT_TRUE(p.port.messages.empty());
        EXPECT_EQ(f.PageControl1.activePageIndex, TForm1::ReportTab);
        EXPECT_EQ(column0(f.StringGrid5.cells), c.sorted);
        EXPECT_EQ(f.StringGrid5.cells[0][0], "D/R");
        // Column 11 of the first row repeats the leading label, cut to two characters: "D1" in
        // each accepted case.
        EXPECT_EQ(f.StringGrid5.cells[1][11], c.sorted[0].substr(0, 2));
        EXPECT_EQ(f.StringGrid4.cells[0][0], "") << "the current result is emptied";
        EXPECT_TRUE(f.state().stepFlags.fitDone);
    }
}

TEST(MainFormReportTest, ListsSetTheReportTextsAndTheTabRefillsOnlyOnceMade) {
    Program p;
    TForm1& f = p.f;
    ReportFields& r = p.windows.identifire.reportFields;
    // Before the report was ever made, showing the tab does nothing.
    f.StringGrid3.cells = resultsList({"D1", "R1"});
    // The results are already in StringGrid3 here, so the empty grid below shows that only the
    // button makes the first report.
    f.goToTab(TForm1::ReportTab);
    EXPECT_TRUE(f.StringGrid5.cells.empty());
    EXPECT_TRUE(p.port.messages.empty());

    f.SpeedButton16Click();
    EXPECT_EQ(r.timeKeepText, "a GPS");
    EXPECT_EQ(r.timeKeepCode, "a");
    EXPECT_EQ(r.methodCode, "a");
    f.ComboBox5.itemIndex = 0;
    f.ComboBox5Change();
    // The code is the letter in front of the item, as "a" in "a GPS". This item has blanks there,
    // so its code is empty.
    EXPECT_EQ(r.timeKeepText, "  Unspecified");
    EXPECT_EQ(r.timeKeepCode, "");
    f.ComboBox5.itemIndex = 7;
    f.ComboBox5Change();
    EXPECT_EQ(r.timeKeepCode, "g") << "the last time-keeping item is \"g Other\"";
    f.ComboBox9.itemIndex = 3;
    f.ComboBox9Change();
    EXPECT_EQ(r.transparencyText, "3 Thin cloud <2");
    EXPECT_EQ(r.transparencyIndexText, "3");
    EXPECT_EQ(f.ComboBox9.colour, (ui::Colour{0, 255, 255}));
    // A note goes into the selected row; "--" takes it away again.
    f.StringGrid5.row = 2;
    f.ComboBox7.itemIndex = 2;
    f.ComboBox7Change();
    EXPECT_EQ(f.StringGrid5.cells[2][6], "b* Satellite");
    f.ComboBox7.itemIndex = 0;
    f.ComboBox7Change();
    EXPECT_EQ(f.StringGrid5.cells[2][6], "");

    // Showing the tab again refills it: the condition lists turn yellow again.
    f.goToTab(TForm1::MeasureTab);
    f.goToTab(TForm1::ReportTab);
    EXPECT_EQ(f.ComboBox9.colour, (ui::Colour{255, 255, 0}));
    EXPECT_EQ(f.ComboBox9.itemIndex, 3) << "the choice itself stays";
}

// The reports on a measured, identified run: the .dat curve, the report window with both texts
// and its copy buttons, the CSV layouts and their file.
TEST(MainFormReportTest, TheReportButtonsWorkOnAMeasuredIdentifiedRun) {
    test::TempDir videos;
    RecordingSpec spec = defaultRecordingSpec();
    spec.width = 64;
    spec.height = 48;
    spec.frameCount = 40;
    spec.stars = {{16, 24, 150, 1.5}};
    spec.led.enabled = false;
    ASSERT_TRUE(writeSimulatedRecording(videos / "occ.ser", spec, {true, {}}));
    Program p;
    TForm1& f = p.f;
    f.openVideo(videos / "occ.ser");
    f.Image1MouseDown(TForm1::MouseButton::Left, 16, 24);

    // Nothing to report before the run and the identification.
    f.SpeedButton10Click();
    EXPECT_EQ(p.port.messages.back().text,
              "This function requires to performance light measurement. Retry after the identification.");
    // Stands in for the user pressing stop while the run is going. The 40 frames count from 0, so
    // 39 is the last one; the test of stopRequest keeps the button from being pressed again once a
    // stop is asked for.
    p.port.onProcessEvents = [&] {
        if (f.ScrollBar1.position == 39 && f.state().stopRequest == 0) f.SpeedButton2Click();
    };
    f.SpeedButton4Click();
    // Taken away so that later event processing cannot press stop again.
    p.port.onProcessEvents = nullptr;
    ASSERT_EQ(f.state().measureMode, MeasureMode::Measured);
    // With the run done, the same button now asks for the identification: the measurement is
    // checked first.
    f.SpeedButton10Click();
    EXPECT_EQ(p.port.messages.back().text,
              "This function requires to performance Identification. Retry after the identification.");
    EXPECT_TRUE(f.Memo6.lines.empty());

    ui::TIdentifire& id = p.windows.identifire;
    // Sets the flag and the fields directly, without going through the identification window's own
    // buttons.
    id.identificationApplied = true;
    ReportFields& r = id.reportFields;
    r.eventDateYmd = "2024|3|5";
    r.eventDateText = "2024 Mar 5";
    r.asteroidLabel = "99942: Demotrix";
    r.catalogue = "TYC";
    r.starNumber = "1234-567-1";
    r.observerText = "Ann Lee";
    p.port.messages.clear();
    f.SpeedButton10Click();
    EXPECT_TRUE(p.port.messages.empty());
    ASSERT_EQ(f.Memo6.lines.size(), 5u);
    EXPECT_EQ(f.Memo6.lines[1], "Star: 0: 0: 0: 0: 1234-567-1: 0-0");
    EXPECT_TRUE(f.state().stepFlags.datDone);

    // The report window opens only with a pair of results.
    f.Button17Click();
    EXPECT_FALSE(p.windows.emailReport.visible);
    f.StringGrid3.cells = resultsList({"D1", "R1"});
    f.SpeedButton16Click();
    f.Edit12.text = "Fog & dew <late>";
    // A fixed date in place of the real one, so that the LastEdited line can be compared exactly.
    f.today = [] { return ui::CivilDate{2026, 12, 13}; };
    f.Button17Click();
    const ui::TEmailReport& w = p.windows.emailReport;
    ASSERT_TRUE(w.visible);
    EXPECT_TRUE(f.state().stepFlags.reportDone);
    ASSERT_GT(w.Memo1.lines.size(), 10u);
    EXPECT_EQ(w.Memo1.lines[w.Memo1.lines.size() - 3], "    <LastEdited>2026|12|13</LastEdited>");
    // The XML text must carry the typed &, < and > as entities, or the remark would break the
    // markup.
    EXPECT_NE(std::find(w.Memo1.lines.begin(), w.Memo1.lines.end(),
                        "        <Conditions> | |||Fog &amp; dew &lt;late&gt;</Conditions>"),
              w.Memo1.lines.end());
    EXPECT_EQ(w.Memo2.lines.back(), f.Memo6.lines.back()) << "the mail ends with the .dat values";
    p.windows.emailReport.Button1Click();
    // 59 characters of heading plus CR and LF make 61, so the line ending is checked too.
    EXPECT_EQ(p.port.clipboard.substr(0, 61),
              "**************  Asteroid occultation Report  **************\r\n");
    p.windows.emailReport.Button3Click();
    EXPECT_EQ(p.port.clipboard.substr(0, 24), "<AsteroidOccultations>\r\n");

    // CSV: both layouts into the Files tab's text, then saved as they stand.
    f.Button34Click();
    ASSERT_GT(f.Memo4.lines.size(), 35u);
    EXPECT_EQ(f.Memo4.lines[0], "40  40");
    EXPECT_EQ(f.Memo4.lines[20], "// Camera       // " + std::string("Simulated camera"));
    // This line exists only in the memo; finding it in the file shows that saving writes the text
    // as it stands and does not build it anew.
    f.Memo4.lines.push_back("edited by hand");
    p.port.fileAnswers = {videos / "curve.csv"};
    f.Button35Click();
    const std::string saved = test::readBytes(videos / "curve.csv");
    EXPECT_EQ(saved.substr(0, 8), "40  40\r\n");
    EXPECT_EQ(saved.substr(saved.size() - 16), "edited by hand\r\n");
    f.Button11Click();
    EXPECT_EQ(f.Memo4.lines[0], "Orvanta File Format (for Ver.0.9.99.5 later)");
    // Six heading lines and one line for each of the 40 frames; the exact count also shows that
    // the hand-added line is gone.
    EXPECT_EQ(f.Memo4.lines.size(), 6u + 40u);
}

} // namespace
} // namespace orv
