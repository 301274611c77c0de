/*
 * Opens the Qt windows, lets their layouts settle and compares the resulting geometry with the
 * text they show and the room the screen offers. Most of the work happens before a check:
 * `Reduction` drives the form through a whole measurement, so that fields, labels and lists hold
 * long, real values instead of being empty. The helpers then walk the visible widgets and report
 * what is too narrow or off the screen. Sizes count only after a window is shown and pending
 * events are processed, which is why `processEvents` stands before the measurements. The last test
 * runs the program twice on one folder to see the layout return.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QScrollBar>
#include <QScrollArea>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>
#include <QTabWidget>

#include <filesystem>
#include <memory>

#include "qt/AbsorptionWindow.h"
#include "qt/EmailReportWindow.h"
#include "qt/FileInfoWindow.h"
#include "qt/IdentifireWindow.h"
#include "qt/KaiWindow.h"
#include "qt/MainWindow.h"
#include "qt/SpectralPropertiesWindow.h"
#include "qt/ThreeDWindow.h"
#include "qt/WaitInfoWindow.h"
#include "simulation/RecordingSimulator.h"
#include "support/GraphClicks.h"
#include "support/TestSupport.h"
#include "ui/Absorption.h"
#include "ui/OrvantaWindows.h"

namespace orv {
namespace {

using ui::TForm1;

// This is the primary screen without the space that the desktop keeps for task bars and panels, so
// the limit depends on the machine the tests run on.
QRect available() {
    return QGuiApplication::primaryScreen()->availableGeometry();
}

QString describe(const QWidget* w, const QString& text) {
    return QString("%1 %2 \"%3\"").arg(w->metaObject()->className(), w->objectName(), text);
}

// Mnemonic marks are left out of the width, as the style leaves them out when it draws: "&Open" is
// measured as "Open". A text with line breaks gives the width of its widest line.
int textWidth(const QWidget* w, const QString& text) {
    return w->fontMetrics().size(Qt::TextShowMnemonic, text).width();
}

// Every shown button, label, tick box, filled box and list entry of `window` that is narrower than
// its text, measured in the rectangle its style draws the text in.
QStringList cutShort(QWidget* window) {
    // Hidden widgets are skipped, and those on a tab page that is not in front count as hidden. A
    // caller has to bring each page to the front and call again to cover it. `window` itself is
    // not among its own children.
    QStringList cut;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (!w->isVisible()) continue;
        const QStyle* style = w->style();
        if (auto* b = qobject_cast<QPushButton*>(w)) {
            QStyleOptionButton o;
            o.initFrom(b);
            o.text = b->text();
            if (style->subElementRect(QStyle::SE_PushButtonContents, &o, b).width() < textWidth(b, b->text()))
                cut << describe(b, b->text());
        } else if (auto* c = qobject_cast<QCheckBox*>(w)) {
            // The contents rectangle of a tick box or radio button leaves out the indicator and
            // the gap beside it, so comparing with the full widget width would let a cut text
            // pass.
            QStyleOptionButton o;
            o.initFrom(c);
            o.text = c->text();
            if (style->subElementRect(QStyle::SE_CheckBoxContents, &o, c).width() < textWidth(c, c->text()))
                cut << describe(c, c->text());
        } else if (auto* r = qobject_cast<QRadioButton*>(w)) {
            QStyleOptionButton o;
            o.initFrom(r);
            o.text = r->text();
            if (style->subElementRect(QStyle::SE_RadioButtonContents, &o, r).width() < textWidth(r, r->text()))
                cut << describe(r, r->text());
        } else if (auto* l = qobject_cast<QLabel*>(w)) {
            if (l->text().isEmpty()) continue;
            // A wrapping label runs out of height, not width: it fits if it is at least as tall as
            // its text needs at the present width. One without wrapping is judged by its width
            // alone.
            const bool fits = l->wordWrap() ? l->height() >= l->heightForWidth(l->width())
                                            : l->contentsRect().width() >= textWidth(l, l->text());
            if (!fits) cut << describe(l, l->text());
        } else if (auto* e = qobject_cast<QLineEdit*>(w)) {
            // Spin boxes show their value in a box of this kind too.
            if (e->text().isEmpty()) continue;
            // The box is measured from the inside: the style takes off the frame, then the text
            // margins and two pixels on each side go. With a contents width of 96 and no margins,
            // 92 pixels are left for the text. An "&" is shown as typed here, so the plain advance
            // is used instead of `textWidth`.
            QStyleOptionFrame o;
            o.initFrom(e);
            o.rect = e->rect();
            o.lineWidth = e->hasFrame() ? style->pixelMetric(QStyle::PM_DefaultFrameWidth, &o, e) : 0;
            const QMargins m = e->textMargins();
            const int room = style->subElementRect(QStyle::SE_LineEditContents, &o, e).width() - m.left() -
                             m.right() - 2 * 2;
            if (room < e->fontMetrics().horizontalAdvance(e->text())) cut << describe(e, e->text());
        } else if (auto* c = qobject_cast<QComboBox*>(w)) {
            if (c->currentText().isEmpty()) continue;
            QStyleOptionComboBox o;
            o.initFrom(c);
            o.editable = c->isEditable();
            o.frame = c->hasFrame();
            o.currentText = c->currentText();
            // The edit field is what remains of the box beside the arrow. Only the current choice
            // is measured, so a longer entry further down the list is not reported.
            const QRect field = style->subControlRect(QStyle::CC_ComboBox, &o, QStyle::SC_ComboBoxEditField, c);
            if (field.width() - 2 < c->fontMetrics().horizontalAdvance(c->currentText()))
                cut << describe(c, c->currentText()) + QString(" (%1 wide)").arg(field.width() - 2);
        } else if (auto* list = qobject_cast<QListWidget*>(w)) {
            // The size hint covers the whole entry as its delegate lays it out, and the viewport
            // already excludes the frame and a visible vertical scroll bar.
            for (int i = 0; i < list->count(); ++i)
                if (list->sizeHintForIndex(list->model()->index(i, 0)).width() > list->viewport()->width())
                    cut << describe(list, list->item(i)->text());
        }
    }
    return cut;
}

// The frame geometry includes the title bar and borders, which the window system adds once the
// window is shown; call this after `show()`.
void expectFits(QWidget* window) {
    const QRect frame = window->frameGeometry();
    EXPECT_TRUE(available().contains(frame))
        << window->metaObject()->className() << " " << window->windowTitle().toStdString() << ": frame ("
        << frame.x() << ", " << frame.y() << ") " << frame.width() << " x " << frame.height() << " on ("
        << available().x() << ", " << available().y() << ") " << available().width() << " x "
        << available().height();
}

// One failure is added for each text, so a single run names them all.
void expectNothingCut(QWidget* window, const char* where) {
    for (const QString& c : cutShort(window)) ADD_FAILURE() << where << ": " << c.toStdString();
}

// A measured and fitted occultation with its event identified: every box filled with what a real
// reduction puts there.
struct Reduction {
    // The order of these members matters. Each is built from the ones above it, and destruction
    // runs backwards: the Qt windows go before the forms they refer to, and the folders go last.
    test::TempDir programFolder, dir;
    ui::ScriptedUiPort port;
    ui::OrvantaWindows windows{port, programFolder.path()};
    TForm1& f = windows.form1;
    qt::MainWindow window{windows.form1, &windows.fileInfo, &windows.waitInfo};
    qt::IdentifireWindow identify{windows.identifire, [this] { window.syncFromForm(); }, &window};

    Reduction() {
        // This is set before the first step, and nothing here calls `show()` on `identify`; the
        // first test checks that it has become visible all the same.
        window.followWith([this] { identify.follow(); });
        RecordingSpec spec = defaultRecordingSpec();
        spec.width = 160;
        spec.height = 120;
        spec.frameCount = 200;
        spec.frameRate = 25;
        spec.led.enabled = false;
        spec.stars = {{60.3, 50.2, 150, 2.2}, {120.4, 80.6, 220, 2.2}};
        // A constructor cannot use the ASSERT macros, which return from the function, so a failed
        // step here is reported and the rest still runs.
        EXPECT_TRUE(writeSimulatedRecording(dir / "occ.ser", spec));
        window.act([&] { f.handleCommandLine({(dir / "occ.ser").string()}); });
        window.show();
        window.act([&] {
            f.Image1MouseDown(TForm1::MouseButton::Left, 60, 50);
            f.Image1MouseDown(TForm1::MouseButton::Right, 120, 80);
            f.AddStar1Click();
            f.Button1Click();
            // The measurement calls this while it runs. At position 199, the last of the 200
            // frames counted from 0, it presses the stop button, and the test on `stopRequest`
            // keeps it from pressing again. It is cleared afterwards so that later steps do not
            // trigger it.
            port.onProcessEvents = [&] {
                if (f.ScrollBar1.position == 199 && f.state().stopRequest == 0) f.SpeedButton2Click();
            };
            f.SpeedButton4Click();
            port.onProcessEvents = nullptr;
        });
        EXPECT_EQ(f.state().measureMode, MeasureMode::Measured);
        window.act([&] { f.SpeedButton11Click(); });
        // The answer must be in place before the click that asks for a file.
        port.fileAnswers = {std::filesystem::path(ORV_SHARE_DIR) / "demo.prediction.xml"};
        identify.act([&] {
            windows.identifire.Button1Click();
            windows.identifire.Edit28.text = "Ann";
            windows.identifire.Edit30.text = "Lee";
            windows.identifire.Edit28Change();
        });
        window.act([&] {
            f.goToTab(TForm1::DiffractionTab);
            test::clickGraphFrame(f, 100);
            f.Button18Click();
            f.CheckBox8.checked = true;
            f.CheckBox8Click();
        });
        // Pending layout and paint work is finished here, so a test can measure as soon as the
        // constructor returns.
        QApplication::processEvents();
    }
};

TEST(WindowFitTest, TheMainAndIdentificationWindowsFitALaptopScreenWithNothingCutShort) {
    Reduction r;
    // These checks guard the ones below: with empty fields and lists nothing could be cut short,
    // and the test would pass without proving much.
    ASSERT_TRUE(r.f.fitOutcome().fitted);
    ASSERT_FALSE(r.windows.identifire.ListBox1.items.empty());
    ASSERT_TRUE(r.identify.isVisible());
    EXPECT_FALSE(r.windows.identifire.Edit17.text.empty()); // the distance, a long value

    expectFits(&r.window);
    // Each step's page in turn, as the user would open it: nothing cut short, no page wider than
    // its pane (it may scroll down, never across), on this screen and on a 1280 x 720 one; the
    // whole frame in its pane.
    QTabWidget* tabs = r.window.tabs();
    const int shown = tabs->currentIndex();
    const QSize laptop = r.window.size();
    for (const QSize size : {laptop, QSize(1280, 720)}) {
        r.window.resize(size);
        QApplication::processEvents();
        // A window does not shrink below its minimum size, so after the resize to 1280 this fails
        // if the contents demand more width.
        EXPECT_LE(r.window.width(), size.width());
        for (int i = 0; i < tabs->count(); ++i) {
            {
                // The page still turns, because the tab bar inside the tab widget is not blocked.
                // Only the signals of the tab widget itself are held back, so listeners do not
                // take this for a user's change of step.
                const QSignalBlocker quiet(tabs);
                tabs->setCurrentIndex(i);
            }
            QApplication::processEvents();
            const std::string page = tabs->tabText(i).toStdString();
            if (size == laptop) expectNothingCut(&r.window, page.c_str());
            auto* scroll = qobject_cast<QScrollArea*>(tabs->widget(i));
            ASSERT_NE(scroll, nullptr);
            // The contents are compared with the viewport, not the pane, because a vertical scroll
            // bar takes its width from the same space.
            EXPECT_LE(scroll->widget()->minimumSizeHint().width(), scroll->viewport()->width())
                << page << " at " << size.width() << " x " << size.height();
            EXPECT_FALSE(scroll->horizontalScrollBar()->isVisible()) << page;
        }
        auto* pane = r.window.findChild<QScrollArea*>("ScrollBox1");
        auto* image = r.window.findChild<QWidget*>("Image1");
        ASSERT_NE(pane, nullptr);
        ASSERT_NE(image, nullptr);
        EXPECT_LE(image->width(), pane->viewport()->width());
        EXPECT_LE(image->height(), pane->viewport()->height());
        // The image keeps the 4:3 shape of the recording within 0.02: 400 x 296 gives 1.351 and
        // passes, 400 x 295 gives 1.356 and does not.
        EXPECT_NEAR(double(image->width()) / image->height(), 160.0 / 120.0, 0.02);
    }
    r.window.resize(laptop);
    {
        const QSignalBlocker quiet(tabs);
        tabs->setCurrentIndex(shown);
    }
    expectFits(&r.identify);
    expectNothingCut(&r.identify, "identification");
}

// The frame image and the graph take the room a larger screen gives; the graph is drawn to fill it.
TEST(WindowFitTest, TheGraphGrowsWithTheWindow) {
    Reduction r;
    auto* graph = r.window.findChild<QWidget*>("Image4");
    ASSERT_NE(graph, nullptr);
    const QSize before = graph->size();
    r.window.resize(r.window.width() + 400, r.window.height() + 200);
    QApplication::processEvents();
    // A second round lets work that was posted during the first one run before the sizes are
    // compared.
    QApplication::processEvents();
    EXPECT_GT(graph->width(), before.width());
    EXPECT_GT(graph->height(), before.height());
    // The canvas must have the widget's own size, so the graph is redrawn at the new size and not
    // just stretched.
    EXPECT_EQ(r.f.Image4.canvas.width(), graph->width());
    EXPECT_EQ(r.f.Image4.canvas.height(), graph->height());
}

TEST(WindowFitTest, EverySatelliteWindowFitsALaptopScreen) {
    test::TempDir programFolder;
    ui::ScriptedUiPort port;
    ui::OrvantaWindows windows{port, programFolder.path()};
    qt::MainWindow main{windows.form1};
    ui::TAbsorption absorption(port, windows.form1);
    // Declared after the forms, so the windows are destroyed before the forms they were given.
    std::vector<std::unique_ptr<QWidget>> satellites;
    satellites.push_back(std::make_unique<qt::FileInfoWindow>(windows.fileInfo));
    satellites.push_back(std::make_unique<qt::WaitInfoWindow>(windows.waitInfo));
    satellites.push_back(std::make_unique<qt::ThreeDWindow>(windows.threeD));
    satellites.push_back(std::make_unique<qt::IdentifireWindow>(windows.identifire, [] {}));
    satellites.push_back(std::make_unique<qt::SpectralPropertiesWindow>(windows.spectralProperties));
    satellites.push_back(std::make_unique<qt::EmailReportWindow>(windows.emailReport));
    satellites.push_back(std::make_unique<qt::AbsorptionWindow>(absorption, [] {}));
    satellites.push_back(std::make_unique<qt::KaiWindow>(windows.kai));
    for (auto& w : satellites) {
        w->show();
        QApplication::processEvents();
        expectFits(w.get());
    }
}

// Size, place and dividers come back in the next run, from a file of their own beside the
// configuration file; the configuration's lines do not change.
TEST(WindowFitTest, TheLayoutIsKeptBetweenRunsBesideTheConfiguration) {
    test::TempDir programFolder;
    QList<int> mainSizes, videoSizes;
    std::string configBefore;
    {
        ui::ScriptedUiPort port;
        ui::OrvantaWindows windows{port, programFolder.path()};
        qt::MainWindow window{windows.form1};
        window.show();
        QApplication::processEvents();
        // Read after the first start, so that anything the start itself writes is already in the
        // text to compare with.
        configBefore = test::readBytes(programFolder / "OrvConfig.txt");
        window.resize(1300, 660);
        auto* split = window.findChild<QSplitter*>("MainSplitter");
        auto* videoSplit = window.findChild<QSplitter*>("VideoGraphSplitter");
        ASSERT_TRUE(split && videoSplit);
        QApplication::processEvents();
        // The two parts and the handle add up to the full width, so the splitter need not rescale
        // them: at 1290 with a handle of 5 they are 500 and 785. Minimum sizes can still shift a
        // divider, so the sizes are read back before they are stored for comparison.
        split->setSizes({500, split->width() - 500 - split->handleWidth()});
        videoSplit->setSizes({300, videoSplit->height() - 300 - videoSplit->handleWidth()});
        mainSizes = split->sizes();
        videoSizes = videoSplit->sizes();
        window.close();
    }
    EXPECT_TRUE(std::filesystem::exists(programFolder / "OrvWindow.ini"));
    EXPECT_EQ(test::readBytes(programFolder / "OrvConfig.txt"), configBefore);

    // The second run starts only after the first window and its forms are gone, and shares nothing
    // with them but the folder.
    ui::ScriptedUiPort port;
    ui::OrvantaWindows windows{port, programFolder.path()};
    qt::MainWindow window{windows.form1};
    window.show();
    QApplication::processEvents();
    EXPECT_EQ(window.size(), QSize(1300, 660));
    EXPECT_EQ(window.findChild<QSplitter*>("MainSplitter")->sizes(), mainSizes);
    EXPECT_EQ(window.findChild<QSplitter*>("VideoGraphSplitter")->sizes(), videoSizes);
}

} // namespace
} // namespace orv
