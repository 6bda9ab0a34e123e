#pragma once
// A stand-in for the window in tests of the action sequences: it records what they show and answers
// their questions from a script.

#include <deque>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "TorrinView.h"

namespace torrin::test {

// The window as the action sequences see it: keeps the log, the messages and the button
// steps, and answers file dialogs and the serial-safe confirmation from a script.
class FakeView : public TorrinView {
public:
    void MsgBox(const std::string& text, const std::string& title) override {
        shown.push_back({text, title});
    }
    void AppendStatus(const std::string& piece) override { log += piece; }
    void DisableButtons() override { buttonSteps += 'D'; }
    void EnableButtons() override { buttonSteps += 'E'; }
    std::string PCBaudrateText() const override { return pcBaudrateText; }
    std::string FrequencyText() const override { return frequencyText; }
    std::string ChooseFile(const std::string& filter) override;
    bool ConfirmSerialSafeMode() override {
        ++confirmations;
        return confirmSerialSafe;
    }
    void UpdateConfigurationWindow() override { ++windowUpdates; }
    bool UpdateConfigurationData() override {
        ++dataUpdates;
        return true;
    }
    ProgressBar& Progress() override { return progress; }

    // The log split at CR LF.
    std::vector<std::string> LogLines() const;

    std::string log;
    std::vector<ShownMessage> shown;
    std::string buttonSteps;
    std::string pcBaudrateText = "9600";
    std::string frequencyText = "0";
    std::deque<std::string> files;  // answers of the file dialog; an empty text cancels
    std::vector<std::string> filters;
    bool confirmSerialSafe = true;
    int confirmations = 0;
    int windowUpdates = 0;
    int dataUpdates = 0;
    RecordingProgress progress;
};

}  // namespace torrin::test
