#pragma once
// What the window's buttons do, without the window: the start-up identification and the Reset,
// Download and Run actions, step by step, logged through the view.

#include <filesystem>

#include "GlobalVariables.h"
#include "SerialPort.h"
#include "TorrinView.h"

namespace torrin {

struct HexFile;

// The start-up and the Reset, Download and Run actions of the window Torrin, without the window.
class ActionSequences {
public:
    ActionSequences(GlobalVariables& g, SerialPort& port, TorrinView& view,
                    std::filesystem::path programFolder);

    // Default settings, the silent identification on the default port, then the controls' state
    // into the settings.
    void Form_Load();
    void ResetButton_Click();
    void DownloadButton_Click();
    void RunButton_Click();

    bool OpenCommPort();
    void CloseCommPort();
    // Switches the part and the port to 115200 baud or back to the normal rate.
    bool ChangeBaudrate(std::int32_t newRate);

private:
    bool Identify();
    void SwitchUp();
    void Erase();
    void DownloadCodeStep();
    bool DownloadCodeFile(const HexFile& file);
    void Verify(const HexFile& file);
    void DownloadDataStep();
    void SecurityBitsStep();
    void BootloadStep();
    void SwitchBack();
    void StartUserCode();
    void ShowPortBusy();
    // The rate the port runs at outside the middle of a download.
    std::int32_t NormalRate() const;
    void Append(const std::string& piece) { view_.AppendStatus(piece); }

    GlobalVariables& g_;
    SerialPort& port_;
    TorrinView& view_;
    std::filesystem::path programFolder_;
    // Set while the port runs at 115200 after an acknowledged switch up.
    bool switchedUp_ = false;
    // Set when the last rate command got no reply in time: the part may or may not have switched.
    bool rateUnknown_ = false;
};

}  // namespace torrin
