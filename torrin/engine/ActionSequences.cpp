/*
 * Drives the window's actions over the serial port: each action disables the buttons, opens the
 * port, runs its steps and logs each outcome through the view, then closes the port and enables
 * the buttons again. Every exchange goes through a Link built for that step alone. A download
 * first runs the whole Reset action and goes on only when that identified the part. Its steps then
 * pass success along in g_.CommandOK, so a failed erase or file step skips the later steps that
 * check it. The switch to 115200 and back brackets those steps, with switchedUp_ and
 * g_.SavedBaudrate holding the rate to return to.
 */
#include "ActionSequences.h"

#include "DataFile.h"
#include "Download_Module.h"
#include "HexFile.h"
#include "Reset_Module.h"
#include "Run_Module.h"

namespace torrin {

namespace {

constexpr std::int32_t kFastRate = 115200;
constexpr std::int32_t kNormalRate = 9600;
const std::string kCrLf = "\r\n";

const std::string kResetHelp =
    "Error: could not reset the device\r\r\n"
    "Please ensure that...\r\r\n"
    "1. The power supply is connected\r\n"
    "2. All connections are correct\r\n"
    "3. A program is not already running\r\n"
    "4. The correct value for the crystal is selected\r\n"
    "5. PSEN is inserted";

const std::string kBaudrateError = "Error encountered while changing baudrate";

// A rate command that got no reply in time may still have been carried out.
std::string RateUnknownMessage(std::int32_t normalRate) {
    return kBaudrateError + "\r\n\r\nThe part did not answer in time and may run at either rate. " +
           "The next Reset identifies it at " + std::to_string(normalRate) + " baud.";
}

std::string Outcome(bool ok) {
    return ok ? "... OK" + kCrLf : "... failed" + kCrLf;
}
std::string DownloadOutcome(bool ok) {
    return ok ? "..........OK" + kCrLf : "..........Failed" + kCrLf;
}

}  // namespace

ActionSequences::ActionSequences(GlobalVariables& g, SerialPort& port, TorrinView& view,
                                 std::filesystem::path programFolder)
    : g_(g), port_(port), view_(view), programFolder_(std::move(programFolder)) {}

// Identification here logs nothing and shows no reset help; only a success refreshes the
// configuration window. The settings take the controls' state even when the port was busy.
void ActionSequences::Form_Load() {
    LoadDefaultData(g_);
    view_.DisableButtons();
    if (!OpenCommPort()) {
        ShowPortBusy();
    } else {
        if (Identify()) view_.UpdateConfigurationWindow();
        CloseCommPort();
    }
    view_.EnableButtons();
    view_.UpdateConfigurationData();
}

void ActionSequences::ResetButton_Click() {
    view_.DisableButtons();
    Append(kCrLf);
    Append("Configuration: COM" + std::to_string(g_.ComPort) + ", " + view_.PCBaudrateText() +
           " baud" + kCrLf);
    if (!OpenCommPort()) {
        // Cleared here so that a Download, which calls this action first, stops before opening the
        // port a second time.
        g_.PartReset = false;
        ShowPortBusy();
    } else {
        Append("RESETTING PART: ");
        g_.PartReset = Identify();
        if (g_.PartReset) {
            view_.UpdateConfigurationWindow();
            Append("OK" + kCrLf);
        } else {
            Append("failed" + kCrLf);
            view_.MsgBox(kResetHelp, "Warning");
        }
        CloseCommPort();
    }
    view_.EnableButtons();
}

void ActionSequences::RunButton_Click() {
    view_.DisableButtons();
    if (!OpenCommPort()) {
        ShowPortBusy();
    } else {
        Append("STARTING USER CODE: ");
        Link link{g_, port_, view_.Progress()};
        Append(Outcome(RunUserCode(link)));
        CloseCommPort();
    }
    view_.EnableButtons();
}

void ActionSequences::DownloadButton_Click() {
    // Reset and Run send one frame each: only a download has steps after a failed exchange.
    g_.line.actionFailed = false;
    ResetButton_Click();
    // ResetButton_Click enabled the buttons and closed the port on its way out, hence this disable
    // and the second open below.
    view_.DisableButtons();
    if (g_.PartReset) {
        if (!OpenCommPort()) {
            ShowPortBusy();
        } else {
            // SwitchUp comes before Erase so the erase and the pages run at 115200 when the option
            // is set. SwitchBack ignores CommandOK, so the rate is restored even after a failed
            // step. kDataOnly skips the code step, kCodeOnly the data step, and any other mode
            // runs both, code first.
            SwitchUp();
            Erase();
            if (g_.CommandOK && g_.DownloadMode != kDataOnly) DownloadCodeStep();
            if (g_.CommandOK && g_.DownloadMode != kCodeOnly) DownloadDataStep();
            SecurityBitsStep();
            BootloadStep();
            SwitchBack();
            StartUserCode();
            CloseCommPort();
        }
    }
    view_.EnableButtons();
}

bool ActionSequences::OpenCommPort() {
    g_.PortHandle = port_.Open(g_.PCBaudrate, g_.ComPort);
    // A handle of 0 means the port could not be opened.
    return g_.PortHandle != 0;
}

void ActionSequences::CloseCommPort() {
    port_.Close(g_.PortHandle);
}

bool ActionSequences::ChangeBaudrate(std::int32_t newRate) {
    // Only 115200 and 9600 are accepted: ChangeBaudrate(57600) returns false with no frame sent
    // and no message, and so does 115200 without FastBaudrateOption.
    const bool up = newRate == kFastRate;
    if (!up && newRate != kNormalRate) return false;
    if (up && !g_.FastBaudrateOption) return false;
    Link link{g_, port_, view_.Progress()};
    const auto frame =
        up ? BaudrateFrame(g_.T3CON, g_.T3FD) : BaudrateFrame(g_.T3CON9600, g_.T3FD9600);
    auto reply = link.Exchange(frame, kAckLength, IsAcknowledgement);
    // An acknowledgement that was another frame's leaves the part's rate as unknown as no reply.
    if (reply == Reply::Expected && !link.RepliesInStep()) reply = Reply::Missing;
    // Only a missing reply gets the longer message naming the normal rate; any other unexpected
    // reply gets the plain error.
    rateUnknown_ = reply == Reply::Missing;
    if (reply != Reply::Expected) {
        view_.MsgBox(rateUnknown_ ? RateUnknownMessage(NormalRate()) : kBaudrateError, "Warning");
        return false;
    }
    if (up) {
        // The rate before the switch is kept so the switch back and NormalRate can return to it.
        g_.SavedBaudrate = g_.PCBaudrate;
        g_.PCBaudrate = kFastRate;
        switchedUp_ = true;
    } else if (switchedUp_) {
        // Without a switch up the port already runs at the normal rate: keep it.
        g_.PCBaudrate = g_.SavedBaudrate;
        switchedUp_ = false;
    }
    // The reopen makes the port take g_.PCBaudrate, which now holds the new rate.
    CloseCommPort();
    OpenCommPort();
    return true;
}

bool ActionSequences::Identify() {
    Link link{g_, port_, view_.Progress()};
    return IdentifyPart(link, view_, programFolder_, view_.FrequencyText());
}

void ActionSequences::SwitchUp() {
    if (!g_.FastBaudrateOption) return;
    if (ChangeBaudrate(kFastRate)) {
        Append("Baudrate = 115200... OK" + kCrLf);
    } else {
        // ChangeBaudrate changes g_.PCBaudrate only after an acknowledged switch, so a failure
        // logs the rate the port still runs at.
        Append("Baudrate = " + std::to_string(g_.PCBaudrate) + "... failed" + kCrLf);
    }
}

void ActionSequences::Erase() {
    Append("ERASING CODE ");
    Link link{g_, port_, view_.Progress()};
    g_.CommandOK = EraseFlash(link) && link.RepliesInStep();
    // Gives for example "ERASING CODE AND DATA... OK" or "ERASING CODE ONLY... failed".
    Append((g_.EraseCodeAndData ? "AND DATA" : "ONLY") + Outcome(g_.CommandOK));
}

// The file is read once: what the check passed is what is sent and verified, whatever happens to
// the file on disk meanwhile.
void ActionSequences::DownloadCodeStep() {
    g_.HexFileName = view_.ChooseFile("Hex Files (*.Hex)|*.hex");
    // An empty name ends the step with CommandOK false and no status line.
    if (g_.HexFileName.empty()) {
        g_.CommandOK = false;
        return;
    }
    const auto file = ReadHexFile(g_.HexFileName, g_.CodeSize);
    if (!CheckHexFile(file, view_)) {
        Append("failed......error in hex file" + kCrLf);
        g_.CommandOK = false;
        return;
    }
    g_.CommandOK = DownloadCodeFile(file);
    // Verification runs only after a successful download with both the option and the choice set;
    // its result is logged but never changes CommandOK.
    if (g_.CommandOK && g_.VerifyAfterDownloadOption && g_.VerifyAfterDownload) Verify(file);
}

// Page by page when the part can, record by record otherwise or when that failed.
bool ActionSequences::DownloadCodeFile(const HexFile& file) {
    Append("DOWNLOADING CODE [" + g_.HexFileName + "]:");
    Link link{g_, port_, view_.Progress()};
    if (g_.QuickDownloadOption) {
        // A failed quick download logs "..........Failed", then the record-by-record download runs
        // on the same link and logs its own outcome, so the status line can show both.
        const bool quick = QuickDownloadCode(link, file) && link.RepliesInStep();
        Append(DownloadOutcome(quick));
        if (quick) return true;
    }
    const bool byRecords = DownloadCode(link, file) && link.RepliesInStep();
    Append(DownloadOutcome(byRecords));
    return byRecords;
}

void ActionSequences::Verify(const HexFile& file) {
    Append("VERIFYING USER CODE: ");
    Link link{g_, port_, view_.Progress()};
    Append(Outcome(VerifyCode(link, file) && link.RepliesInStep()));
}

// The file is read once, as the HEX file is: what the check passed is what is sent.
void ActionSequences::DownloadDataStep() {
    g_.DataFileName = view_.ChooseFile("txt Files (*.txt)|*.txt");
    if (g_.DataFileName.empty()) {
        g_.CommandOK = false;
        return;
    }
    const auto file = ReadDataFile(g_.DataFileName, g_.DataSize);
    if (!CheckDataFile(file, view_)) {
        g_.CommandOK = false;
        // A page above the part's highest shows two boxes: the one from CheckDataFile, then this
        // one.
        view_.MsgBox("Invalid Dataflash TXT File", "Warning");
        Append("Downloading the data file: " + g_.DataFileName + " ...failed" + kCrLf);
        return;
    }
    Append("DOWNLOADING DATA [" + g_.DataFileName + "]:");
    Link link{g_, port_, view_.Progress()};
    g_.CommandOK = DownloadData(link, file) && link.RepliesInStep();
    if (!g_.CommandOK) {
        view_.MsgBox("Error encountered while dowloading the data, please retry.", "Warning");
    }
    Append(DownloadOutcome(g_.CommandOK));
}

void ActionSequences::SecurityBitsStep() {
    if (!g_.CommandOK || !g_.SecurityBitsOption) return;
    // Declining the confirmation clears SerialSafeMode in the settings, not just for this action.
    if (g_.SerialSafeMode && !view_.ConfirmSerialSafeMode()) g_.SerialSafeMode = false;
    // LockMode starts from 6, otherwise 7; SecureMode takes off 2 and SerialSafeMode 4. LockMode
    // with SecureMode gives 4; none of them gives 7, and nothing is sent.
    std::int16_t security = g_.LockMode ? 6 : 7;
    if (g_.SecureMode) security -= 2;
    if (g_.SerialSafeMode) security -= 4;
    if (security == 7) return;
    Append("DOWNLOADING SECURITY BITS: ");
    Link link{g_, port_, view_.Progress()};
    const bool ok = DownloadSecurityBits(link, security) && link.RepliesInStep();
    Append(Outcome(ok));
    if (!ok) g_.CommandOK = false;
}

void ActionSequences::BootloadStep() {
    if (!g_.CommandOK || !g_.BootloadOption) return;
    Link link{g_, port_, view_.Progress()};
    // Enabling sends 0xFE and logs its outcome; otherwise 0xFF is sent with a status line only on
    // failure.
    if (g_.BootloadMode) {
        Append("ENABLING BOOTLOAD MODE: ");
        const bool ok = SetBootloadMode(link, 0xFE) && link.RepliesInStep();
        Append(Outcome(ok));
        if (!ok) g_.CommandOK = false;
    } else if (!(SetBootloadMode(link, 0xFF) && link.RepliesInStep())) {
        Append("Error with Bootload mode" + kCrLf);
        g_.CommandOK = false;
    }
}

void ActionSequences::SwitchBack() {
    if (!g_.FastBaudrateOption) return;
    const bool ok = ChangeBaudrate(kNormalRate);
    // After a successful switch back with 9600 saved, this logs "Baudrate = 9600... OK".
    Append("Baudrate = " + std::to_string(g_.PCBaudrate) + Outcome(ok));
    // The part may have switched back all the same: the rest of this action keeps the port as it
    // is, the next one opens it at the rate the Reset's status line shows.
    if (rateUnknown_ && switchedUp_) {
        g_.PCBaudrate = g_.SavedBaudrate;
        switchedUp_ = false;
    }
}

std::int32_t ActionSequences::NormalRate() const {
    // Switched up with 9600 saved, this gives 9600 while g_.PCBaudrate holds 115200.
    return switchedUp_ ? g_.SavedBaudrate : g_.PCBaudrate;
}

void ActionSequences::StartUserCode() {
    if (!g_.CommandOK || !g_.RunAfterDownload) return;
    Append("STARTING USER CODE: ");
    Link link{g_, port_, view_.Progress()};
    // Unlike the Run button, which logs RunUserCode's result alone, this also requires every reply
    // of the step.
    Append(Outcome(RunUserCode(link) && link.RepliesInStep()));
}

void ActionSequences::ShowPortBusy() {
    view_.MsgBox("Com Port Already Open by another host", "Warning");
}

}  // namespace torrin
