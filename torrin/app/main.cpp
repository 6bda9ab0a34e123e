#include <QApplication>

#include "PosixSerialPort.h"
#include "Torrin.h"

// Torrin looks for its configuration files and its ports folder beside the executable.
int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    const std::filesystem::path programFolder =
        QCoreApplication::applicationDirPath().toStdString();
    torrin::PosixSerialPort port(programFolder / "Ports");
    torrin::QtDialogs dialogs;
    torrin::Torrin window(port, dialogs, programFolder);
    dialogs.SetParent(&window);
    window.Form_Load();
    window.show();
    return application.exec();
}
