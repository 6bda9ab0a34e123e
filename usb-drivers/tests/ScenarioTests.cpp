// The scenario of a plain run, read from the SIMBOARD_* environment variables, and the ID
// EEPROM contents a scenario can give the board.

#include <cstdlib>
#include <functional>

#include "SimBoardFixture.h"

namespace simboard::testing {
namespace {

// Clearing every variable here, in both SetUp and TearDown, keeps values from the process
// environment or an earlier test out of each case.
constexpr const char* kVariables[] = {"SIMBOARD_BOARD_TYPE",        "SIMBOARD_PART_ID",
                                      "SIMBOARD_FIRMWARE_REVISION", "SIMBOARD_EEPROM",
                                      "SIMBOARD_INTERFACE",         "SIMBOARD_FINGER"};

class ScenarioTest : public SimBoardTest {
protected:
    void SetUp() override {
        SimBoardTest::SetUp();
        // This runs after the base SetUp has reset the board, so the environment only matters to
        // SimBoard_EnvironmentScenario calls made by the test.
        for (const char* name : kVariables) unsetenv(name);
    }
    void TearDown() override {
        for (const char* name : kVariables) unsetenv(name);
        SimBoardTest::TearDown();
    }

    // The scenario of the environment, and what it wrote to standard error.
    std::pair<SimBoardScenario, std::string> FromEnvironment() {
        SimBoardScenario scenario;
        ::testing::internal::CaptureStderr();
        SimBoard_EnvironmentScenario(&scenario);
        return {scenario, ::testing::internal::GetCapturedStderr()};
    }

    static int ProductId(const SimBoardScenario& scenario) {
        // Bytes 3 and 4 hold the product ID with the low byte first: 0x30 then 0xB0 give 0xB030.
        return scenario.eeprom[4] << 8 | scenario.eeprom[3];
    }
};

// With nothing set, every field equals the default scenario, the finger is on, and nothing is
// written to standard error.
TEST_F(ScenarioTest, WithoutVariablesAPlainRunIsTheDefaultBoardWithItsFinger) {
    const auto [scenario, errors] = FromEnvironment();
    SimBoardScenario expected;
    SimBoard_DefaultScenario(&expected);
    EXPECT_EQ(scenario.boardType, 1);
    EXPECT_EQ(scenario.partId, 0x1472);
    EXPECT_EQ(scenario.firmwareRevision, 0x41);
    EXPECT_EQ(scenario.serialInterface, 0x0004);
    EXPECT_EQ(std::vector<std::uint8_t>(scenario.eeprom, scenario.eeprom + 256),
              std::vector<std::uint8_t>(expected.eeprom, expected.eeprom + 256));
    EXPECT_EQ(scenario.demoFinger, 1);
    EXPECT_EQ(errors, "");
}

TEST_F(ScenarioTest, EachVariableChoosesItsPartOfTheScenario) {
    struct Case {
        const char* name;
        const char* value;
        // A std::function gives the lambdas and the static ProductId one type, so every case can
        // share this column.
        std::function<int(const SimBoardScenario&)> field;
        int expected;
    };
    const auto boardType = [](const SimBoardScenario& s) { return s.boardType; };
    const auto partId = [](const SimBoardScenario& s) { return s.partId; };
    const auto revision = [](const SimBoardScenario& s) { return s.firmwareRevision; };
    const auto interface = [](const SimBoardScenario& s) { return s.serialInterface; };
    const auto finger = [](const SimBoardScenario& s) { return s.demoFinger; };
    // Numbers may be decimal or 0x hexadecimal, so "4660" and "0x1234" give the same value. Words
    // ignore case. I2C:n adds its address pins to 0x0004, so I2C:3 gives 0x0007.
    const Case cases[] = {
        {"SIMBOARD_BOARD_TYPE", "58", boardType, 58},
        {"SIMBOARD_BOARD_TYPE", "70", boardType, 70},
        {"SIMBOARD_BOARD_TYPE", "0", boardType, 0},
        {"SIMBOARD_BOARD_TYPE", "0x2A", boardType, 42},
        {"SIMBOARD_PART_ID", "0xE622", partId, 0xE622},
        {"SIMBOARD_PART_ID", "4660", partId, 0x1234},
        {"SIMBOARD_FIRMWARE_REVISION", "0x23", revision, 0x23},
        {"SIMBOARD_INTERFACE", "SPI", interface, 0x0000},
        {"SIMBOARD_INTERFACE", "i2c", interface, 0x0004},
        {"SIMBOARD_INTERFACE", "I2C:3", interface, 0x0007},
        {"SIMBOARD_FINGER", "off", finger, 0},
        {"SIMBOARD_FINGER", "ON", finger, 1},
        {"SIMBOARD_EEPROM", "other", ProductId, 0xB030},
        {"SIMBOARD_EEPROM", "blank", ProductId, 0xFFFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + "=" + c.value);
        setenv(c.name, c.value, 1);
        const auto [scenario, errors] = FromEnvironment();
        EXPECT_EQ(c.field(scenario), c.expected);
        EXPECT_EQ(errors, "");
        // Unsetting the variable after each case keeps two different variables from combining in
        // later cases.
        unsetenv(c.name);
    }
}

// A rejected value makes the call write exactly one line naming the variable, the quoted value,
// the accepted forms and the default; every scenario field stays at its default. 0x10000 is one
// past 65535, and I2C:4 is past the last pin setting.
TEST_F(ScenarioTest, ABadValueKeepsTheDefaultAndSaysSoOnOneLine) {
    struct Case {
        const char* name;
        const char* value;
        const char* line;
    };
    const Case cases[] = {
        {"SIMBOARD_BOARD_TYPE", "fifty-eight",
         "simulated board: SIMBOARD_BOARD_TYPE=\"fifty-eight\" is not accepted (1, 58, 70 or "
         "another number 0-65535, decimal or 0x hexadecimal); using the default 1\n"},
        {"SIMBOARD_PART_ID", "0x10000",
         "simulated board: SIMBOARD_PART_ID=\"0x10000\" is not accepted (a number 0-65535, "
         "decimal or 0x hexadecimal); using the default 0x1472\n"},
        {"SIMBOARD_FIRMWARE_REVISION", "4.1",
         "simulated board: SIMBOARD_FIRMWARE_REVISION=\"4.1\" is not accepted (a number "
         "0-65535, decimal or 0x hexadecimal); using the default 0x41\n"},
        {"SIMBOARD_EEPROM", "empty",
         "simulated board: SIMBOARD_EEPROM=\"empty\" is not accepted (match, other or blank); "
         "using the default match\n"},
        {"SIMBOARD_INTERFACE", "I2C:4",
         "simulated board: SIMBOARD_INTERFACE=\"I2C:4\" is not accepted (SPI, I2C or I2C:0 to "
         "I2C:3 with the address pins); using the default I2C\n"},
        {"SIMBOARD_FINGER", "",
         "simulated board: SIMBOARD_FINGER=\"\" is not accepted (on or off); using the default "
         "on\n"},
    };
    SimBoardScenario defaults;
    SimBoard_DefaultScenario(&defaults);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setenv(c.name, c.value, 1);
        const auto [scenario, errors] = FromEnvironment();
        EXPECT_EQ(errors, c.line);
        EXPECT_EQ(scenario.boardType, defaults.boardType);
        EXPECT_EQ(scenario.partId, defaults.partId);
        EXPECT_EQ(scenario.firmwareRevision, defaults.firmwareRevision);
        EXPECT_EQ(scenario.serialInterface, defaults.serialInterface);
        EXPECT_EQ(ProductId(scenario), ProductId(defaults));
        EXPECT_EQ(scenario.demoFinger, 1);
        unsetenv(c.name);
    }
}

// With "match", the product ID follows the part ID; with "other", it is the next of 0xB030, 0xB031
// and 0xB032, wrapping from 0xB032 to 0xB030. The part IDs 0x1470 and 0x1234 both get 0xB032.
TEST_F(ScenarioTest, TheEepromMatchesThePartIdOrCarriesTheNextProductId) {
    struct Case {
        const char* partId;
        int match;
        int other;
    };
    const Case cases[] = {{"0xE622", 0xB030, 0xB031},
                          {"0xE630", 0xB031, 0xB032},
                          {"0x1470", 0xB032, 0xB030},
                          {"0x1234", 0xB032, 0xB030}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.partId);
        setenv("SIMBOARD_PART_ID", c.partId, 1);
        setenv("SIMBOARD_EEPROM", "match", 1);
        const SimBoardScenario match = FromEnvironment().first;
        EXPECT_EQ(ProductId(match), c.match);
        // The first nine bytes are 0xC0, the vendor ID low byte then high byte, the product ID low
        // byte then high byte, three zeros, and 0xFF.
        EXPECT_EQ(std::vector<int>(match.eeprom, match.eeprom + 9),
                  (std::vector<int>{0xC0, SIM_BOARD_VENDOR_ID & 0xFF, SIM_BOARD_VENDOR_ID >> 8,
                                    c.match & 0xFF, c.match >> 8, 0, 0, 0, 0xFF}));
        setenv("SIMBOARD_EEPROM", "other", 1);
        EXPECT_EQ(ProductId(FromEnvironment().first), c.other);
    }
}

