#include <QApplication>

#include "base/FileIo.h"
#include "qt/MainWindow.h"
#include "qt/QtUiPort.h"
#include "ui/MainForm.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("orvanta2001A");

    orv::qt::QtUiPort port;
    orv::ui::TForm1 form(port, orv::programFolder(argv[0]));
    orv::qt::MainWindow window(form);
    port.setParentWidget(&window);
    window.show();
    return QApplication::exec();
}
