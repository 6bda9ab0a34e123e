// The simulated board's firmware-image loader on any text: a refused image names the line it
// failed at (or that none ended it); an accepted one fills the whole code memory, holds no byte
// that no data record placed, and written out again as records reads the same. A reading
// starts from nothing: the image a previous file left changes nothing.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "IntelHex.h"

namespace {

using namespace simboard;

void Require(bool holds, const char* property) {
    if (holds) return;
    std::fprintf(stderr, "property violated: %s\n", property);
    std::abort();
}

// Lines as a line-by-line reader meets them: a last line without its end counts.
std::size_t LineCount(const std::string& text) {
    const auto ends = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
    return ends + (!text.empty() && text.back() != '\n' ? 1 : 0);
}

// The number after `prefix` at the start of `text`, up to the first non-digit.
std::size_t NumberAfter(const std::string& text, const std::string& prefix) {
    return std::strtoul(text.c_str() + prefix.size(), nullptr, 10);
}

void RequireRefusalNamesALine(const HexResult& result, const std::string& text) {
    const bool badLine = result.error.starts_with("line ");
    const bool noEnd = result.error.starts_with("no end record after line ");
    Require(badLine || noEnd, "a refused image says where it failed");
    const std::size_t line =
        NumberAfter(result.error, badLine ? "line " : "no end record after line ");
    Require(line <= LineCount(text) && (noEnd || line >= 1),
            "the line named is a line of the file");
}

std::string Hex2(unsigned byte) {
    char digits[3];
    std::snprintf(digits, sizeof digits, "%02X", byte & 0xFF);
    return digits;
}

// The code memory as data records of 16 bytes, blank stretches left out, and the end record.
std::string RecordsOf(const HexImage& image) {
    std::string text;
    for (std::size_t address = 0; address < image.memory.size(); address += 16) {
        bool blank = true;
        for (std::size_t k = 0; k < 16; ++k) blank = blank && image.memory[address + k] == 0xFF;
        if (blank) continue;
        unsigned sum = 16 + (address >> 8) + (address & 0xFF);
        std::string record = ":10" + Hex2(address >> 8) + Hex2(address) + "00";
        for (std::size_t k = 0; k < 16; ++k) {
            record += Hex2(image.memory[address + k]);
            sum += image.memory[address + k];
        }
        text += record + Hex2(0x100 - (sum & 0xFF)) + "\r\n";
    }
    return text + ":00000001FF\r\n";
}

void RequireAcceptedImage(const HexImage& image) {
    Require(image.memory.size() == kCodeMemorySize, "an accepted image fills the code memory");
    std::size_t written = 0;
    for (const auto byte : image.memory) written += byte != 0xFF;
    Require(written <= image.dataBytes, "every byte of the image was placed by a data record");
    HexImage again;
    Require(ParseIntelHex(RecordsOf(image), again).ok, "an image written out as records is taken");
    Require(again.memory == image.memory, "an image written out as records reads the same");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    HexImage image;
    const HexResult result = ParseIntelHex(text, image);
    if (result.ok) {
        Require(result.error.empty(), "an accepted image has no error");
        RequireAcceptedImage(image);
    } else {
        RequireRefusalNamesALine(result, text);
    }
    HexImage reused;
    reused.memory.assign(kCodeMemorySize, 0x00);
    reused.dataBytes = 12345;
    const HexResult second = ParseIntelHex(text, reused);
    Require(second.ok == result.ok && second.error == result.error,
            "a reading does not depend on the image a previous file left");
    if (result.ok) {
        Require(reused.memory == image.memory && reused.dataBytes == image.dataBytes,
                "a reading does not depend on the image a previous file left");
    }
    return 0;
}
