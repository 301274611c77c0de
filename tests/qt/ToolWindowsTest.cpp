/*
 * Opens the 3D and absorption windows from the main window on a short recording with two stars.
 * The 3D window is built by the test and kept up to date through followWith, while the absorption
 * window is created by the main window and has to be looked up. The 3D part needs only a chosen
 * star; the absorption part needs a finished run with a second star, so it comes last.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include "qt/AbsorptionWindow.h"
#include "qt/MainWindow.h"
#include "qt/ThreeDWindow.h"
#include "support/TestSupport.h"
#include "simulation/RecordingSimulator.h"
#include "ui/OrvantaWindows.h"

namespace orv {
namespace {

using ui::TForm1;

// "3D" shows the relief of the current star; "Correction for thin cloud absorption" opens an
// "Absorption" window whose Apply corrects the run.
TEST(ToolWindowsTest, TheThreeDAndAbsorptionWindowsOpenFromTheMainWindow) {
    test::TempDir programFolder, dir;
    RecordingSpec spec = defaultRecordingSpec();
    spec.width = 64;
    spec.height = 48;
    spec.frameCount = 30;
    spec.led.enabled = false;
    spec.stars = {{16, 24, 150, 1.5}, {40, 30, 200, 1.5}};
    ASSERT_TRUE(writeSimulatedRecording(dir / "occ.ser", spec, {true, {}}));
    ui::ScriptedUiPort port;
    ui::OrvantaWindows windows(port, programFolder.path());
    TForm1& f = windows.form1;
    qt::MainWindow window(f, &windows.fileInfo, &windows.waitInfo);
    qt::ThreeDWindow threeD(windows.threeD, &window);
    window.followWith([&threeD] { threeD.follow(); });
    window.act([&] { f.handleCommandLine({(dir / "occ.ser").string()}); });
    window.show();
    QApplication::processEvents();
    const auto click = [](QWidget* parent, const char* name) {
        auto* b = parent->findChild<QPushButton*>(name);
        ASSERT_NE(b, nullptr) << name;
        QTest::mouseClick(b, Qt::LeftButton);
    };

    // The star has to be chosen before the button is clicked, because the relief is drawn around
    // it.
    window.act([&] { f.Image1MouseDown(TForm1::MouseButton::Left, 16, 24); });
    click(&window, "SpeedButton7");
    EXPECT_TRUE(threeD.isVisible());
    EXPECT_GT(windows.threeD.Image1.canvas.ops().size(), 100u) << "the relief is drawn";
    click(&threeD, "Button1");
    EXPECT_FALSE(windows.threeD.threeDLive);

    window.act([&] {
        // The right click sets the place, and the next call adds the star at (40, 30) there. Both
        // must happen before the run, since stars are refused once results exist.
        f.Image1MouseDown(TForm1::MouseButton::Right, 40, 30);
        f.AddStar1Click();
        port.onProcessEvents = [&] {
            // 29 is the last of the 30 frames, and the check on stopRequest keeps Stop from being
            // pressed twice there.
            if (f.ScrollBar1.position == 29 && f.state().stopRequest == 0) f.SpeedButton2Click();
        };
        f.SpeedButton4Click();
        port.onProcessEvents = nullptr;
        f.goToTab(TForm1::MeasureTab);
    });
    QApplication::processEvents();
    click(&window, "Button3");
    ASSERT_EQ(f.absorptionWindows().size(), 1u);
    // Found by type because the window did not exist before the click and the test holds no object
    // for it.
    auto* absorption = window.findChild<qt::AbsorptionWindow*>();
    ASSERT_NE(absorption, nullptr);
    EXPECT_TRUE(absorption->isVisible());
    EXPECT_EQ(absorption->findChild<QSpinBox*>("UpDown1")->singleStep(), 2);
    // Emptied first, so that the two lines counted below come from applying the correction alone.
    f.Memo5.lines.clear();
    click(absorption, "Button1");
    EXPECT_EQ(f.Memo5.lines.size(), 2u);
    EXPECT_TRUE(f.state().cloudCorrected);
}

} // namespace
} // namespace orv
