// The per-part configuration file: every message names one of its 13 lines, once and in order,
// and leaves that line's setting as it was; the settings of a file read without a message,
// written back in the file's own form, read the same.

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "PartConfigurationFile.h"

namespace {

using namespace torrin;

// A crystal frequency the configuration frame could hold, for the "Other crystal" case.
constexpr std::string_view kFrequencyText = "11.0592";

// Values that no line can give, so that a setting left alone is seen to be.
GlobalVariables Untouched(std::int16_t crystalType) {
    GlobalVariables g;
    g.CrystalType = crystalType;
    g.CodeSize = -1;
    g.DataSize = -1;
    g.CoreFrequency = -1;
    g.PCBaudrate = -1;
    return g;
}

// The settings in the order of the file's lines, then PCBaudrate, which line 12 sets too.
std::array<std::int64_t, 14> Settings(const GlobalVariables& g) {
    return {g.CodeSize,
            g.DataSize,
            g.QuickDownloadOption,
            g.FastBaudrateOption,
            g.SecurityBitsOption,
            g.BootloadOption,
            g.VerifyAfterDownloadOption,
            g.T3CON,
            g.T3FD,
            g.T3CON9600,
            g.T3FD9600,
            g.CrystalType,
            g.CoreFrequency,
            g.PCBaudrate};
}

// The number of a line as a message writes it; 0 for anything else.
int LineNumber(const std::string& text) {
    if (text.empty() || text.size() > 2 || text[0] == '0') return 0;
    if (!std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return 0;
    return std::stoi(text);
}

void RequireLineMessages(const test::RecordingMessages& messages, const std::string& path,
                         const GlobalVariables& before, const GlobalVariables& after) {
    int last = 0;
    for (const auto& shown : messages.shown) {
        fuzz::Require(shown.title == "Warning", "a line's message is a warning");
        const std::string prefix = "Error in Line ";
        const std::string suffix = " of " + path;
        fuzz::Require(shown.text.starts_with(prefix) && shown.text.ends_with(suffix),
                      "a message names a line of the file and the file");
        const std::string number =
            shown.text.substr(prefix.size(), shown.text.size() - prefix.size() - suffix.size());
        const int n = LineNumber(number);
        fuzz::Require(n > last && n <= 13, "each message names a later one of the 13 lines");
        fuzz::Require(Settings(after)[n - 1] == Settings(before)[n - 1],
                      "a refused line leaves its setting");
        last = n;
    }
}

std::string Option(bool value) {
    return value ? "True" : "False";
}

// The settings as the file states them, lines ended by CR LF.
std::string FileOf(const GlobalVariables& g) {
    std::string text;
    const auto line = [&text](std::string key, const std::string& value) {
        text += key + " = " + value + "\r\n";
    };
    line("CodeSize", std::to_string(g.CodeSize));
    line("DataSize", std::to_string(g.DataSize));
    line("QuickDownloadOption", Option(g.QuickDownloadOption));
    line("FastBaudrateOption", Option(g.FastBaudrateOption));
    line("SecurityBitsOption", Option(g.SecurityBitsOption));
    line("BootloadOption", Option(g.BootloadOption));
    line("VerifyAfterDownloadOption", Option(g.VerifyAfterDownloadOption));
    line("T3CON", std::to_string(g.T3CON));
    line("T3FD", std::to_string(g.T3FD));
    line("T3CON9600", std::to_string(g.T3CON9600));
    line("T3FD9600", std::to_string(g.T3FD9600));
    line("XTAL", std::to_string(g.CrystalType));
    line("fcore", std::to_string(g.CoreFrequency));
    return text;
}

void RequireWrittenBackReadsTheSame(const GlobalVariables& read, std::int16_t crystalType) {
    const std::string text = FileOf(read);
    const auto path = fuzz::InputFile("Zeph8rw.txt", text);
    GlobalVariables again = Untouched(crystalType);
    test::RecordingMessages messages;
    ReadPartConfigurationFile(path, again, messages, kFrequencyText);
    fuzz::Require(messages.shown.empty(), "settings written back read without a message");
    fuzz::Require(Settings(again) == Settings(read), "settings written back read the same");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    // The first byte chooses the crystal that an earlier identification or the frame left.
    const auto crystalType = static_cast<std::int16_t>(data[0] % 3);
    const std::string path = fuzz::InputFile("Zeph8xx.txt", fuzz::Text(data + 1, size - 1));
    const GlobalVariables before = Untouched(crystalType);
    GlobalVariables g = before;
    test::RecordingMessages messages;
    ReadPartConfigurationFile(path, g, messages, kFrequencyText);
    RequireLineMessages(messages, path, before, g);
    fuzz::Require(g.CrystalType >= 0 && g.CrystalType <= 2, "the crystal is one of the three");
    if (messages.shown.empty()) RequireWrittenBackReadsTheSame(g, crystalType);
    return 0;
}
