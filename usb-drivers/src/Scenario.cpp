#include "Scenario.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

namespace simboard {

namespace {

constexpr std::uint16_t kDefaultPartId = 0x1472;
constexpr std::uint16_t kDefaultBoardType = 1;
constexpr std::uint16_t kDefaultFirmwareRevision = 0x41;
constexpr std::uint16_t kSpi = 0x0000;
constexpr std::uint16_t kI2c = 0x0004;  // address pins in bits 1-0

// The product ID whose record a chip asks of the ID EEPROM: 0xB030 and 0xB031 for two chips
// of their own, 0xB032 for every other one (chips below 0x1470 are never checked).
std::uint16_t matchingProductId(std::uint16_t partId) {
    if (partId == 0xE622) return 0xB030;
    if (partId == 0xE630) return 0xB031;
    return SIM_BOARD_PRODUCT_ID;
}

// Another product ID of the same family: the next of 0xB030, 0xB031, 0xB032.
std::uint16_t otherProductId(std::uint16_t partId) {
    return static_cast<std::uint16_t>(0xB030 + (matchingProductId(partId) - 0xB030 + 1) % 3);
}

std::string lowered(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

// A register value: decimal, or hexadecimal after 0x.
std::optional<std::uint16_t> registerValue(std::string_view text) {
    int base = 10;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
        base = 16;
    }
    unsigned value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || value > 0xFFFF)
        return std::nullopt;
    return static_cast<std::uint16_t>(value);
}

std::optional<EepromContent> eepromContent(std::string_view text) {
    const std::string word = lowered(text);
    if (word == "match") return EepromContent::kMatch;
    if (word == "other") return EepromContent::kOther;
    if (word == "blank") return EepromContent::kBlank;
    return std::nullopt;
}

// SPI, I2C (address pins 0) or I2C:N with the address pins N, 0 to 3.
std::optional<std::uint16_t> serialInterface(std::string_view text) {
    const std::string word = lowered(text);
    if (word == "spi") return kSpi;
    if (word == "i2c") return kI2c;
    if (word.size() == 5 && word.starts_with("i2c:") && word[4] >= '0' && word[4] <= '3')
        return static_cast<std::uint16_t>(kI2c | (word[4] - '0'));
    return std::nullopt;
}

std::optional<bool> onOff(std::string_view text) {
    const std::string word = lowered(text);
    if (word == "on") return true;
    if (word == "off") return false;
    return std::nullopt;
}

class EnvironmentReader {
public:
    EnvironmentReader(EnvironmentLookup lookup, std::ostream& warnings)
        : lookup_(lookup), warnings_(warnings) {}

    // The variable's value read by parse, or fallback when it is unset or not accepted.
    template <typename T, typename Parse>
    T Read(const char* name, Parse parse, T fallback, const char* accepted,
           const char* fallbackText) {
        const char* text = lookup_(name);
        if (text == nullptr) return fallback;
        if (const std::optional<T> value = parse(text)) return *value;
        warnings_ << "simulated board: " << name << "=\"" << text << "\" is not accepted ("
                  << accepted << "); using the default " << fallbackText << "\n";
        return fallback;
    }

private:
    EnvironmentLookup lookup_;
    std::ostream& warnings_;
};

}  // namespace

SimBoardScenario DefaultScenario() {
    SimBoardScenario scenario;
    std::memset(&scenario, 0, sizeof scenario);
    scenario.partId = kDefaultPartId;
    scenario.boardType = kDefaultBoardType;
    scenario.firmwareRevision = kDefaultFirmwareRevision;
    scenario.serialInterface = kI2c;
    FillEeprom(scenario, EepromContent::kMatch);
    scenario.seed = 1;
    scenario.demoFinger = 0;
    return scenario;
}

// The record as the board's USB controller loads it at power-up: 0xC0, vendor ID, product ID,
// device ID 0 and configuration byte 0, little-endian; the rest of the EEPROM is erased.
void FillEeprom(SimBoardScenario& scenario, EepromContent content) {
    std::memset(scenario.eeprom, 0xFF, sizeof scenario.eeprom);
    if (content == EepromContent::kBlank) return;
    const std::uint16_t product = content == EepromContent::kMatch
                                      ? matchingProductId(scenario.partId)
                                      : otherProductId(scenario.partId);
    const std::uint8_t record[8] = {0xC0,
                                    SIM_BOARD_VENDOR_ID & 0xFF,
                                    SIM_BOARD_VENDOR_ID >> 8,
                                    static_cast<std::uint8_t>(product & 0xFF),
                                    static_cast<std::uint8_t>(product >> 8),
                                    0,
                                    0,
                                    0};
    std::memcpy(scenario.eeprom, record, sizeof record);
}

SimBoardScenario ScenarioFromEnvironment(EnvironmentLookup lookup, std::ostream& warnings) {
    EnvironmentReader env(lookup, warnings);
    constexpr const char* kNumber = "a number 0-65535, decimal or 0x hexadecimal";
    SimBoardScenario scenario = DefaultScenario();
    scenario.boardType =
        env.Read("SIMBOARD_BOARD_TYPE", registerValue, kDefaultBoardType,
                 "1, 58, 70 or another number 0-65535, decimal or 0x hexadecimal", "1");
    scenario.partId =
        env.Read("SIMBOARD_PART_ID", registerValue, kDefaultPartId, kNumber, "0x1472");
    scenario.firmwareRevision = env.Read("SIMBOARD_FIRMWARE_REVISION", registerValue,
                                         kDefaultFirmwareRevision, kNumber, "0x41");
    FillEeprom(scenario, env.Read("SIMBOARD_EEPROM", eepromContent, EepromContent::kMatch,
                                  "match, other or blank", "match"));
    scenario.serialInterface = env.Read("SIMBOARD_INTERFACE", serialInterface, kI2c,
                                        "SPI, I2C or I2C:0 to I2C:3 with the address pins", "I2C");
    scenario.demoFinger = env.Read("SIMBOARD_FINGER", onOff, true, "on or off", "on") ? 1 : 0;
    return scenario;
}

}  // namespace simboard
