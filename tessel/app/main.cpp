// Tessel starts with its main window, whose load step brings the board up before the window
// is first shown. A window larger than the screen scrolls its contents.

#include <QApplication>

#include "Platform.h"
#include "ProductionServices.h"
#include "QM4730TopLevelFrm.h"
#include "ScreenFit.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    tessel::platform::InstallProductionServices();
    const tessel::platform::ScreenFit screenFit;
    tessel::QM4730TopLevelFrm mainWindow(tessel::platform::ProgramFolder());
    mainWindow.Form_Load();
    mainWindow.show();
    return app.exec();
}
