#include "PartConfigurationFile.h"

#include <limits>
#include <optional>
#include <vector>

#include "CrystalRates.h"
#include "NumberText.h"
#include "TextLines.h"

namespace torrin {

namespace {

// A line is one text field: leading blanks skipped, a comma ends it.
std::string_view Field(std::string_view line) {
    // The std::min covers an all-blank line, where find_first_not_of returns npos; without a comma
    // the field runs to the end of the line.
    line = line.substr(std::min(line.find_first_not_of(" \t"), line.size()));
    return line.substr(0, line.find(','));
}

class FileLines {
public:
    FileLines(std::vector<std::string> lines, std::string path, Messages& messages)
        : lines_(std::move(lines)), path_(std::move(path)), messages_(messages) {}

    // The text after the key on line `n`; nothing (and the line's message) when the key differs.
    std::optional<std::string_view> ValueOf(int n, std::string_view key) {
        // A line number past the end of the file reads as an empty field, so the key fails to
        // match and the line is reported.
        const auto field = n <= static_cast<int>(lines_.size())
                               ? Field(lines_[static_cast<std::size_t>(n - 1)])
                               : std::string_view{};
        // The key must match from the start of the field, spaces included.
        if (field.substr(0, key.size()) == key) return field.substr(key.size());
        Reject(n);
        return std::nullopt;
    }

    // A whole number within its width right after the key; blanks after it are ignored.
    template <class Setting>
    void Number(int n, std::string_view key, std::size_t width, Setting& setting) {
        const auto value = ValueOf(n, key);
        if (!value) return;
        // Only the first width characters are read, so any characters after them are ignored.
        const auto digits = TrimBlanks(value->substr(0, width));
        const auto number = WholeNumber(digits, std::numeric_limits<Setting>::max());
        // The digits must start right after the key: "T3CON =  13" trims to a view that starts
        // later and is rejected. The maximum of the setting's type also applies, so "300" is
        // rejected for the one-byte T3CON.
        if (!number || digits.data() != value->data()) return Reject(n);
        setting = static_cast<Setting>(*number);
    }

    void Option(int n, std::string_view key, bool& setting) {
        const auto value = ValueOf(n, key);
        if (!value) return;
        // Only the start of the value is compared, so text after True or False is ignored.
        if (value->starts_with("True")) {
            setting = true;
        } else if (value->starts_with("False")) {
            setting = false;
        } else {
            Reject(n);
        }
    }

    void Reject(int n) {
        messages_.MsgBox("Error in Line " + std::to_string(n) + " of " + path_, "Warning");
    }

private:
    std::vector<std::string> lines_;
    std::string path_;
    Messages& messages_;
};

// "Other crystal": the clock and the PC's rate come from the configuration frame.
void TakeOtherCrystal(GlobalVariables& g, Messages& messages, std::string_view frequencyText) {
    // Both the core frequency and the PC rate must be derived; if either fails, both settings keep
    // their earlier values.
    const auto core = CoreFrequencyOf(LeadingNumber(frequencyText));
    const auto rate = core ? PCBaudrateFor(*core) : std::nullopt;
    if (!rate) {
        messages.MsgBox("Invalid Crystal Frequency", "Warning");
        return;
    }
    g.CoreFrequency = *core;
    g.PCBaudrate = *rate;
}

void ReadCrystal(FileLines& file, GlobalVariables& g, Messages& messages,
                 std::string_view frequencyText) {
    const auto xtal = file.ValueOf(12, "XTAL = ");
    if (!xtal) return;
    // Uses CrystalType as it stood before this file was read; in that case the file's XTAL value
    // is not used.
    if (g.CrystalType == 2) return TakeOtherCrystal(g, messages, frequencyText);
    // Only a first character from '0' to '2' is accepted.
    if (xtal->empty() || xtal->front() < '0' || xtal->front() > '2') return file.Reject(12);
    // The PC rate is set to 9600 before fcore is read, so a rejected fcore leaves the rate changed
    // but the frequency as it was.
    g.PCBaudrate = 9600;
    g.CrystalType = static_cast<std::int16_t>(xtal->front() - '0');
    file.Number(13, "fcore = ", 8, g.CoreFrequency);
}

}  // namespace

void ReadPartConfigurationFile(const std::filesystem::path& path, GlobalVariables& g,
                               Messages& messages, std::string_view frequencyText) {
    auto lines = ReadTextLines(path.string());
    if (!lines) {
        messages.MsgBox("Cannot open " + path.string(), "Warning");
        return;
    }
    FileLines file(std::move(*lines), path.string(), messages);
    file.Number(1, "CodeSize = ", 5, g.CodeSize);
    file.Number(2, "DataSize = ", 4, g.DataSize);
    file.Option(3, "QuickDownloadOption = ", g.QuickDownloadOption);
    file.Option(4, "FastBaudrateOption = ", g.FastBaudrateOption);
    file.Option(5, "SecurityBitsOption = ", g.SecurityBitsOption);
    file.Option(6, "BootloadOption = ", g.BootloadOption);
    file.Option(7, "VerifyAfterDownloadOption = ", g.VerifyAfterDownloadOption);
    file.Number(8, "T3CON = ", 3, g.T3CON);
    file.Number(9, "T3FD = ", 3, g.T3FD);
    file.Number(10, "T3CON9600 = ", 3, g.T3CON9600);
    file.Number(11, "T3FD9600 = ", 3, g.T3FD9600);
    ReadCrystal(file, g, messages, frequencyText);
}

}  // namespace torrin
