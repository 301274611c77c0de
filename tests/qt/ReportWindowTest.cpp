/*
 * Takes one simulated occultation from the recording to finished report files through the main and
 * report windows. The measurement and identification are set up by calling form handlers and
 * filling fields inside window.act; from there on mostly real buttons are clicked. The steps build
 * on each other: run, light curve, fits for both events, report, then the exports. Each save takes
 * its file name from the scripted port, so the name is set just before the click.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include "qt/EmailReportWindow.h"
#include "qt/MainWindow.h"
#include "support/GraphClicks.h"
#include "support/TestSupport.h"
#include "simulation/RecordingSimulator.h"
#include "ui/OrvantaWindows.h"

namespace orv {
namespace {

using ui::TForm1;

// An occultation timed in the window, then the report tab used end to end: make the report, open
// the report window, copy the mail, save the XML, the .dat and both CSV layouts.
TEST(ReportWindowTest, TheReportTabWorksEndToEndAfterAFit) {
    // The program's own folder is kept apart from the one that holds the recording and the saved
    // files.
    test::TempDir programFolder, dir;
    RecordingSpec spec = defaultRecordingSpec();
    spec.width = 160;
    spec.height = 120;
    spec.frameCount = 300;
    spec.frameRate = 25;
    // With the LED off, the times can only come from the frame stamps.
    spec.led.enabled = false;
    spec.stars = {{60.3, 50.2, 150, 2.2}};
    ASSERT_TRUE(writeSimulatedRecording(dir / "occ.ser", spec, {true, {}}));
    // Made from the same spec as the file, so its disappearance and reappearance times are the
    // true ones for the recorded frames.
    auto plan = planRecording(spec);
    ASSERT_TRUE(plan);

    ui::ScriptedUiPort port;
    ui::OrvantaWindows windows(port, programFolder.path());
    TForm1& f = windows.form1;
    qt::MainWindow window(f, &windows.fileInfo, &windows.waitInfo);
    qt::EmailReportWindow reportWindow(windows.emailReport, &window);
    window.followWith([&reportWindow] { reportWindow.follow(); });
    // The assertion leaves only this lambda, so a missing button is reported by name and the test
    // carries on with its next step.
    const auto click = [&](QWidget* parent, const char* name) {
        auto* b = parent->findChild<QPushButton*>(name);
        ASSERT_NE(b, nullptr) << name;
        QTest::mouseClick(b, Qt::LeftButton);
    };
    window.act([&] { f.handleCommandLine({(dir / "occ.ser").string()}); });
    window.show();

    // Measured, timed from the stamps, identified, the .dat curve made, D and R fitted and listed.
    window.act([&] {
        f.Image1MouseDown(TForm1::MouseButton::Left, 60, 50);
        f.Button1Click();
        port.onProcessEvents = [&] {
            // 299 is the last of the 300 frames. The check on stopRequest keeps the hook from
            // pressing Stop again if events are let through more than once at that frame.
            if (f.ScrollBar1.position == 299 && f.state().stopRequest == 0) f.SpeedButton2Click();
        };
        f.SpeedButton4Click();
        port.onProcessEvents = nullptr;
        // The identification is filled in directly instead of through its window; the fit and the
        // report need these values and flags.
        ui::TIdentifire& id = windows.identifire;
        id.identificationApplied = true;
        id.selectedEvent.distance = 3e8;
        id.selectedEvent.shadowVelocity = 8000;
        f.state().stepFlags.identifyDone = true;
        id.reportFields.eventDateYmd = "2024|3|5";
        id.reportFields.asteroidLabel = "99942: Demotrix";
        id.reportFields.observerText = "Ann Lee";
    });
    ASSERT_EQ(f.state().measureMode, MeasureMode::Measured);
    click(&window, "SpeedButton10");
    ASSERT_EQ(f.Memo6.lines.size(), 5u);
    for (TickTime truth : {plan->disappearance, plan->reappearance}) {
        // Finds the last frame whose exposure began no later than the true event; the pointer
        // difference is its index. At 25 frames per second, starts at 0, 40 and 80 ms and an event
        // at 50 ms would give frame 1.
        int e = 0;
        for (const SimulatedFrame& frame : plan->frames)
            if (frame.exposureStart <= truth) e = int(&frame - plan->frames.data());
        window.act([&] {
            // The graph click picks the event frame, so it has to come before the fit, and the fit
            // before the button that lists its result.
            test::clickGraphFrame(f, e);
            f.Button18Click();
            f.Button20Click();
        });
    }
    // Row 0 is not an event row. The disappearance was handled first, so D1 comes before R1.
    ASSERT_EQ(f.StringGrid3.cells.size(), 3u);
    EXPECT_EQ(f.StringGrid3.cells[1][0], "D1");
    EXPECT_EQ(f.StringGrid3.cells[2][0], "R1");

    // "Next, go to Diffraction fit" opens the tab the report is made from.
    click(&window, "Button23");
    ASSERT_EQ(window.tabs()->currentIndex(), TForm1::DiffractionTab);
    QApplication::processEvents();
    ASSERT_TRUE(window.findChild<QPushButton*>("SpeedButton16")->isVisible());
    click(&window, "SpeedButton16");
    // Making the report should raise no message, so each one collected since the start counts as a
    // failure and its text is printed.
    for (const auto& m : port.messages) ADD_FAILURE() << m.text;
    EXPECT_EQ(window.tabs()->currentIndex(), TForm1::ReportTab);
    EXPECT_EQ(f.StringGrid5.cells.size(), 3u);
    click(&window, "Button17");
    QApplication::processEvents();
    ASSERT_TRUE(reportWindow.isVisible());
    click(&reportWindow, "Button1");
    // Searching backwards from position 0 can match only at the very start, so a result of 0 means
    // that the text begins with this line. The file checks at the end work the same way.
    EXPECT_EQ(port.clipboard.rfind("**************  Asteroid occultation Report  **************\r\n", 0), 0u);
    port.fileAnswers = {dir / "report.xml"};
    click(&reportWindow, "Button4");
    port.fileAnswers = {dir / "curve.dat"};
    click(&reportWindow, "Button5");
    click(&reportWindow, "Button2");
    EXPECT_FALSE(reportWindow.isVisible());
    click(&window, "Button34");
    port.fileAnswers = {dir / "curve.csv"};
    click(&window, "Button35");
    // Switches the layout between two saves with the same button, which is why the two CSV files
    // begin differently below.
    click(&window, "Button11");
    port.fileAnswers = {dir / "curve-old.csv"};
    click(&window, "Button35");

    EXPECT_EQ(test::readBytes(dir / "report.xml").rfind("<AsteroidOccultations>\r\n", 0), 0u);
    EXPECT_EQ(test::readBytes(dir / "curve.dat").rfind("Date: ", 0), 0u);
    EXPECT_EQ(test::readBytes(dir / "curve.csv").rfind("300  300\r\n", 0), 0u);
    EXPECT_EQ(test::readBytes(dir / "curve-old.csv").rfind("Orvanta File Format", 0), 0u);
    EXPECT_TRUE(f.state().stepFlags.reportDone);
}

} // namespace
} // namespace orv