// Every choice is checked through USB reads: board register 6 for the type, chip register 0x017
// for the part, board register 1 for the revision and board register 8 for the interface. I2C:2
// reads as 0x0004 + 2.
TEST_F(ScenarioTest, TheBoardAnswersOnUsbAsTheEnvironmentChose) {
    setenv("SIMBOARD_BOARD_TYPE", "58", 1);
    setenv("SIMBOARD_PART_ID", "0xE630", 1);
    setenv("SIMBOARD_FIRMWARE_REVISION", "0x23", 1);
    setenv("SIMBOARD_INTERFACE", "I2C:2", 1);
    setenv("SIMBOARD_EEPROM", "other", 1);
    Reset(FromEnvironment().first);
    BroughtUp();
    EXPECT_EQ(ReadOne(6, kBoard), 58);
    EXPECT_EQ(ReadOne(0x017, kChip), 0xE630);
    EXPECT_EQ(ReadOne(1, kBoard), 0x23);
    EXPECT_EQ(ReadOne(8, kBoard), 0x0006);
    std::array<std::uint8_t, 64> eeprom{};
    // The reply starts at the EEPROM's product ID, so eeprom[0] and eeprom[1] are bytes 3 and 4 of
    // the scenario's EEPROM.
    ASSERT_EQ(Vendor_Request(handle, 0xE2, 3, 1, 1, 64, eeprom.data()), 0);
    EXPECT_EQ(eeprom[0], 0x32);  // product 0xB032, where this chip asks for 0xB031
    EXPECT_EQ(eeprom[1], 0xB0);
}

}  // namespace
}  // namespace simboard::testing
