#include <gtest/gtest.h>

#include <QApplication>
#include <QTabWidget>

#include "qt/MainWindow.h"
#include "support/TestSupport.h"
#include "ui/MainForm.h"
#include "ui/UiPort.h"

namespace orv {
namespace {

TEST(MainWindowTest, ShowsTheSevenStepsAndFollowsTheForm) {
    test::TempDir programFolder;
    ui::ScriptedUiPort port;
    ui::TForm1 form(port, programFolder.path());
    qt::MainWindow window(form);
    window.show();
    QApplication::processEvents();

    EXPECT_EQ(window.windowTitle(), "Orvanta II  \"VESTRA\"  protomodel 2.0.0.4K7");
    const QStringList expected = {
        "Preliminary", "LED Time ", "Measure / identfy", "Diffraction fit", "Report", "Files", "Tools"};
    ASSERT_EQ(window.tabs()->count(), expected.size());
    for (int i = 0; i < expected.size(); ++i) EXPECT_EQ(window.tabs()->tabText(i), expected[i]);
    EXPECT_EQ(window.tabs()->currentIndex(), 0);

    // A click on a tab reaches the form; a change made by the form reaches the widget.
    window.tabs()->setCurrentIndex(5);
    EXPECT_EQ(form.PageControl1.activePageIndex, 5);
    form.PageControl1.pages[ui::TForm1::DiffractionTab].enabled = false;
    form.PageControl1.activePageIndex = 2;
    window.syncFromForm();
    EXPECT_EQ(window.tabs()->currentIndex(), 2);
    EXPECT_FALSE(window.tabs()->isTabEnabled(ui::TForm1::DiffractionTab));
}

} // namespace
} // namespace orv
