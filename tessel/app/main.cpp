// Tessel starts with its main window, whose load step brings the board up before the window
// is first shown.

#include <QApplication>

#include "Platform.h"
#include "ProductionServices.h"
#include "QM4730TopLevelFrm.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    tessel::platform::InstallProductionServices();
    tessel::QM4730TopLevelFrm mainWindow(tessel::platform::ProgramFolder());
    mainWindow.Form_Load();
    mainWindow.show();
    return app.exec();
}
