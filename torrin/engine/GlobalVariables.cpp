/*
 * Resets the shared settings record to the window-load defaults, leaving QuickDownloadOption, the
 * clock values, the T3 settings and the run state untouched.
 */
#include "GlobalVariables.h"

namespace torrin {

void LoadDefaultData(GlobalVariables& g) {
    g.ComPort = 1;
    g.PCBaudrate = 9600;
    g.CrystalType = 0;
    g.EraseCodeAndData = true;
    // Code-only mode, one of the three download-mode constants.
    g.DownloadMode = kCodeOnly;
    g.LockMode = false;
    g.SecureMode = false;
    g.SerialSafeMode = false;
    g.RunAddress = 0;
    g.RunAfterDownload = false;
    g.VerifyAfterDownload = false;
    g.BootloadMode = false;
    g.SecurityBitsOption = true;
    g.FastBaudrateOption = true;
    g.VerifyAfterDownloadOption = true;
    g.BootloadOption = true;
}

}  // namespace torrin
