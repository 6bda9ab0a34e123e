#pragma once
// The window's configuration frame: crystal, port and rates, the download choices and the run
// address, shown in place of the main frame.

#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <array>

#include "Dialogs.h"
#include "GlobalVariables.h"

namespace torrin {

// The configuration frame of the window Torrin: its controls are only a view of the settings,
// which change on OK (UpdateConfigurationData) and are shown again on Cancel and after every
// identification (UpdateConfigurationWindow).
class ConfigurationWindow : public QGroupBox {
    Q_OBJECT

public:
    ConfigurationWindow(GlobalVariables& g, Dialogs& dialogs, QWidget* parent = nullptr);

    void UpdateConfigurationWindow();
    bool UpdateConfigurationData();

    // Event procedures
    void XtalButton_Click(int index);
    void FrequencyTextbox_Click();
    void FrequencyTextbox_LostFocus();
    void EraseCodeButton_Click(int index);
    void RunAddressButton_Click(int index);
    void RunAddressTextbox_LostFocus();
    void BootloadOptionButton_Click();
    void OKButton_Click();
    void CancelButton_Click();

    std::array<QRadioButton*, 3> XtalButton{};
    QLineEdit* FrequencyTextbox;
    std::array<QRadioButton*, 4> ComButton{};
    QLineEdit* PCBaudrateTextbox;
    QLineEdit* KernelBaudrateTextbox;
    QCheckBox* LockModeButton;
    QCheckBox* SecureModeButton;
    QCheckBox* SerialSafeModeButton;
    std::array<QRadioButton*, 3> DownloadCodeButton{};
    std::array<QRadioButton*, 2> EraseCodeButton{};
    std::array<QRadioButton*, 2> RunAddressButton{};
    QLineEdit* RunAddressTextbox;
    QCheckBox* BootloadOptionButton;
    QCheckBox* RunAfterDownloadButton;
    QCheckBox* VerifyAfterDownloadButton;
    QPushButton* OKButton;
    QPushButton* CancelButton;

signals:
    // OK with accepted data, or Cancel: the main frame is to be shown again.
    void Closed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* MakeSerialPortSetupFrame();
    QWidget* MakeFlashMemoryFrame();
    QWidget* MakeRunFrame();
    void Connect();
    // Selecting an option from code runs its click procedure, as a click would.
    void SelectXtal(int index);
    void SelectEraseCode(int index);
    void SelectRunAddress(int index);
    std::array<QCheckBox*, 3> SecurityBoxes() const;
    void TakeCrystal(bool& result);
    std::int32_t RunAddressText() const;

    GlobalVariables& g_;
    Dialogs& dialogs_;
};

}  // namespace torrin
