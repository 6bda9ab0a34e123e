/*
 * Produces the configuration header from the chip's live registers. CreateConfigFile first
 * classifies every stage from its two connection registers, which gives the floating warning and
 * the POWER_UP_INTERRUPT mask. It then asks for a file name and reads each stage's setup block and
 * the control registers into ConfigHeaderValues. Next, ConfigHeaderText writes out the fixed text
 * blocks and the values through HeaderWriter, which ends every line with CR LF, and the text is
 * saved. A failed read, a refused file choice or a failed save all stop the step with the same
 * message.
 */
#include "ConfigHeader.h"

#include <optional>
#include <span>
#include <string_view>

#include "CommonDialog.h"
#include "FileSave.h"
#include "NumberText.h"
#include "Platform.h"
#include "USB_Utils.h"

namespace tessel {

using namespace chip;

namespace {

constexpr const char* kFloatingWarning =
    "You have some inputs Floating. This is not recommended. Please Connect all unused inputs "
    "to Bias";
constexpr const char* kWritingError = "Error in writing to file";
constexpr const char* kFileFilter = "QM4730 Config .h Files(*.h)|*.h|All Files (*.*)|*.*";
constexpr int kHideReadOnlyBox = 4;  // file dialog flag

constexpr std::string_view kOpening[] = {
    "//--------------------------------------",
    "//General Definition of the Sensors",
    "//--------------------------------------",
    "",
    "",
    "",
    "//-------POWER_UP_INTERRUPT-------------------------------------------------//",
    "//This value is defined based on the number of stages you have configured.",
    "//e.g. If you configured stages 0 - 5 inc then this value must be 0x003F",
    "//For each Single-Ended or Activation stage we must set one bit on this value",
    "//If we configure more than one input on one stage Differentially, ",
    "//these inputs must also be configured on a different stage ",
    "//in single ended mode for calibration purposes",
    "//Any low limit interrupt on these bits will force calibration",
    "//*****************************************************************************//",
    "//********** Please Double Check this value based on your configuration********//",
    "//*****************************************************************************//",
    "//-----------------------------------------------------------------------------//",
};

constexpr std::string_view kDeclarations[] = {
    "",
    "",
    "",
    "//---------------------",
    "//Function declarations",
    "//---------------------",
    "void ConfigQM4730(void);",
    "",
    "",
    "//---------------------",
    "//Function definitions ",
    "//---------------------",
    "void ConfigQM4730(void)",
    "{",
    "    WORD xdata StageBuffer[8];",
    "",
};

// Collects the whole header in memory so that it can be saved in one step; Take moves the text
// out, so it is called once, after the last line.
class HeaderWriter {
public:
    void Line(std::string_view text) {
        text_.append(text);
        text_.append("\r\n");
    }
    void Lines(std::span<const std::string_view> lines) {
        for (const auto line : lines) Line(line);
    }
    std::string Take() { return std::move(text_); }

private:
    std::string text_;
};

// Every register value in the header is written through this, with a literal 0x in front of
// HexForm's digits.
std::string Hex(std::uint32_t value) {
    return "0x" + HexForm(value);
}

// Writes one stage's block: words 0 to 3 of its setup as hex, words 4 to 7 through SignedForm,
// then the WriteToQM4730 call whose trailing comment names the block's start address,
// StageSetupReg(STAGE_SETUP_BASE, stage).
void WriteStageBlock(HeaderWriter& out, int stage, std::span<const std::uint16_t, 8> setup) {
    const std::string number = std::to_string(stage);
    out.Line("    //==========");
    out.Line("    //= Stage " + number + " ");
    out.Line("    //==========");
    for (int k = 0; k < 4; ++k) {
        out.Line("    StageBuffer[" + std::to_string(k) + "]=" + Hex(setup[k]) + ";");
    }
    for (int k = 4; k < 8; ++k) {
        out.Line("    StageBuffer[" + std::to_string(k) + "]=" + SignedForm(setup[k]) + ";");
    }
    out.Line("");
    // The later stages' comments carry a wider gap before "connection".
    const std::string gap = stage < 7 ? " " : "    ";
    out.Line("    WriteToQM4730(STAGE" + number + "_CONNECTION, 8, StageBuffer, 0);    //Stage " +
             number + gap + "connection registers - Start address in RAM " +
             Hex(StageSetupReg(STAGE_SETUP_BASE, stage)));
    out.Line("");
}

// The control array is indexed by register address, so assign picks values by the same constants
// that ReadSetup used to store them.
void WriteControlRegisters(HeaderWriter& out, std::span<const std::uint16_t, 8> control) {
    const auto assign = [&](const char* name, int address) {
        out.Line(std::string("    QM4730Registers[") + name + "]=" + Hex(control[address]) + ";");
    };
    out.Line("    //--------------------------------------------------------------------------//");
    out.Line("    //-------------------------Bank 1 Registers---------------------------------//");
    out.Line("    //--------------------------------------------------------------------------//");
    out.Line("    //Initialisation of the first register bank but not the STAGE_CAL_EN");
    assign("PWR_CONTROL", PWR_CONTROL);
    out.Line("    WriteToQM4730(PWR_CONTROL, 1, QM4730Registers, PWR_CONTROL);");
    out.Line("");
    out.Line("");
    assign("AMB_COMP_CTRL0", AMB_COMP_CTRL0);
    assign("AMB_COMP_CTRL1", AMB_COMP_CTRL0 + 1);
    assign("AMB_COMP_CTRL2", AMB_COMP_CTRL0 + 2);
    assign("STAGE_LOW_INT_EN", STAGE_LOW_INT_EN);
    assign("STAGE_HIGH_INT_EN", STAGE_HIGH_INT_EN);
    assign("STAGE_COMPLETE_INT_EN", STAGE_COMPLETE_INT_EN);
    out.Line("    WriteToQM4730(AMB_COMP_CTRL0, 6, QM4730Registers, AMB_COMP_CTRL0);");
    out.Line("");
    out.Line("    //Enable data path for all sequences");
    assign("STAGE_CAL_EN", STAGE_CAL_EN);
    out.Line("    WriteToQM4730(STAGE_CAL_EN, 1, QM4730Registers, STAGE_CAL_EN);");
    // This brace closes the body of ConfigQM4730, which opens at the end of kDeclarations, so this
    // must be the last line written.
    out.Line("}");
}

// The result of the classification pass: floating is set once any stage has a floating input, and
// powerUpInterrupt holds one bit per single-ended stage.
struct Classification {
    bool floating = false;
    std::uint32_t powerUpInterrupt = 0;
};

// Nothing when a read stored no values: a guessed stage would give a wrong interrupt mask.
std::optional<Classification> ClassifyStages() {
    Classification result;
    for (int stage = 0; stage < STAGE_COUNT; ++stage) {
        std::array<std::int32_t, 2> connections{};
        // Reads the two connection registers that start at each stage's STAGE0_CIN0_6_SETUP
        // counterpart.
        if (!ReadRegisters(StageSetupReg(STAGE0_CIN0_6_SETUP, stage), ChipSpace, connections)) {
            return std::nullopt;
        }
        const StageInputs inputs = ClassifyStageInputs(connections[0], connections[1]);
        if (inputs.floating) result.floating = true;
        // Bit n stands for stage n: when only stages 0 and 2 are single-ended, the mask is 1 | 4 =
        // 5.
        if (IsSingleEnded(inputs)) result.powerUpInterrupt |= 1u << stage;
    }
    return result;
}

// Keeps the low 16 bits of a register value, the width of every word in the header.
std::uint16_t Word(std::int32_t value) {
    return static_cast<std::uint16_t>(value);
}

// The reads of the header in the order it is written; nothing when one stored no values, so
// no header is ever written from values that were not read.
bool ReadSetup(ConfigHeaderValues& values) {
    for (int stage = 0; stage < STAGE_COUNT; ++stage) {
        std::array<std::int32_t, STAGE_SETUP_SIZE> setup{};
        if (!ReadRegisters(StageSetupReg(STAGE_SETUP_BASE, stage), ChipSpace, setup)) return false;
        for (int k = 0; k < STAGE_SETUP_SIZE; ++k) values.stageSetup[stage][k] = Word(setup[k]);
    }
    std::array<std::int32_t, 6> control{};
    // PWR_CONTROL is read on its own, into the first element only.
    if (!ReadRegisters(PWR_CONTROL, ChipSpace, std::span(control).first(1))) return false;
    values.control[PWR_CONTROL] = Word(control[0]);
    if (!ReadRegisters(AMB_COMP_CTRL0, ChipSpace, control)) return false;
    for (int k = 0; k < 6; ++k) values.control[AMB_COMP_CTRL0 + k] = Word(control[k]);
    // Six registers are read from STAGE_CAL_EN although only the first is used.
    if (!ReadRegisters(STAGE_CAL_EN, ChipSpace, control)) return false;
    values.control[STAGE_CAL_EN] = Word(control[0]);
    return true;
}

// Whatever ShowSave returns goes to CreateConfigFile unchanged, which treats false as a failure
// and shows the writing error.
bool ChooseConfigFile(platform::CommonDialog& dialog) {
    dialog.setCancelError(true);
    dialog.setFlags(kHideReadOnlyBox);
    dialog.setFilter(kFileFilter);
    dialog.setFilterIndex(1);
    return dialog.ShowSave();
}

void WritingFailed() {
    platform::MsgBox(kWritingError, platform::kInformation);
}

}  // namespace

// This is true when exactly one count is zero. With plus 2 and minus 0 the result is true; with
// plus 1 and minus 1, or with both counts zero for a stage all on bias, it is false. A floating
// input adds to both counts, so it always rules the stage out.
bool IsSingleEnded(const StageInputs& inputs) {
    return (inputs.plusCount == 0) != (inputs.minusCount == 0);
}

// The order of the header is fixed: the opening comments, the POWER_UP_INTERRUPT define, the
// declarations, one block per stage in stage order, and then the control registers.
std::string ConfigHeaderText(const ConfigHeaderValues& values) {
    HeaderWriter out;
    out.Lines(kOpening);
    out.Line("#define POWER_UP_INTERRUPT                          " + Hex(values.powerUpInterrupt));
    out.Lines(kDeclarations);
    for (int stage = 0; stage < STAGE_COUNT; ++stage) {
        WriteStageBlock(out, stage, values.stageSetup[stage]);
    }
    WriteControlRegisters(out, values.control);
    return out.Take();
}

void CreateConfigFile(platform::CommonDialog& RegisterFileDialog) {
    const std::optional<Classification> stages = ClassifyStages();
    // Classification runs before the dialog, so a failed read ends the step before any file is
    // asked for.
    if (!stages) return WritingFailed();
    // The floating warning only informs; the step goes on to the file choice.
    if (stages->floating) platform::MsgBox(kFloatingWarning, platform::kExclamation);

    if (!ChooseConfigFile(RegisterFileDialog)) return WritingFailed();
    ConfigHeaderValues values;
    values.powerUpInterrupt = stages->powerUpInterrupt;
    // The setup is read only after a file has been chosen, so the header holds the registers as
    // they are at that moment.
    if (!ReadSetup(values)) return WritingFailed();
    if (!platform::SaveFile(RegisterFileDialog.FileName().toStdString(),
                            ConfigHeaderText(values))) {
        return WritingFailed();
    }
}

}  // namespace tessel
