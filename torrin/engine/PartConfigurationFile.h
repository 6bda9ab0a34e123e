#pragma once
// A part's configuration file (Configuration/Zeph8xx.txt): its sizes, options, timer values and
// crystal, read into the settings.

#include <filesystem>
#include <string>
#include <string_view>

#include "GlobalVariables.h"
#include "Messages.h"

namespace torrin {

// Reads the 13 lines of a part's configuration file into the settings. A line with a wrong key
// or value shows "Error in Line N of " and the path and leaves its setting as it was; reading
// goes on. A file that cannot be read shows one message naming it and changes nothing.
void ReadPartConfigurationFile(const std::filesystem::path& path, GlobalVariables& g,
                               Messages& messages, std::string_view frequencyText);

}  // namespace torrin
