#include <QApplication>
#include <QWidget>

#include <memory>
#include <vector>

#include "base/FileIo.h"
#include "qt/MainWindow.h"
#include "qt/QtUiPort.h"
#include "ui/OrvantaWindows.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("orvanta2001A");

    orv::qt::QtUiPort port;
    orv::ui::OrvantaWindows windows(port, orv::programFolder(argv[0]));
    orv::qt::MainWindow window(windows.form1, &windows.fileInfo, &windows.waitInfo);
    port.setParentWidget(&window);
    port.setBeforeEvents([&window] { window.syncFromForm(); });

    // The windows whose contents come later exist from the start, hidden, under their captions.
    std::vector<std::unique_ptr<QWidget>> satellites;
    for (const orv::ui::FormWindow* w : std::initializer_list<const orv::ui::FormWindow*>{
             &windows.threeD, &windows.identifire, &windows.spectralProperties, &windows.orvConfig,
             &windows.emailReport, &windows.absorption, &windows.kai}) {
        auto widget = std::make_unique<QWidget>(nullptr, Qt::Window);
        widget->setWindowTitle(QString::fromUtf8(w->caption.c_str()));
        widget->resize(w->clientWidth, w->clientHeight);
        satellites.push_back(std::move(widget));
    }

    // A video named on the command line is open by the time the window first shows.
    std::vector<std::string> words;
    for (const QString& a : QApplication::arguments().mid(1, 2)) words.push_back(a.toUtf8().toStdString());
    window.act([&] { windows.form1.handleCommandLine(words); });
    window.show();
    return QApplication::exec();
}
