// The register file's loader on any text: at most 104 values, and registers loaded from any
// text, saved, load the same, whatever follows the saved file's 104th line.

#include <array>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "FuzzCheck.h"
#include "RegisterFile.h"

namespace {

using namespace tessel;
using tessel::testing::Require;

using Registers = std::array<std::uint16_t, kRegisterFileLineCount>;

std::vector<std::int32_t> ValuesOf(const std::string& text) {
    std::istringstream in(text);
    return RegisterFileValues(in);
}

std::vector<std::int32_t> AsValues(const Registers& registers) {
    return {registers.begin(), registers.end()};
}

// What a load writes: the low 16 bits of each value, in file order; registers the file does
// not reach keep 0.
Registers Written(const std::vector<std::int32_t>& values) {
    Registers registers{};
    for (std::size_t line = 0; line < values.size(); ++line) {
        registers[line] = static_cast<std::uint16_t>(values[line]);
    }
    return registers;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);

    const auto values = ValuesOf(text);
    Require(values.size() <= kRegisterFileLineCount, "a register file gives at most 104 values");
    const Registers loaded = Written(values);
    // The text itself follows the saved file, as lines a loader must not read.
    Require(ValuesOf(RegisterFileText(loaded) + text) == AsValues(loaded),
            "registers loaded from any text, saved, load the same");
    return 0;
}
