/*
 * Builds and parses the register file text. RegisterFileAddress maps a line position to its
 * register, and RegisterFileLine and RegisterFileText build each line from the decimal value and a
 * comment chosen by that address. On the loading side, ReadLineStarts takes at most the first
 * seven characters of each of the first 104 lines, and RegisterLineValue turns each start into a
 * value. LoadRegisterFile runs that reading over a file opened with a size limit, and gives
 * nothing when opening or reading fails.
 */
#include "RegisterFile.h"

#include <array>
#include <string>

#include "FileLoad.h"
#include "NumberText.h"

namespace tessel {
namespace {

constexpr int kFirstStageRegister = 0x080;
constexpr int kStageRegisterCount = 96;

// The register's hex address goes between prefix and separator, and the value follows the
// separator.
struct StageComment {
    const char* prefix;
    const char* separator;
};

// Position k of a register within its stage's block of eight.
constexpr std::array<StageComment, 8> kStageComments{{
    {" - Connection Mem 0 0x(", ") = "},
    {" - Connection Mem 1 0x(", ") = "},
    {" - OffSet Control 0x(", ") = "},
    {" - Sens Control   0x(", ")  = "},
    {" - Neg Offset Val 0x(", ")  = "},
    {" - Pos Offset Val 0x(", ")  = "},
    {" - Pos Maxim  Val 0x(", ")  = "},
    {" - Neg Maxim  Val 0x(", ")  = "},
}};

// Indexed by address 0x000 to 0x007, the control registers that the file holds after the stages.
constexpr std::array<const char*, 8> kControlComments{
    " - Power Control (0x00) = ",      " - Ambient Control 0 (0x01) = ",
    " - Ambient Control 1 (0x02) = ",  " - Ambient Control 2 (0x03) = ",
    " - Ambient Control 3 (0x04) = ",  " - Interrupt Enable 0 (0x05) = ",
    " - Interrupt Enable 1 (0x06) = ", " - Interrupt Enable 2 (0x07) = ",
};

// Addresses below 0x080 take fixed text through at(), which throws std::out_of_range for addresses
// 0x008 to 0x07F. Stage addresses pick their text by position in a block of eight: for 0x09B,
// (0x9B - 0x80) % 8 = 27 % 8 = 3 gives "Sens Control".
std::string Comment(int address, std::uint16_t value) {
    if (address < kFirstStageRegister) return kControlComments.at(address) + HexForm(value);
    const StageComment& comment = kStageComments[(address - kFirstStageRegister) % 8];
    return comment.prefix + HexForm(address) + comment.separator + HexForm(value);
}

}  // namespace

int RegisterFileAddress(int line) {
    return line < kStageRegisterCount ? kFirstStageRegister + line : line - kStageRegisterCount;
}

std::string RegisterFileLine(int address, std::uint16_t value) {
    return SignedForm(value) + " " + Comment(address, value);
}

std::string RegisterFileText(std::span<const std::uint16_t, kRegisterFileLineCount> values) {
    std::string text;
    for (int line = 0; line < kRegisterFileLineCount; ++line) {
        // CR LF follows every line, the last one included.
        text += RegisterFileLine(RegisterFileAddress(line), values[line]) + "\r\n";
    }
    return text;
}

// A CR directly followed by LF is consumed as one line end. Characters past `width` are dropped
// but still mark the line open. A blank line between two ends yields an empty string, so later
// lines keep their positions.
std::vector<std::string> ReadLineStarts(std::istream& in, std::size_t count, std::size_t width) {
    std::vector<std::string> lines;
    std::string line;
    bool open = false;
    for (int c = in.get(); c != std::char_traits<char>::eof() && lines.size() < count;
         c = in.get()) {
        if (c == '\r' || c == '\n') {
            if (c == '\r' && in.peek() == '\n') in.get();
            lines.push_back(std::move(line));
            line.clear();
            open = false;
            continue;
        }
        open = true;
        if (line.size() < width) line += static_cast<char>(c);
    }
    // `open` is false right after a line end, so a stream ending in CR LF adds no empty last line.
    if (open && lines.size() < count) lines.push_back(std::move(line));
    return lines;
}

// Seven characters hold at most 9999999, so a line's number always fits.
static_assert(kRegisterLineValueWidth < 10);

// substr stops at the line's end when the line is shorter than seven characters.
std::int32_t RegisterLineValue(std::string_view line) {
    return *LeadingDecimalInteger(line.substr(0, kRegisterLineValueWidth));
}

// There is one value per line found, so the vector's size tells the caller whether all 104 lines
// were there.
std::vector<std::int32_t> RegisterFileValues(std::istream& in) {
    std::vector<std::int32_t> values;
    for (const std::string& line :
         ReadLineStarts(in, kRegisterFileLineCount, kRegisterLineValueWidth))
        values.push_back(RegisterLineValue(line));
    return values;
}

// Failed is checked after reading, so a read error throws away even the values already gathered.
std::optional<std::vector<std::int32_t>> LoadRegisterFile(const std::string& path) {
    platform::FileLoad file(path, kLargestRegisterFile);
    if (!file.IsOpen()) return std::nullopt;
    std::vector<std::int32_t> values = RegisterFileValues(file.Stream());
    if (file.Failed()) return std::nullopt;
    return values;
}

}  // namespace tessel
