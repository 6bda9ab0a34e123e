/*
 * Identifies the part and prepares its per-part settings. IdentifyPart exchanges the
 * identification request and checks the reply's first seven characters against the family. It
 * records the reply, reads the matching configuration file, and fills in the timer-3 values when
 * the fast rate is on and the file left T3CON at 0.
 */
#include "Reset_Module.h"

#include <cmath>

#include "NumberText.h"
#include "PartConfigurationFile.h"

namespace torrin {

namespace {

constexpr std::int32_t kTimer3Base = 3686400;

bool IsLetterOrDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The two characters that name the file must not lead the path anywhere else.
bool NamesAPart(std::string_view partID) {
    return partID.size() == 7 && partID.starts_with(kFamilyPrefix) && IsLetterOrDigit(partID[5]) &&
           IsLetterOrDigit(partID[6]);
}

}  // namespace

std::filesystem::path PartConfigurationPath(const std::filesystem::path& programFolder,
                                            std::string_view partID) {
    // For "OVR 812" this gives Configuration/Zeph812.txt under the program folder.
    return programFolder / "Configuration" / ("Zeph8" + std::string(partID.substr(5, 2)) + ".txt");
}

bool IdentifyPart(Link& link, Messages& messages, const std::filesystem::path& programFolder,
                  std::string_view frequencyText) {
    auto& g = link.g;
    const auto namesAPart = [](std::span<const std::uint8_t> reply) {
        return NamesAPart(std::string(reply.begin(), reply.begin() + 7));
    };
    const auto reply = link.Exchange(IdentifyRequest(), kIdentifyReplyLength, namesAPart);
    if (reply == Reply::Missing) return false;
    // The reply is recorded for any part that answered, even one outside the family, before the
    // family check decides the result.
    g.PartIDReply.assign(g.RxBuffer.begin(), g.RxBuffer.begin() + 14);
    g.PartID = g.PartIDReply.substr(0, 7);
    if (reply != Reply::Expected) return false;
    ReadPartConfigurationFile(PartConfigurationPath(programFolder, g.PartID), g, messages,
                              frequencyText);
    if (g.FastBaudrateOption && g.T3CON == 0) ComputeT3Settings(g);
    return true;
}

void ComputeT3Settings(GlobalVariables& g) {
    if (g.CoreFrequency < kTimer3Base) {
        g.T3CON = 0;
        g.T3FD = 0;
        return;
    }
    int d = 0;
    while (static_cast<std::int64_t>(kTimer3Base) << (d + 1) <= g.CoreFrequency) ++d;
    g.T3CON = static_cast<std::uint8_t>(128 + d);
    // Example: 11059200 Hz stops at d = 1, so T3CON is 129 and the divider is 2 * 11059200 / (2 *
    // 115200) - 64 = 32.
    const double divider = 2.0 * g.CoreFrequency / (std::ldexp(1.0, d) * 115200.0) - 64.0;
    g.T3FD = static_cast<std::uint8_t>(RoundHalfEven(divider));
}

}  // namespace torrin
