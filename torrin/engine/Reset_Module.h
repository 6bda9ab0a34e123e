#pragma once
// Identifying the part: the identification request, the family check, the part's configuration file
// and the timer-3 values for the fast rate.

#include <filesystem>
#include <string>
#include <string_view>

#include "Link.h"
#include "Messages.h"

namespace torrin {

// Replies of the family begin so.
inline constexpr std::string_view kFamilyPrefix = "OVR 8";

// The program folder's "Configuration/Zeph8" + the two characters + ".txt".
std::filesystem::path PartConfigurationPath(const std::filesystem::path& programFolder,
                                            std::string_view partID);

// Asks the part for its identification and, when it belongs to the family, reads its
// configuration file into the per-part settings. `frequencyText` is the configuration frame's
// crystal frequency in MHz, used when "Other crystal" is chosen. True when the part answered
// and belongs to the family, whatever the file holds.
bool IdentifyPart(Link& link, Messages& messages, const std::filesystem::path& programFolder,
                  std::string_view frequencyText);

// Timer-3 values for 115200 baud from CoreFrequency.
void ComputeT3Settings(GlobalVariables& g);

}  // namespace torrin
