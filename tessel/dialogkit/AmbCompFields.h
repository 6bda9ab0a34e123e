#pragma once
// The fields of STAGE_CAL_EN and AMB_COMP_CTRL0 to AMB_COMP_CTRL2 that the ambient compensation
// dialog and the demo window's control tab both edit, and the nine timing figures both show:
// the number boxes' rules, the lists' entries and fields, the two command buttons and the timing
// boxes. What the two windows do differently (layout, captions, object names of their frames,
// their guards and what follows an edit) stays with each window and is handed in here as data.

#include <QHBoxLayout>
#include <QLineEdit>
#include <QStringList>
#include <array>
#include <cstdint>
#include <functional>

#include "ChipRegisters.h"
#include "FieldControls.h"
#include "FieldLists.h"
#include "LcButton.h"

namespace tessel {

// The number boxes of AMB_COMP_CTRL1 and AMB_COMP_CTRL2.
extern const NumberBoxRule kFastRateRule;     // PROXIMITY_RECAL_LVL, 0 to 255
extern const NumberBoxRule kFiltCompRule;     // PROXIMITY_DETECTION_RATE, 0 to 63
extern const NumberBoxRule kFullPowCtrlRule;  // FP_PROXIMITY_RECAL, 0 to 1023
extern const NumberBoxRule kLowPowCtrlRule;   // LP_PROXIMITY_RECAL, 0 to 63

// The two frames of timing figures.
enum class TimingFrame { FullPower, LowPower };

// The lists, command buttons and timing boxes both windows have, under the names both give them.
// A window derives from it next to its widget class and builds these controls through it.
class AmbCompFields {
public:
    virtual ~AmbCompFields() = default;

    // A list's choice: its field takes the chosen index (ListChosen).
    void FullPowSkipCmb_Click();
    void LowPowSkipCmb_Click();
    void SkipCtrlCmb_Click();
    void FullProxTimeCmb_Click();
    void LowProxTimeCmb_Click();
    void PowDownCmb_Click();
    void SlowFifoCmb_Click();

    FieldList* FullPowSkipCmb{};
    FieldList* LowPowSkipCmb{};
    FieldList* SkipCtrlCmb{};
    FieldList* FullProxTimeCmb{};
    FieldList* LowProxTimeCmb{};
    FieldList* PowDownCmb{};
    FieldList* SlowFifoCmb{};
    platform::LcButton* CmdForceCal{};
    platform::LcButton* CmdResetConv{};
    QLineEdit* NMFastUpTxt{};
    QLineEdit* NMSlowUpTxt{};
    QLineEdit* NMProxTimTxt{};
    QLineEdit* NMRecalTimTxt{};
    QLineEdit* NMPowDownTxt{};
    QLineEdit* LPFastUpTxt{};
    QLineEdit* LPSlowUpTxt{};
    QLineEdit* LPProxTimTxt{};
    QLineEdit* LPRecalTimTxt{};

protected:
    // What the window does when a list's entry is chosen, by the user or from code.
    virtual void ListChosen(const FieldList* list, const ListField& field) = 0;

    // Creates in parent the lists of the register at address (STAGE_CAL_EN, AMB_COMP_CTRL0 or
    // AMB_COMP_CTRL1), in the order they stand.
    void CreateLists(int address, QWidget* parent);
    // Connects every list's choice of an entry to its _Click procedure.
    void ConnectLists(QObject* context);
    // Fills the seven lists; SkipCtrlCmb takes skipEntries, whose count is the window's own.
    void FillLists(const QStringList& skipEntries);
    // Selects the entry of each list of the register at address by its field of value. A field
    // value beyond a list's entries selects its last entry.
    void ShowLists(int address, std::int32_t value);

    // The FORCE_CAL and CONV_RESET buttons in parent, side by side, as a row to lay out.
    QHBoxLayout* CreateCommandButtons(QWidget* parent);

    // Creates the boxes of one timing frame inside it: make builds a box by its name in the
    // window's style, the figure box style is added, then place lays out each box with its
    // caption, in the order they stand.
    using BoxMaker = std::function<QLineEdit*(const QString& name, QWidget* frame)>;
    using BoxPlacer = std::function<void(QLineEdit* box, const QString& caption)>;
    void CreateTimingBoxes(TimingFrame which, QWidget* frame, const BoxMaker& make,
                           const BoxPlacer& place);
    static QString TimingFrameTitle(TimingFrame which);
    // Computes the nine figures from registers 0x000 to 0x004 and shows them.
    void ShowTimingFigures(const std::array<std::int32_t, 5>& registers);

private:
    // Hands the list and its field to ListChosen.
    void Choose(FieldList* AmbCompFields::* list);
};

}  // namespace tessel
