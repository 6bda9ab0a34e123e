/*
 * Test helpers: one records each progress step as text, another gives each test its own temporary
 * folder, which it deletes with everything inside when destroyed.
 */
#include "TestSupport.h"

#include <cstdlib>
#include <fstream>

namespace torrin::test {

void RecordingProgress::Step(const char* what, float value) {
    // The value is cut to a whole number, so a step at 37.9 is recorded as "37".
    steps.push_back(std::string(what) + " " + std::to_string(static_cast<int>(value)));
}

TempFolder::TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "torrin-XXXXXX").string();
    path_ = mkdtemp(pattern.data());
}

TempFolder::~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::string TempFolder::Write(const std::string& name, const std::string& text) const {
    const auto file = path_ / name;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
    return file.string();
}

void TempFolder::AddConfigurationFiles() const {
    // The copied files land under Configuration, the folder the identification tests read from.
    std::filesystem::copy(TORRIN_CONFIGURATION_FILES, path_ / "Configuration");
}

}  // namespace torrin::test
