// Starts the main window on a recording and walks it through a reduction as a person would: the
// target and the base star placed, the LED read and the times corrected, the measurement run, the
// identification, the report's light curve, the diffraction fit of the event. Saves pictures of
// the window on the way, of every step's page and of the exported graph, and says which page would
// need more room than its pane gives it. Used to look at the window without sitting in front of it
// (scripts/screenshot).

#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/FileIo.h"
#include "qt/IdentifireWindow.h"
#include "qt/MainWindow.h"
#include "qtgui/PngExport.h"
#include "ui/OrvantaWindows.h"

namespace {

bool parsePoint(const char* text, int& x, int& y) {
    return std::sscanf(text, "%d,%d", &x, &y) == 2;
}

// A picture of the window in 256 colours at the strongest compression: a window's few colours keep
// their look, and the pictures stay small enough to keep in the repository.
bool savePicture(QWidget& window, const std::string& path) {
    const QImage picture = window.grab().toImage().convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither);
    const bool saved = picture.save(QString::fromStdString(path), "PNG", 0);
    if (!saved) std::fprintf(stderr, "orvanta-screenshot: %s could not be written\n", path.c_str());
    return saved;
}

// OUT.png with a suffix: OUT-fit.png.
std::string besideOut(const std::string& out, const std::string& suffix) {
    return out.substr(0, out.rfind('.')) + "-" + suffix + ".png";
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr,
                     "usage: orvanta-screenshot VIDEO OUT.png [TARGET_X,Y [BASE_X,Y [PREDICTION.xml [EVENT_FRAME]]]]\n"
                     "  the target's click places the LED area on its row; the LED is read and the times\n"
                     "  corrected automatically, the whole recording measured (OUT.png), the prediction's\n"
                     "  first event identified (OUT-identify.png) and its light curve made for the report;\n"
                     "  with an event frame that frame is clicked on the graph and fitted (OUT-fit.png, the\n"
                     "  exported graph OUT-graph.png) and every step's page is pictured (OUT-page1.png ...)\n");
        return 1;
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName("orvanta2001A");
    orv::ui::ScriptedUiPort port;
    orv::ui::OrvantaWindows windows(port, orv::programFolder(argv[0]));
    orv::ui::TForm1& form = windows.form1;
    orv::qt::MainWindow window(windows.form1, &windows.fileInfo);
    // The pictures show the window as it first opens on this screen, whatever a person's runs kept.
    window.setLayoutFile(QString());
    window.act([&] { form.handleCommandLine({argv[1]}); });
    if (!form.state().videoLoaded) {
        std::fprintf(stderr, "orvanta-screenshot: %s could not be opened\n", argv[1]);
        return 2;
    }
    const std::string out = argv[2];
    int x = 0, y = 0;
    if (argc > 3 && parsePoint(argv[3], x, y))
        window.act([&] { form.Image1MouseDown(orv::ui::TForm1::MouseButton::Left, x, y); });
    if (argc > 4 && parsePoint(argv[4], x, y))
        window.act([&] {
            form.Image1MouseDown(orv::ui::TForm1::MouseButton::Right, x, y);
            form.AddStar1Click();
        });
    window.show();
    QApplication::processEvents();

    // The LED page: read every frame's LED, then the automatic correction.
    window.act([&] { form.goToTab(orv::ui::TForm1::LEDTab); });
    window.act([&] { form.Button1Click(); });
    window.act([&] { form.ButtonAutoLedClick(); });
    // The measurement run from the first frame to the last, which ends the run by itself.
    window.act([&] {
        form.goToTab(orv::ui::TForm1::MeasureTab);
        form.ScrollBar1.position = 0;
        form.ScrollBar1Change();
    });
    window.act([&] { form.SpeedButton4Click(); });

    // The identification as a person makes it: load the prediction, pick the first event, name the
    // observer and apply; the picture of its window is taken before Apply closes it.
    orv::qt::IdentifireWindow identifireWindow(windows.identifire, [&window] { window.syncFromForm(); });
    window.followWith([&identifireWindow] { identifireWindow.follow(); });
    bool saved = true;
    const bool identify = argc > 5 && std::string(argv[5]) != "-";
    if (identify) {
        orv::ui::TIdentifire& id = windows.identifire;
        window.act([&] { form.SpeedButton11Click(); });
        port.fileAnswers = {argv[5]};
        identifireWindow.act([&] {
            id.Button1Click();
            id.Edit28.text = "Ann";
            id.Edit30.text = "Lee";
            id.Edit28Change();
        });
        identifireWindow.show();
        QApplication::processEvents();
        saved = savePicture(identifireWindow, besideOut(out, "identify")) && saved;
        identifireWindow.act([&] { id.Button4Click(); });
        // The light curve for the report, which the fit's page waits for.
        window.act([&] { form.SpeedButton10Click(); });
    }
    const int eventFrame = argc > 6 ? std::atoi(argv[6]) : -1;
    int overfull = 0;
    QTimer::singleShot(500, [&] {
        window.syncFromForm();
        QApplication::processEvents();
        saved = savePicture(window, out) && saved;
        const auto& frames = form.state().frames;
        if (identify && eventFrame >= 0 && std::size_t(eventFrame) < frames.size()) {
            // "Next, go to Diffraction fit", the event clicked on the graph, the fit, its results
            // text shown and the fit added to the list.
            window.act([&] { form.Button23Click(); });
            QApplication::processEvents();
            window.act([&] {
                const orv::Point at = form.graphPointOf(eventFrame);
                form.Image4MouseUp(at.x, at.y);
            });
            window.act([&] { form.Button18Click(); });
            window.act([&] {
                form.CheckBox8.checked = true;
                form.CheckBox8Click();
            });
            window.act([&] { form.Button20Click(); });
            QApplication::processEvents();
            saved = savePicture(window, besideOut(out, "fit")) && saved;
            // The graph as "Save to file" writes it.
            if (auto s = orv::qt::writePng(besideOut(out, "graph"), orv::qt::renderPicture(form.Image4.canvas)); !s) {
                std::fprintf(stderr, "orvanta-screenshot: %s\n", s.message().c_str());
                saved = false;
            }
        }
        // Every step's page, and whether any needs more width than its pane has.
        QTabWidget* tabs = window.tabs();
        for (int i = 0; i < tabs->count(); ++i) {
            window.act([&] { form.goToTab(i); });
            QApplication::processEvents();
            saved = savePicture(window, besideOut(out, "page" + std::to_string(i + 1))) && saved;
            auto* scroll = qobject_cast<QScrollArea*>(tabs->widget(i));
            if (scroll && scroll->horizontalScrollBar()->isVisible()) {
                std::fprintf(stderr, "page %d \"%s\" is wider than its pane: %d pixels for %d\n", i + 1,
                             tabs->tabText(i).toUtf8().constData(), scroll->widget()->minimumSizeHint().width(),
                             scroll->viewport()->width());
                ++overfull;
            }
        }
        QApplication::exit(saved && overfull == 0 ? 0 : 2);
    });
    return QApplication::exec();
}
