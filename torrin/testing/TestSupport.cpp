/*
 * Holds the recording progress bar's text steps, the generated full HEX image, and a temporary
 * folder for fixture files.
 */
#include "TestSupport.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace torrin::test {

void RecordingProgress::Step(const char* what, float value) {
    // The value is truncated to an int: 2.7 is recorded as "Value 2".
    steps.push_back(std::string(what) + " " + std::to_string(static_cast<int>(value)));
}

std::string FullImageHex() {
    std::string text;
    // 242 pages of 256 bytes, 16 bytes per record, make 3872 data records.
    for (unsigned address = 0; address < 242 * 256; address += 16) {
        char line[64];
        unsigned sum = 16 + (address >> 8) + (address & 0xFF);
        int length = std::snprintf(line, sizeof line, ":10%04X00", address);
        for (unsigned k = 0; k < 16; ++k) {
            // Data byte k of a record is (address + 7k) mod 256: at address 0x0010, k=1 gives
            // 0x17.
            const unsigned byte = (address + k * 7) & 0xFF;
            length += std::snprintf(line + length, sizeof line - length, "%02X", byte);
            sum += byte;
        }
        // The checksum makes all the record's bytes sum to 0 mod 256; the outer % 256 writes 00
        // where the sum is already a multiple of 256.
        std::snprintf(line + length, sizeof line - length, "%02X\r\n", (256 - sum % 256) % 256);
        text += line;
    }
    return text + ":00000001FF\r\n";
}

TempFolder::TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "torrin-XXXXXX").string();
    // mkdtemp fills in the XXXXXX in place, so it needs a writable buffer.
    path_ = mkdtemp(pattern.data());
}

TempFolder::~TempFolder() {
    std::error_code ignored;
    // The error_code form keeps a failed cleanup from throwing out of the destructor.
    std::filesystem::remove_all(path_, ignored);
}

std::string TempFolder::Write(const std::string& name, const std::string& text) const {
    const auto file = path_ / name;
    // The name may hold subfolders, which are created first.
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
    return file.string();
}

void TempFolder::AddConfigurationFiles() const {
    std::filesystem::copy(TORRIN_CONFIGURATION_FILES, path_ / "Configuration");
}

}  // namespace torrin::test
