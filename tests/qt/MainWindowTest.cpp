/*
 * Runs the main window against small recordings made on the spot and checks widgets and
 * measurement state side by side. A Gui joins the forms, a scripted port and the Qt window; the
 * tests load a video through handleCommandLine inside act, click stars in the picture and start a
 * run. Stop is mostly pressed from the port's onProcessEvents hook, because the run stays inside
 * its own click handler until it ends. Answers to questions and file names are put into the port
 * before the click that asks for them. The last test takes the LED timing path on a simulated
 * recording.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QScrollArea>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include "photometry/SyntheticFrames.h"
#include "qt/MainWindow.h"
#include "qt/PictureWidgets.h"
#include "support/TestSupport.h"
#include "ui/OrvantaWindows.h"

namespace orv {
namespace {

using ui::TForm1;

// The real window on the offscreen platform, with scripted answers to its questions.
struct Gui {
    test::TempDir programFolder;
    ui::ScriptedUiPort port;
    ui::OrvantaWindows windows{port, programFolder.path()};
    // A reference into windows, not a copy, so it has to be declared after windows.
    TForm1& form = windows.form1;
    qt::MainWindow window{windows.form1, &windows.fileInfo, &windows.waitInfo};

    template <class W> W* find(const char* name) { return window.findChild<W*>(name); }
    void click(const char* button) { QTest::mouseClick(find<QPushButton>(button), Qt::LeftButton); }
    // The point of the shown frame where frame pixel (x, y) stands, at whatever size it is shown.
    QPoint onFrame(int x, int y) {
        // The half pixel aims at the middle of the frame pixel, which keeps rounding from landing
        // on its neighbour. With a frame 200 wide shown 400 wide, x = 81 gives 81.5 * 400 / 200 =
        // 163. A video must be loaded first, since the source size is the divisor.
        const QWidget* video = window.video();
        const FrameSource& source = form.state().source;
        return {int((x + 0.5) * video->width() / source.width), int((y + 0.5) * video->height() / source.height)};
    }
};

// A short recording with a target and a brighter base star.
std::filesystem::path writeField(const test::TempDir& dir, int frames = 60) {
    // All frames are rendered with the same arguments, so the stars stay at (80, 70) and (140, 50)
    // through the whole file. The tests rely on these places.
    std::vector<test::Samples> all;
    for (int n = 0; n < frames; ++n)
        all.push_back(test::renderFrame(200, 150, 8, 20, {{80, 70, 120, 2.3}, {140, 50, 180, 2.3}}));
    auto path = dir / "field.ser";
    test::writeSerFrames(path, 200, 150, 8, all);
    test::writeBytes(dir / "field.CameraSettings.txt", "[TestCam]\r\nSharpCapVersion=4.1.11757.0\r\n");
    return path;
}

TEST(MainWindowTest, StartsOnTheFirstStepWithNothingToMeasure) {
    Gui gui;
    gui.window.show();
    QApplication::processEvents();
    EXPECT_EQ(gui.window.windowTitle(), "Orvanta II  \"VESTRA\"  protomodel 2.0.0.4K7");
    QTabWidget* tabs = gui.window.tabs();
    // Compared character by character and in this order, including the blank that ends "LED Time
    // ".
    const QStringList expected = {
        "Preliminary", "LED Time ", "Measure / identfy", "Diffraction fit", "Report", "Files", "Tools"};
    ASSERT_EQ(tabs->count(), expected.size());
    for (int i = 0; i < expected.size(); ++i) EXPECT_EQ(tabs->tabText(i), expected[i]);
    EXPECT_EQ(tabs->currentIndex(), 0);
    EXPECT_FALSE(tabs->isTabEnabled(TForm1::DiffractionTab));
    EXPECT_FALSE(gui.find<QScrollBar>("ScrollBar1")->isEnabled());
    EXPECT_FALSE(gui.find<QPushButton>("SpeedButton6")->isEnabled());
    // These panels are grey at the start; the later tests look for cyan on some of them once a
    // step is done.
    for (int i = 16; i <= 22; ++i)
        EXPECT_EQ(gui.find<QWidget>(("Panel" + std::to_string(i)).c_str())
                      ->styleSheet()
                      .contains("rgb(240, 240, 240)"),
                  true)
            << "Panel" << i;
    EXPECT_TRUE(gui.port.messages.empty());
}

TEST(MainWindowTest, AVideoOnTheCommandLineIsOpenWhenTheWindowFirstShows) {
    test::TempDir dir;
    auto video = writeField(dir);
    Gui gui;
    // The video is handed over before the window is shown, so the first show has to bring up a
    // form that is already loaded.
    gui.window.act([&] { gui.form.handleCommandLine({video.string()}); });
    gui.window.show();
    QApplication::processEvents();
    EXPECT_TRUE(gui.form.state().videoLoaded);
    EXPECT_EQ(gui.form.Memo4.lines, std::vector<std::string>{video.string() + "]"});
    auto* frames = gui.find<QScrollBar>("ScrollBar1");
    EXPECT_TRUE(frames->isEnabled());
    // Frames count from 0, so a recording of 60 frames ends at 59.
    EXPECT_EQ(frames->maximum(), 59);
    // The whole frame in its pane, in proportion.
    auto* pane = gui.find<QScrollArea>("ScrollBox1");
    ASSERT_NE(pane, nullptr);
    EXPECT_LE(gui.window.video()->width(), pane->viewport()->width());
    EXPECT_LE(gui.window.video()->height(), pane->viewport()->height());
    // The sides are whole pixels, so the ratio can only come near 200 / 150 = 1.333; hence the
    // tolerance.
    EXPECT_NEAR(double(gui.window.video()->width()) / gui.window.video()->height(), 200.0 / 150.0, 0.02);
    EXPECT_FALSE(gui.form.Edit3.text.empty());
}

TEST(MainWindowTest, ClickAddRunStopAndErase) {
    test::TempDir dir;
    auto video = writeField(dir);
    Gui gui;
    gui.window.act([&] { gui.form.handleCommandLine({video.string()}); });
    gui.window.show();
    QApplication::processEvents();

    // Target by a left click, base star by the pop-up menu's "Add star".
    QTest::mouseClick(gui.window.video(), Qt::LeftButton, {}, gui.onFrame(81, 69));
    EXPECT_EQ(gui.form.state().object(1).x, 80);
    EXPECT_EQ(gui.form.state().object(1).y, 70);
    EXPECT_TRUE(gui.form.state().stepFlags.preliminaryDone);
    EXPECT_TRUE(gui.find<QWidget>("Panel16")->styleSheet().contains("rgb(0, 255, 255)"));
    // The right click supplies the place that "Add star" uses, so it has to come before the action
    // is triggered. It too is a pixel off, and the star is found at (140, 50).
    QTest::mouseClick(gui.window.video(), Qt::RightButton, {}, gui.onFrame(139, 51));
    QMenu* menu = gui.window.popupMenu();
    ASSERT_EQ(menu->actions().size(), 4);
    EXPECT_EQ(menu->actions()[0]->text(), "Add star");
    // Hidden before the action is triggered by hand, so that no pop-up is left open during the
    // run.
    menu->hide();
    menu->actions()[0]->trigger();
    EXPECT_TRUE(gui.form.state().isDefined(2));
    EXPECT_EQ(gui.form.state().object(2).x, 140);
    // The list counts from 0, so object 2 stands at index 1.
    EXPECT_EQ(gui.form.ComboBox1.itemIndex, 1);

    // Run from frame 0; Stop is pressed while the run lets events through at frame 40.
    gui.port.onProcessEvents = [&] {
        if (gui.form.ScrollBar1.position == 40) gui.click("SpeedButton2");
    };
    gui.click("SpeedButton4");
    // Cleared so that later event processing does not press Stop again while the position is still
    // 40.
    gui.port.onProcessEvents = nullptr;
    // A reference, so the checks after each erase see the current state without fetching it again.
    const MeasurementState& state = gui.form.state();
    EXPECT_EQ(state.measureMode, MeasureMode::Measured);
    EXPECT_EQ(state.runRange.runStart, 0);
    EXPECT_EQ(state.runRange.runEnd, 40);
    EXPECT_EQ(state.graphRange.firstFrame, 0);
    EXPECT_EQ(state.graphRange.lastFrame, 40);
    // The event frame starts out in the middle of the run: frames 0 to 40 give 20.
    EXPECT_EQ(state.runRange.eventFrame, 20);
    // Frame 30 lies inside the run, while 45 exists in the video but comes after the stop.
    EXPECT_EQ(state.frameRecord(30).measured, 1);
    EXPECT_EQ(state.frameRecord(45).measured, 0);
    // While results exist, moving through the frames and starting another run are locked, and
    // erasing is open. Erasing turns this round, as the end of the test checks.
    EXPECT_FALSE(gui.find<QScrollBar>("ScrollBar1")->isEnabled());
    EXPECT_FALSE(gui.find<QPushButton>("SpeedButton4")->isEnabled());
    EXPECT_TRUE(gui.find<QPushButton>("SpeedButton6")->isEnabled());
    EXPECT_TRUE(gui.find<QWidget>("Panel18")->styleSheet().contains("rgb(0, 255, 255)"));
    // Still no diffraction fit: nothing is identified yet.
    QTest::mouseClick(gui.window.tabs()->tabBar(), Qt::LeftButton, {},
                      gui.window.tabs()->tabBar()->tabRect(TForm1::DiffractionTab).center());
    EXPECT_FALSE(gui.window.tabs()->isTabEnabled(TForm1::DiffractionTab));

    // Erase: "No" keeps everything, "Yes" forgets the run.
    gui.port.answers = {ui::MessageAnswer::No};
    gui.click("SpeedButton6");
    EXPECT_EQ(gui.port.messages.back().text, "Do you wish to Erase data?");
    EXPECT_EQ(state.measureMode, MeasureMode::Measured);
    EXPECT_EQ(state.frameRecord(30).measured, 1);
    gui.port.answers = {ui::MessageAnswer::Yes};
    gui.click("SpeedButton6");
    EXPECT_EQ(state.measureMode, MeasureMode::Idle);
    EXPECT_EQ(state.frameRecord(30).measured, 0);
    EXPECT_EQ(state.runRange.runEnd, 0);
    EXPECT_TRUE(gui.find<QScrollBar>("ScrollBar1")->isEnabled());
    EXPECT_TRUE(gui.find<QPushButton>("SpeedButton4")->isEnabled());
}

// "Save measurement data" and "Load measurement data" on the Files tab, pressed in the window.
TEST(MainWindowTest, TheFilesTabSavesARunAndLoadsItIntoAnotherWindow) {
    test::TempDir dir;
    auto video = writeField(dir);
    Gui gui;
    gui.window.act([&] { gui.form.handleCommandLine({video.string()}); });
    gui.window.show();
    QApplication::processEvents();
    QTest::mouseClick(gui.window.video(), Qt::LeftButton, {}, gui.onFrame(81, 69));
    gui.port.onProcessEvents = [&] {
        // Stopping at 30 leaves the second half of the video unmeasured, which the file size and
        // the loaded run end are checked against below.
        if (gui.form.ScrollBar1.position == 30) gui.click("SpeedButton2");
    };
    gui.click("SpeedButton4");
    gui.port.onProcessEvents = nullptr;
    ASSERT_EQ(gui.form.state().measureMode, MeasureMode::Measured);

    ASSERT_NE(gui.find<QPushButton>("Button25"), nullptr);
    EXPECT_EQ(gui.find<QPushButton>("Button25")->text(), "Save measurement data  (ovx)");
    EXPECT_EQ(gui.find<QPushButton>("Button33")->text(), "Load measurement data  (.ovx)");
    // Refused with a message before any file name has been supplied, so the flag set below is what
    // lets the second attempt through.
    gui.click("Button25"); // no LED correction yet
    EXPECT_EQ(gui.port.messages.back().text, "This function required [LED Time correction[ and [light measurement] ");
    // The stamps stand for the LED step here.
    gui.form.state().stepFlags.ledPartial = true;
    gui.port.fileAnswers = {dir / "run.ovx"};
    gui.click("Button25");
    // 1672 bytes plus 2240 for each of the 60 frames of the video makes 136072. The frames after
    // the stop at 30 are therefore stored too.
    ASSERT_EQ(test::readBytes(dir / "run.ovx").size(), 1672u + 60 * 2240);
    ASSERT_NE(gui.find<QPushButton>("Button43"), nullptr);
    EXPECT_EQ(gui.find<QPushButton>("Button43")->text(), "Save light curve for other timing programs");
    gui.port.fileAnswers = {dir / "run.csv"};
    gui.click("Button43");
    EXPECT_NE(test::readBytes(dir / "run.csv").find("\r\nFrameNum,timeInfo,signal-target\r\n"), std::string::npos);

    // A second set of forms with its own folder and no video, so whatever it shows after loading
    // can only have come from the file.
    Gui other;
    other.window.show();
    other.port.fileAnswers = {dir / "run.ovx"};
    other.click("Button33");
    const MeasurementState& loaded = other.form.state();
    EXPECT_EQ(loaded.measureMode, MeasureMode::Measured);
    EXPECT_EQ(loaded.runRange.runEnd, 30);
    // Half of the run from 0 to 30, the same rule as after a fresh measurement.
    EXPECT_EQ(loaded.runRange.eventFrame, 15);
    // Compared without tolerance: the signal has to survive saving and loading unchanged.
    EXPECT_EQ(loaded.frameRecord(20).object(1).netSignal, gui.form.state().frameRecord(20).object(1).netSignal);
    EXPECT_EQ(other.window.tabs()->currentIndex(), TForm1::MeasureTab);
    EXPECT_FALSE(other.find<QScrollBar>("ScrollBar1")->isEnabled());
}

TEST(MainWindowTest, AddingAStarWhileResultsExistIsRefused) {
    test::TempDir dir;
    auto video = writeField(dir, 10);
    Gui gui;
    gui.window.act([&] { gui.form.handleCommandLine({video.string()}); });
    QTest::mouseClick(gui.window.video(), Qt::LeftButton, {}, gui.onFrame(80, 70));
    gui.click("SpeedButton4");
    // Here Stop is clicked after the click on SpeedButton4 has returned, not from the hook, and
    // the state must still end up as Measured.
    gui.click("SpeedButton2");
    ASSERT_EQ(gui.form.state().measureMode, MeasureMode::Measured);
    // Triggered without a right click before it; the existing measurement is enough for the
    // refusal. Object 2 stays undefined, so the results still match the objects they were measured
    // with.
    gui.window.popupMenu()->actions()[0]->trigger();
    EXPECT_EQ(gui.port.messages.back().text, "It is not applied when there is a measurement result. It "
                                             "requires to erase graph data with trush box "
                                             "button.");
    EXPECT_FALSE(gui.form.state().isDefined(2));
}

} // namespace
} // namespace orv

#include <QLineEdit>
#include <QSpinBox>

#include "simulation/RecordingSimulator.h"

namespace orv {
namespace {

TEST(MainWindowLedTest, ReadClickAFlashWidenFitAndApplyInTheWindow) {
    test::TempDir dir;
    // The LED is left as the default recording has it, and one star is enough because the test is
    // about timing only.
    RecordingSpec spec = defaultRecordingSpec();
    spec.width = 160;
    spec.height = 120;
    spec.frameCount = 300;
    spec.stars = {{60.3, 52.2, 120, 2.2}};
    ASSERT_TRUE(writeSimulatedRecording(dir / "led.ser", spec));
    Gui gui;
    gui.window.act([&] { gui.form.handleCommandLine({(dir / "led.ser").string()}); });
    gui.window.show();
    QApplication::processEvents();
    QTest::mouseClick(gui.window.video(), Qt::LeftButton, {}, gui.onFrame(60, 52)); // the LED area follows the row

    gui.window.tabs()->setCurrentIndex(TForm1::LEDTab);
    gui.click("Button1");
    MeasurementState& s = gui.form.state();
    ASSERT_EQ(s.timeState, TimeState::LedRead);
    EXPECT_TRUE(gui.find<QPushButton>("Button6")->isEnabled());

    // Looks for the first frame from 120 to 199 that the reading marked as a flash. The loop ends
    // as soon as flash is no longer -1, and the assertion below catches the case that none was
    // found.
    int flash = -1;
    for (int i = 120; i < 200 && flash < 0; ++i)
        if (s.frameRecord(i).ledFlash) flash = i;
    ASSERT_GE(flash, 0);
    // The click goes to the very point where the graph drew that frame, so the form has to turn
    // the position back into the same frame number.
    QTest::mouseClick(gui.find<QWidget>("Image4"), Qt::LeftButton, {},
                      QPoint(s.frameRecord(flash).graphX, s.frameRecord(flash).graphY));
    EXPECT_EQ(s.runRange.eventFrame, flash);
    auto* before = gui.find<QSpinBox>("UpDown6");
    auto* after = gui.find<QSpinBox>("UpDown7");
    ASSERT_TRUE(before->isEnabled());
    // One box goes to its lowest value and the other to its highest, which opens the range around
    // the chosen flash as far as the boxes allow before the fit is made.
    before->setValue(before->minimum());
    after->setValue(after->maximum());
    gui.click("Button6");
    ASSERT_EQ(gui.form.correctionLines().count(), 1);

    // Applying asks for confirmation, so the Ok has to be in place first. Accepting changes the
    // time state, colours the time box and moves on to the measuring tab.
    gui.port.answers = {ui::MessageAnswer::Ok};
    gui.click("Button7");
    EXPECT_EQ(s.timeState, TimeState::Corrected);
    EXPECT_TRUE(gui.find<QLineEdit>("Edit3")->styleSheet().contains("rgb(170, 255, 255)"));
    EXPECT_EQ(gui.window.tabs()->currentIndex(), TForm1::MeasureTab);
}

} // namespace
} // namespace orv
