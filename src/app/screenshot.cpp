// Starts the main window on a recording, places the target and the base star as a person would,
// steps a few frames and saves a picture of the window. Used to look at the window without
// sitting in front of it (scripts/screenshot).

#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QWidget>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/FileIo.h"
#include "qt/IdentifireWindow.h"
#include "qt/MainWindow.h"
#include "ui/OrvantaWindows.h"

namespace {

bool parsePoint(const char* text, int& x, int& y) {
    return std::sscanf(text, "%d,%d", &x, &y) == 2;
}

// A picture of the window in 256 colours at the strongest compression: a window's few colours keep
// their look, and the pictures stay small enough to keep in the repository.
bool savePicture(QWidget& window, const std::string& path) {
    const QImage picture = window.grab().toImage().convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither);
    return picture.save(QString::fromStdString(path), "PNG", 0);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: orvanta-screenshot VIDEO OUT.png [TARGET_X,Y [BASE_X,Y [FRAMES [PREDICTION.xml [EVENT_FRAME]]]]]\n"
                             "  with a prediction file its first event is identified and applied, and a\n"
                             "  picture of the identification window goes to OUT-identify.png; with an\n"
                             "  event frame (PREDICTION.xml may then be -) that frame is clicked on the\n"
                             "  graph and fitted, and the \"Diffraction fit\" tab goes to OUT-fit.png\n");
        return 1;
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName("orvanta2001A");
    orv::ui::ScriptedUiPort port;
    orv::ui::OrvantaWindows windows(port, orv::programFolder(argv[0]));
    orv::ui::TForm1& form = windows.form1;
    orv::qt::MainWindow window(windows.form1, &windows.fileInfo);
    // The picture shows the window as it first opens on this screen, whatever a person's runs kept.
    window.setLayoutFile(QString());
    window.act([&] { form.handleCommandLine({argv[1]}); });
    if (!form.state().videoLoaded) {
        std::fprintf(stderr, "orvanta-screenshot: %s could not be opened\n", argv[1]);
        return 2;
    }
    int x = 0, y = 0;
    if (argc > 3 && parsePoint(argv[3], x, y))
        window.act([&] { form.Image1MouseDown(orv::ui::TForm1::MouseButton::Left, x, y); });
    if (argc > 4 && parsePoint(argv[4], x, y))
        window.act([&] {
            form.Image1MouseDown(orv::ui::TForm1::MouseButton::Right, x, y);
            form.AddStar1Click();
        });
    // A measurement run over the given number of frames, stopped as a person would.
    const int frames = argc > 5 ? std::atoi(argv[5]) : 0;
    if (frames > 0) {
        const int stopAt = std::min(form.ScrollBar1.position + frames, form.ScrollBar1.max);
        port.onProcessEvents = [&] {
            if (form.ScrollBar1.position >= stopAt && form.state().stopRequest == 0) form.SpeedButton2Click();
        };
        window.act([&] { form.SpeedButton4Click(); });
        if (form.state().measureMode == orv::MeasureMode::Measuring)
            window.act([&] { form.SpeedButton2Click(); });
        port.onProcessEvents = nullptr;
    }
    // The identification as a person makes it: load the prediction, pick the first event, name the
    // observer and apply; the picture of the window is taken before Apply closes it.
    orv::qt::IdentifireWindow identifireWindow(windows.identifire, [&window] { window.syncFromForm(); });
    window.followWith([&identifireWindow] { identifireWindow.follow(); });
    bool identifyShot = true;
    const std::string out = argv[2];
    if (argc > 6 && std::string(argv[6]) != "-") {
        orv::ui::TIdentifire& id = windows.identifire;
        window.act([&] { form.SpeedButton11Click(); });
        port.fileAnswers = {argv[6]};
        identifireWindow.act([&] {
            id.Button1Click();
            id.Edit28.text = "Ann";
            id.Edit30.text = "Lee";
            id.Edit28Change();
        });
        identifireWindow.show();
        QApplication::processEvents();
        const std::string idOut = out.substr(0, out.rfind('.')) + "-identify.png";
        identifyShot = savePicture(identifireWindow, idOut);
        identifireWindow.act([&] { id.Button4Click(); });
    }
    // The event fit at a frame of the run: the click on the graph and the fit button.
    const int eventFrame = argc > 7 ? std::atoi(argv[7]) : -1;
    window.show();
    QTimer::singleShot(500, [&] {
        window.syncFromForm();
        QApplication::processEvents();
        bool saved = savePicture(window, out);
        const auto& frames = form.state().frames;
        if (eventFrame >= 0 && std::size_t(eventFrame) < frames.size()) {
            const orv::FrameRecord& r = frames[std::size_t(eventFrame)];
            window.act([&] {
                form.goToTab(orv::ui::TForm1::DiffractionTab);
                form.Image4MouseUp(r.graphX, r.graphY);
                form.Button18Click();
                form.CheckBox8.checked = true;
                form.CheckBox8Click();
            });
            window.syncFromForm();
            QApplication::processEvents();
            const std::string fitOut = out.substr(0, out.rfind('.')) + "-fit.png";
            saved = savePicture(window, fitOut) && saved;
        }
        QApplication::exit(saved && identifyShot ? 0 : 2);
    });
    return QApplication::exec();
}
