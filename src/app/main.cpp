/*
 * Starts the desktop program: it answers the help and version options at once, and otherwise
 * builds the forms, wraps them in Qt windows and hands control to the event loop. The forms reach
 * Qt through the port, while the main window passes updates on to the secondary windows. The order
 * of the locals in main matters: they are destroyed in reverse, so the Qt windows go before the
 * forms they were given, and the forms before the port and the application object.
 */
#include <QApplication>
#include <QWidget>

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "base/FileIo.h"
#include "base/Version.h"
#include "qt/IdentifireWindow.h"
#include "qt/EmailReportWindow.h"
#include "qt/KaiWindow.h"
#include "qt/ThreeDWindow.h"
#include "qt/MainWindow.h"
#include "qt/QtUiPort.h"
#include "ui/OrvantaWindows.h"

namespace {

constexpr const char* usage = "usage: orvanta [VIDEO [SETTINGS] | FILE.ovx | LIGHTCURVE.csv]\n"
                              "\n"
                              "Opens the window, with VIDEO open when one is given. SETTINGS is a capture\n"
                              "settings file to use in place of the one beside the video. A measurement\n"
                              "result file (FILE.ovx) is loaded with the video it names. A light curve\n"
                              "measured by another program (.csv, .txt, .dat, .tsv) opens as the run.\n"
                              "\n"
                              "  --help     this text\n"
                              "  --version  the program's name and version\n"
                              "\n"
                              "orvanta-cli does the same work from scripts (orvanta-cli --help).\n";

} // namespace

int main(int argc, char** argv) {
    // Answered before any window or display is needed, so they work on a machine without one.
    if (argc > 1 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        // Only the first argument is tested for these options, so "orvanta clip.avi --help" goes
        // on to open the window.
        std::fputs(usage, stdout);
        return 0;
    }
    if (argc > 1 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("orvanta %s\n", orv::orvantaVersion);
        return 0;
    }

    // Qt needs the application object before the first widget is constructed.
    QApplication app(argc, argv);
    QApplication::setApplicationName("orvanta2001A");

    // The forms need the port, and the main window needs a form, so the port is built first and
    // learns its parent widget afterwards.
    orv::qt::QtUiPort port;
    orv::ui::OrvantaWindows windows(port, orv::programFolder(argv[0]));
    orv::qt::MainWindow window(windows.form1, &windows.fileInfo, &windows.waitInfo);
    port.setParentWidget(&window);
    port.setBeforeEvents([&window] { window.syncFromForm(); });
    orv::qt::IdentifireWindow identifireWindow(
        windows.identifire, [&window] { window.syncFromForm(); }, &window);
    orv::qt::KaiWindow kaiWindow(windows.kai, &window);
    orv::qt::EmailReportWindow reportWindow(windows.emailReport, &window);
    orv::qt::ThreeDWindow threeDWindow(windows.threeD, &window);
    // Set only once all four windows exist, because the callback holds references to them. A
    // further window that has to follow the main one needs its own call here.
    window.followWith([&identifireWindow, &kaiWindow, &reportWindow, &threeDWindow] {
        identifireWindow.follow();
        kaiWindow.follow();
        reportWindow.follow();
        threeDWindow.follow();
    });

    // The windows whose contents come later exist from the start, hidden, under their captions.
    std::vector<std::unique_ptr<QWidget>> satellites;
    for (const orv::ui::FormWindow* w : std::initializer_list<const orv::ui::FormWindow*>{
             &windows.spectralProperties, &windows.orvConfig}) {
        // Without a parent, the unique_ptr is the widget's sole owner; a Qt parent would delete it
        // too. A widget stays hidden until it is shown.
        auto widget = std::make_unique<QWidget>(nullptr, Qt::Window);
        widget->setWindowTitle(QString::fromUtf8(w->caption.c_str()));
        widget->resize(w->clientWidth, w->clientHeight);
        satellites.push_back(std::move(widget));
    }

    // A video named on the command line is open by the time the window first shows.
    std::vector<std::string> words;
    // Skips the program name and takes at most two words, the file and the settings; a third
    // argument is dropped. With no arguments the list is empty, and the form is still called with
    // it.
    for (const QString& a : QApplication::arguments().mid(1, 2)) words.push_back(a.toUtf8().toStdString());
    window.act([&] { windows.form1.handleCommandLine(words); });
    window.show();
    return QApplication::exec();
}
