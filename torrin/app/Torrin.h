#pragma once
// The downloader's window: the main frame with its status log, progress bar and action buttons, the
// view that the action sequences drive.

#include <QFrame>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QWidget>
#include <chrono>
#include <filesystem>

#include "ActionSequences.h"
#include "ConfigurationWindow.h"
#include "Dialogs.h"
#include "GlobalVariables.h"
#include "SerialPort.h"
#include "TorrinView.h"

namespace torrin {

// The progress bar control as the download procedures drive it. Each new value is painted at
// once (the action does not return to the event loop), and a paint costs the host up to a
// millisecond: at 115200 baud a few percent of a frame's time on the wire. So a value is painted
// at once only at either end of the range, and between them at most every kProgressSpacing,
// which still looks smooth. The bar is hidden only after its last value was painted.
class ProgressBarControl : public ProgressBar {
public:
    static constexpr std::chrono::milliseconds kProgressSpacing{100};

    explicit ProgressBarControl(QProgressBar* bar) : bar_(bar) {}
    void SetVisible(bool visible) override;
    void SetMin(float min) override;
    void SetMax(float max) override;
    void SetValue(float value) override;
    float Min() const override { return min_; }

private:
    using Clock = std::chrono::steady_clock;

    void ApplyRange();
    void ShowValue(Clock::time_point now);
    QProgressBar* bar_;
    float min_ = 0;
    float max_ = 100;
    int value_ = 0;
    Clock::time_point shownAt_;
};

// The downloader's one window: the main frame with the status log and the action buttons, and
// the configuration frame in its place while it is shown.
class Torrin : public QWidget, public TorrinView {
    Q_OBJECT

public:
    Torrin(SerialPort& port, Dialogs& dialogs, std::filesystem::path programFolder,
           QWidget* parent = nullptr);

    void Form_Load();
    void ResetButton_Click();
    void DownloadButton_Click();
    void RunButton_Click();
    void ConfButton_click();
    // Closing is never refused; during an action (only possible while the serial-safe
    // confirmation waits) the program ends at once.
    void Form_QueryUnload();

    // TorrinView
    void MsgBox(const std::string& text, const std::string& title) override;
    void AppendStatus(const std::string& piece) override;
    void DisableButtons() override;
    void EnableButtons() override;
    std::string PCBaudrateText() const override;
    std::string FrequencyText() const override;
    std::string ChooseFile(const std::string& filter) override;
    bool ConfirmSerialSafeMode() override;
    void UpdateConfigurationWindow() override;
    bool UpdateConfigurationData() override;
    ProgressBar& Progress() override { return progress_; }

    const GlobalVariables& Settings() const { return g_; }

    QFrame* Torrinwindow;
    ConfigurationWindow* Configuration;
    QPlainTextEdit* Status;
    QPushButton* ResetButton;
    QPushButton* ConfButton;
    QPushButton* RunButton;
    QPushButton* DownloadButton;
    QProgressBar* ProgressBarWidget;
    QLabel* Label8;
    QLabel* Picture1;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QFrame* MakeMainFrame();
    QPushButton* MakeButton(const char* name, const char* caption, QWidget* parent);
    void LoadDefaultData();
    void ShowMainFrame();
    template <class Action>
    void RunAction(Action action);

    GlobalVariables g_;
    Dialogs& dialogs_;
    ProgressBarControl progress_;
    ActionSequences actions_;
    bool actionRunning_ = false;
};

}  // namespace torrin
