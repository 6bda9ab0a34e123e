#pragma once
// The register editor "Setup Registers": shows the chip's control and status registers,
// PART_ID and the 96 stage setup registers, reads or writes any chip register by address, and
// saves or loads register files. It keeps no copy of the registers: every display is read
// from the chip.

#include <QDialog>
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "CommonDialog.h"
#include "LcButton.h"
#include "Led.h"

class QLabel;
class QLineEdit;
class QRadioButton;

namespace tessel {

class RegCtrlFrm : public QDialog {
    Q_OBJECT
public:
    explicit RegCtrlFrm(QWidget* parent = nullptr);
    ~RegCtrlFrm() override;

    // Reads every register into the boxes and selects "Hex"; the opener calls it before
    // showing the window.
    void Form_Load();

    void cmdReadReg_Click();
    void CmdWriteReg_Click();
    void cmdSave_Click();
    void cmdLoad_Click();
    void cmdClose_Click();
    void Timer1_Timer();

    // Element i (0 to 10) shows register i, element 11 PART_ID.
    std::array<QLineEdit*, 12> RegValTxt{};
    std::array<QLabel*, 12> RegLbl{};
    // Element 8s + k shows setup register k of stage s (register 0x080 + element).
    std::array<QLineEdit*, 96> StgTxt{};
    // StgLbl[s] is the label array Stg<s>Lbl of stage s's frame.
    std::array<std::array<QLabel*, 8>, 12> StgLbl{};
    QRadioButton* Option1 = nullptr;
    QRadioButton* Option2 = nullptr;
    QLineEdit* RegValueTxt = nullptr;
    QLineEdit* RegAddressTxt = nullptr;
    platform::LcButton* CmdWriteReg = nullptr;
    platform::LcButton* cmdReadReg = nullptr;
    platform::LcButton* cmdSave = nullptr;
    platform::LcButton* cmdLoad = nullptr;
    platform::LcButton* cmdClose = nullptr;
    platform::Led* LoadLed = nullptr;
    platform::CommonDialog* RegisterFileDialog = nullptr;

private:
    QWidget* BuildMainSetupFrame();
    QWidget* BuildStageFrame(int stage);
    QWidget* BuildWriteFrame();
    QWidget* BuildFileButtons();

    void RefreshRegisters();
    // The typed address, or nothing (after a message) when it lies outside 0x000-0x3FF.
    std::optional<int> TypedAddress();
    // The typed value in the selected base, or nothing (after a message) when it does not
    // fit 32 bits.
    std::optional<std::int32_t> TypedValue();
    bool ChooseRegisterFile(bool save);
    bool SaveRegisterFile(const std::string& path);
    bool LoadRegisterFileIntoChip(const std::string& path);
    void FileOperationFailed();
    void StartTimer1();

    int timer1Id_ = 0;
};

}  // namespace tessel
