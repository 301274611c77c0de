/*
 * Checks the spectral chart in three places: as windows opened from the main window, through the
 * camera list on the tools tab, and as a picture file. The window tests start from a Gui that
 * first writes a made-up sensitivity table into the program folder, so the forms find it when they
 * are built. The curves used are flat, so a few single pixels are enough to tell whether a curve
 * was drawn at the right height and in the right colour.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "eventfit/SpectralSensitivity.h"
#include "qt/MainWindow.h"
#include "qt/PictureWidgets.h"
#include "qt/SpectralPropertiesWindow.h"
#include "qtgui/PngExport.h"
#include "support/TestSupport.h"
#include "ui/OrvantaWindows.h"

namespace orv {
namespace {

// Builds a table with ten camera columns and one row per wavelength step. The rows differ only in
// their wavelength, so each camera has the same value over the whole range.
std::string sensitivityFile() {
    std::string text = "nm,IMX290,IMX174,C,D,E,F,G,H,I,J\r\n";
    for (int k = 0; k < spectralSteps; ++k) {
        text += std::to_string(wavelengthAtStep(k));
        text += ",80,70,60,50,40,50,30,20,10,5\r\n";
    }
    return text;
}

struct Gui {
    test::TempDir programFolder;
    ui::ScriptedUiPort port;
    // Held by pointer so that they can be built in the constructor body, after the table has been
    // written. The window refers to the forms and is declared after them, so it is destroyed
    // first.
    std::unique_ptr<ui::OrvantaWindows> windows;
    std::unique_ptr<qt::MainWindow> window;

    Gui() {
        test::writeBytes(programFolder / sensitivityFileName, sensitivityFile());
        windows = std::make_unique<ui::OrvantaWindows>(port, programFolder.path());
        window = std::make_unique<qt::MainWindow>(windows->form1, &windows->fileInfo, &windows->waitInfo);
    }
    template <class W> W* find(const char* name) { return window->findChild<W*>(name); }
};

TEST(SpectralPropertiesWindowTest, EachChartClickShowsAFurtherWindowWithTheChart) {
    Gui gui;
    gui.window->show();
    auto* button = gui.find<QPushButton>("Button10");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), "Spectral chart");
    EXPECT_TRUE(gui.window->spectralWindows().empty());

    QTest::mouseClick(button, Qt::LeftButton);
    // The second click must open another window, not bring the first one forward.
    QTest::mouseClick(button, Qt::LeftButton);
    QApplication::processEvents();
    ASSERT_EQ(gui.window->spectralWindows().size(), 2u);
    for (qt::SpectralPropertiesWindow* w : gui.window->spectralWindows()) {
        EXPECT_TRUE(w->isVisible());
        EXPECT_EQ(w->windowTitle(), "SpectralProperties");
        EXPECT_EQ(w->picture()->size(), QSize(393, 457));
        EXPECT_NE(w->findChild<QPushButton*>("Button1"), nullptr);
        EXPECT_EQ(w->findChild<QPushButton*>("Button2")->text(), "Clear");
    }

    // The picture shows the drawing: white ground and the camera curve in blue at 50 %.
    const QImage shot = gui.window->spectralWindows()[0]->picture()->grab().toImage();
    EXPECT_EQ(shot.pixelColor(5, 5), QColor(255, 255, 255));
    EXPECT_EQ(shot.pixelColor(200, 200), QColor(0, 0, 255));

    // Closing one leaves the other open; a further click opens a third.
    gui.window->spectralWindows()[0]->close();
    QApplication::processEvents();
    EXPECT_FALSE(gui.windows->form1.spectralCharts()[0]->visible);
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_EQ(gui.window->spectralWindows().size(), 3u);
    EXPECT_FALSE(gui.window->spectralWindows()[0]->isVisible());
    EXPECT_TRUE(gui.window->spectralWindows()[1]->isVisible());
    EXPECT_TRUE(gui.window->spectralWindows()[2]->isVisible());
    gui.window->close();
}

TEST(SpectralPropertiesWindowTest, ToolsTabShowsTheCameraListAndTheFile) {
    Gui gui;
    auto* camera = gui.find<QComboBox>("ComboBox4");
    ASSERT_NE(camera, nullptr);
    // "Undefined" and the ten cameras of the table make 11. That first entry shifts the rest by
    // one, so IMX174, the second camera, is at index 2.
    ASSERT_EQ(camera->count(), 11);
    EXPECT_EQ(camera->itemText(0), "Undefined");
    EXPECT_EQ(camera->itemText(2), "IMX174");
    camera->setCurrentIndex(2);
    // Setting the index from code does not emit activated, which Qt keeps for a choice made by the
    // user, so the signal is sent by hand.
    emit camera->activated(2); // as a person's choice
    EXPECT_EQ(gui.windows->form1.ComboBox4.itemIndex, 2);
    EXPECT_EQ(gui.windows->form1.spectral().modelCameraRow, 0);
    auto* memo = gui.find<QPlainTextEdit>("Memo2");
    ASSERT_NE(memo, nullptr);
    EXPECT_EQ(memo->blockCount(), 82);
}

TEST(SpectralChartPngTest, ChartIsWrittenAsAPictureOfItsWindowSize) {
    test::TempDir dir;
    // Three constant curves with the product 1 x 0.5 x 0.8 = 0.4. Picture rows count downwards, so
    // the product is expected at row 230, lower than the 50 % curve at row 200 in the window test.
    SpectralChartData data;
    data.star.fill(1.0);
    data.camera.fill(0.5);
    data.air.fill(0.8);
    ASSERT_TRUE(qt::writeSpectralChartPng(dir / "chart.png", data).ok());
    const QImage image(QString::fromStdString((dir / "chart.png").string()));
    ASSERT_EQ(image.size(), QSize(393, 457));
    EXPECT_EQ(image.pixelColor(5, 5), QColor(255, 255, 255));
    EXPECT_EQ(image.pixelColor(200, 230), QColor(255, 0, 0)) << "the product 1 x 0.5 x 0.8";
    // The folder does not exist and is not created; the failure comes back in the result.
    EXPECT_FALSE(qt::writeSpectralChartPng(dir / "missing" / "chart.png", data).ok());
}

} // namespace
} // namespace orv
