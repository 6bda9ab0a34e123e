/*
 * Tests how IdentifyPart turns a simulated part's identification reply into settings. It opens
 * that part's configuration file in a temporary folder, warns about bad lines without stopping,
 * refuses unusable replies, and derives the clock, baud rate and Timer-3 values. The fixture
 * connects a simulated part to a simulated serial port and a Link over freshly defaulted settings.
 * Each test writes the file, adjusts the part or the settings, calls Identify, then inspects the
 * settings and the recorded warnings. Parameterized suites cover refused replies and single-line
 * faults; the other tests cover the crystal frequency, a decimal-comma locale, the shipped files
 * and the rate helpers.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "CrystalRates.h"
#include "NumberText.h"
#include "Reset_Module.h"
#include "SimulatedSerialPort.h"
#include "TestSupport.h"

namespace torrin {
namespace {

using test::ShownMessage;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

const std::vector<std::string> kZeph812 = {"CodeSize = 62464",
                                           "DataSize = 1023",
                                           "QuickDownloadOption = True",
                                           "FastBaudrateOption = True",
                                           "SecurityBitsOption = False",
                                           "BootloadOption = True",
                                           "VerifyAfterDownloadOption = True",
                                           "T3CON = 0",
                                           "T3FD = 0",
                                           "T3CON9600 = 133",
                                           "T3FD9600 = 8",
                                           "XTAL = 1",
                                           "fcore = 11059200"};

// Ends every line with CRLF, the last one included, so the file keeps the layout of a Windows text
// file; an empty list gives an empty file.
std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& line : lines) text += line + "\r\n";
    return text;
}

// Members are built in declaration order, so part must come before the port that refers to it, and
// g and progress before the Link that binds them. Reordering them would hand references to
// unconstructed objects.
class IdentifyTest : public ::testing::Test {
protected:
    void SetUp() override {
        LoadDefaultData(g);
        g.PortHandle = port.Open(9600, 1);
    }
    // The tests expect this path to be the one IdentifyPart opens for the simulated part's default
    // "OVR 812" reply.
    void WriteFile(const std::vector<std::string>& lines) {
        folder.Write("Configuration/Zeph812.txt", Joined(lines));
    }
    std::string FilePath() const {
        return (folder.Path() / "Configuration" / "Zeph812.txt").string();
    }
    // The frequency text stands for the user's crystal frequency box. Only tests that preset
    // crystal type 2 rely on it, and those tests pass a real value.
    bool Identify(std::string_view frequency = "0") {
        return IdentifyPart(link, messages, folder.Path(), frequency);
    }

    sim::VantorPart part;
    sim::SimulatedSerialPort port{part};
    GlobalVariables g;
    test::RecordingProgress progress;
    test::RecordingMessages messages;
    Link link{g, port, progress};
    test::TempFolder folder;
};

// With FastBaudrateOption True, the file's zero Timer-3 values are replaced by values computed
// from fcore. The reply is kept with its trailing blank, while PartID holds only the family and
// number.
TEST_F(IdentifyTest, FamilyPartReadsItsFile) {
    WriteFile(kZeph812);
    EXPECT_TRUE(Identify());
    EXPECT_THAT(messages.shown, IsEmpty());
    EXPECT_EQ(g.PartIDReply, "OVR 812 V2.41 ");
    EXPECT_EQ(g.PartID, "OVR 812");
    EXPECT_EQ(g.CodeSize, 62464);
    EXPECT_EQ(g.DataSize, 1023);
    EXPECT_TRUE(g.QuickDownloadOption);
    EXPECT_FALSE(g.SecurityBitsOption);
    EXPECT_EQ(g.T3CON9600, 133);
    EXPECT_EQ(g.T3FD9600, 8);
    EXPECT_EQ(g.CrystalType, 1);
    EXPECT_EQ(g.CoreFrequency, 11059200);
    EXPECT_EQ(g.PCBaudrate, 9600);
    EXPECT_EQ(g.T3CON, 0x81);  // computed from the core clock
    EXPECT_EQ(g.T3FD, 0x20);
}

// An empty fault means the part answers normally, so only the identification text is wrong.
struct ReplyCase {
    const char* name;
    std::string identification;
    std::optional<sim::Fault> fault;
};

class IdentifyReplyTest : public IdentifyTest, public ::testing::WithParamInterface<ReplyCase> {};

// The second file sits at the path the "OVR 8/." reply would form, since Zeph + "8/." + ".txt"
// gives "Zeph8/..txt". The test therefore fails if that name is used rather than refused. No
// warning is expected, unlike a missing file, and CodeSize must stay at zero.
TEST_P(IdentifyReplyTest, IsRefusedWithoutOpeningAFile) {
    WriteFile(kZeph812);
    folder.Write("Configuration/Zeph8/..txt", Joined(kZeph812));
    part.SetIdentification(GetParam().identification);
    if (GetParam().fault) part.FailFrame(sim::kIdentify, 1, *GetParam().fault);
    EXPECT_FALSE(Identify());
    EXPECT_EQ(g.CodeSize, 0);
    EXPECT_THAT(messages.shown, IsEmpty());
}

// Covers a lower-case prefix, a different family, a slash or blank inside the name, and a reply
// cut short or never sent; every one of these must be refused.
INSTANTIATE_TEST_SUITE_P(
    Identification, IdentifyReplyTest,
    ::testing::Values(ReplyCase{"LowerCasePrefix", "ovr 812 V2.41", {}},
                      ReplyCase{"OtherFamily", "OVR 912 V2.41", {}},
                      ReplyCase{"NameLeavesTheFolder", "OVR 8/. V2.41", {}},
                      ReplyCase{"NameWithABlank", "OVR 8 2 V2.41", {}},
                      ReplyCase{"ShortReply", "OVR 812 V2.41", sim::Fault::ShortReply},
                      ReplyCase{"NoReply", "OVR 812 V2.41", sim::Fault::Silence}),
    [](const auto& info) { return std::string(info.param.name); });

// Errors lists the line numbers expected in "Error in Line" warnings, in order. Holds checks the
// one setting that line controls.
struct LineCase {
    const char* name;
    int line;          // 1 to 13
    std::string text;  // replaces that line; empty removes it and those after it
    std::vector<int> errors;
    std::function<bool(const GlobalVariables&)> holds;
};

class ConfigurationLineTest : public IdentifyTest,
                              public ::testing::WithParamInterface<LineCase> {};

TEST_P(ConfigurationLineTest, BadLineKeepsItsSettingAndNamesLineAndPath) {
    const auto& c = GetParam();
    auto lines = kZeph812;
    if (c.text.empty()) {
        lines.resize(static_cast<std::size_t>(c.line - 1));
    } else {
        lines[static_cast<std::size_t>(c.line - 1)] = c.text;
    }
    WriteFile(lines);
    g.CodeSize = 4096;
    g.CoreFrequency = 1;
    EXPECT_TRUE(Identify());
    std::vector<ShownMessage> expected;
    for (int n : c.errors) {
        expected.push_back({"Error in Line " + std::to_string(n) + " of " + FilePath(), "Warning"});
    }
    EXPECT_EQ(messages.shown, expected);
    EXPECT_TRUE(c.holds(g));
    EXPECT_EQ(g.DataSize, 1023);  // the other lines are still read
}

// These cases pin the parser's edges. Two blanks before the number are rejected, while trailing
// blanks are accepted. An over-long number is cut to its first eight digits. Options are
// case-sensitive, and one beginning with "True" counts as true. A byte above 255 is rejected. A
// bad XTAL line means the fcore line is never read.
INSTANTIATE_TEST_SUITE_P(
    Identification, ConfigurationLineTest,
    ::testing::Values(
        LineCase{
            "WrongKey", 1, "Codesize = 62464", {1}, [](auto& g) { return g.CodeSize == 4096; }},
        LineCase{
            "NotANumber", 1, "CodeSize = 62k64", {1}, [](auto& g) { return g.CodeSize == 4096; }},
        LineCase{"NumberAfterABlank",
                 1,
                 "CodeSize =  6246",
                 {1},
                 [](auto& g) { return g.CodeSize == 4096; }},
        LineCase{"BlanksAfterTheNumber",
                 1,
                 "CodeSize = 512  ",
                 {},
                 [](auto& g) { return g.CodeSize == 512; }},
        LineCase{"LongerThanItsWidth",
                 13,
                 "fcore = 123456789",
                 {},
                 [](auto& g) { return g.CoreFrequency == 12345678; }},
        LineCase{"OptionNeitherTrueNorFalse",
                 3,
                 "QuickDownloadOption = true",
                 {3},
                 [](auto& g) { return !g.QuickDownloadOption; }},
        LineCase{"OptionBeginningWithTrue",
                 3,
                 "QuickDownloadOption = Truely",
                 {},
                 [](auto& g) { return g.QuickDownloadOption; }},
        LineCase{
            "ByteTooLarge", 10, "T3CON9600 = 300", {10}, [](auto& g) { return g.T3CON9600 == 0; }},
        LineCase{"CrystalLineWrongSkipsTheClock",
                 12,
                 "XTAL 0",
                 {12},
                 [](auto& g) { return g.CoreFrequency == 1 && g.CrystalType == 0; }},
        LineCase{"CrystalDigitOutOfRange",
                 12,
                 "XTAL = 5",
                 {12},
                 [](auto& g) { return g.CrystalType == 0 && g.CoreFrequency == 1; }},
        LineCase{"ClockLineWrong",
                 13,
                 "fcore=11059200",
                 {13},
                 [](auto& g) { return g.CoreFrequency == 1 && g.CrystalType == 1; }},
        LineCase{"FileEndsEarly", 12, "", {12}, [](auto& g) { return g.CoreFrequency == 1; }}),
    [](const auto& info) { return std::string(info.param.name); });

// A missing file still lets Identify succeed. It produces exactly one warning that names the path,
// and earlier settings stay as they were.
TEST_F(IdentifyTest, MissingFileIsNamedAndChangesNothing) {
    g.CodeSize = 4096;
    EXPECT_TRUE(Identify());
    EXPECT_THAT(messages.shown, ElementsAre(ShownMessage{"Cannot open " + FilePath(), "Warning"}));
    EXPECT_EQ(g.CodeSize, 4096);
    EXPECT_EQ(g.PCBaudrate, 9600);
}

// With crystal type 2 preset, the clock comes from the frequency text: 12.582912 gives 12582912 Hz
// and a PC rate of 10473. The nonsense fcore line draws no warning.
TEST_F(IdentifyTest, OtherCrystalTakesTheFrequencyBoxAndSkipsTheClockLine) {
    auto lines = kZeph812;
    lines[12] = "nonsense";
    WriteFile(lines);
    g.CrystalType = 2;
    EXPECT_TRUE(Identify("12.582912"));
    EXPECT_THAT(messages.shown, IsEmpty());
    EXPECT_EQ(g.CrystalType, 2);
    EXPECT_EQ(g.CoreFrequency, 12582912);
    EXPECT_EQ(g.PCBaudrate, 10473);
}

// A desktop that writes a decimal comma changes none of the crystal's figures: the frequency
// keeps its fraction, so the rates and the Timer-3 values are those of the C locale.
TEST_F(IdentifyTest, CrystalFiguresAreTheSameUnderADecimalCommaLocale) {
    // The locale stays in force for the whole test; if it cannot be set up, the test is skipped
    // with the reason it gives.
    const test::DecimalCommaLocale locale;
    if (!locale.Unavailable().empty()) GTEST_SKIP() << locale.Unavailable();
    struct Case {
        const char* text;
        const char* plain;
        std::int32_t kernel;
        std::int32_t pc;
    };
    // Each case gives the input text, its plain point-separated form, and the kernel and PC rates
    // it must yield. "12.5 MHz" shows LeadingNumber stopping at the unit. 12.582912 shows the
    // kernel and PC rates differing (10923 against 10473).
    for (const auto c :
         {Case{"11.0592", "11.0592", 9600, 9600}, Case{"22.1184", "22.1184", 19200, 19200},
          Case{"12.582912", "12.582912", 10923, 10473}, Case{"3.6864", "3.6864", 3200, 3200},
          Case{"12.5 MHz", "12.5", 10851, 10473}}) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(PlainNumber(LeadingNumber(c.text)), c.plain);
        const auto core = CoreFrequencyOf(LeadingNumber(c.text));
        ASSERT_TRUE(core);
        EXPECT_EQ(KernelBaudrateFor(*core), c.kernel);
        EXPECT_EQ(PCBaudrateFor(*core), c.pc);
    }
    // Repeats the full identification under the same locale; the T3FD of 0x2D matches the
    // ComputeT3Settings case for 12582912 Hz.
    WriteFile(kZeph812);
    g.CrystalType = 2;
    EXPECT_TRUE(Identify("12.582912"));
    EXPECT_EQ(g.PCBaudrate, 10473);
    EXPECT_EQ(g.T3CON, 0x81);
    EXPECT_EQ(g.T3FD, 0x2D);
}

// Covers zero, a negative, a non-number and 300, which is above the range CoreFrequencyOf accepts.
// Each one must give exactly one warning and leave the earlier clock and rate in place.
TEST_F(IdentifyTest, OtherCrystalWithAnUnusableFrequencyIsRefused) {
    WriteFile(kZeph812);
    for (const char* frequency : {"0", "-5", "abc", "300"}) {
        SCOPED_TRACE(frequency);
        // Settings and messages are reset on every pass, so each frequency is judged alone rather
        // than after the previous one's outcome.
        messages.shown.clear();
        g.CrystalType = 2;
        g.CoreFrequency = 11059200;
        g.PCBaudrate = 9600;
        EXPECT_TRUE(Identify(frequency));
        EXPECT_THAT(messages.shown,
                    ElementsAre(ShownMessage{"Invalid Crystal Frequency", "Warning"}));
        EXPECT_EQ(g.CoreFrequency, 11059200);
        EXPECT_EQ(g.PCBaudrate, 9600);
    }
}

// With FastBaudrateOption False, no Timer-3 values are computed, so the file's 0 and 45 are kept
// as they are.
TEST_F(IdentifyTest, WithoutFastBaudrateTheTimerValuesStayAsTheFileGivesThem) {
    auto lines = kZeph812;
    lines[3] = "FastBaudrateOption = False";
    lines[8] = "T3FD = 45";
    WriteFile(lines);
    EXPECT_TRUE(Identify());
    EXPECT_EQ(g.T3CON, 0);
    EXPECT_EQ(g.T3FD, 45);
}

// Reads the configuration files copied from TORRIN_CONFIGURATION_FILES, one part after another.
// Closing the fixture's port first lets each pass open its own port.
TEST_F(IdentifyTest, ShippedPartFilesAreReadWithoutComplaint) {
    struct Case {
        const char* identification;
        std::int32_t codeSize;
        bool fastBaudrate;
        std::int16_t crystal;
        std::int32_t core;
        int t3con;
        int t3fd;
    };
    folder.AddConfigurationFiles();
    port.Close(g.PortHandle);
    for (const auto c : {Case{"OVR 812 V2.41", 62464, true, 0, 11059200, 0x81, 0x20},
                         Case{"OVR 816 V1.07", 8192, false, 0, 11059200, 0, 0},
                         Case{"OVR 832 V3.02", 63488, true, 1, 12582912, 0x81, 0x2D}}) {
        SCOPED_TRACE(c.identification);
        GlobalVariables fresh;
        LoadDefaultData(fresh);
        // A freshly defaulted copy replaces g, so one part's settings cannot leak into the next
        // case.
        g = fresh;
        g.PortHandle = port.Open(9600, 1);
        part.SetIdentification(c.identification);
        EXPECT_TRUE(Identify());
        port.Close(g.PortHandle);
        EXPECT_THAT(messages.shown, IsEmpty());
        EXPECT_EQ(g.CodeSize, c.codeSize);
        EXPECT_EQ(g.FastBaudrateOption, c.fastBaudrate);
        EXPECT_EQ(g.CrystalType, c.crystal);
        EXPECT_EQ(g.CoreFrequency, c.core);
        EXPECT_EQ(g.T3CON, c.t3con);
        EXPECT_EQ(g.T3FD, c.t3fd);
    }
}

// T3FD is preset to 99, so a case expecting 0, such as 2097152 Hz, proves the value is actually
// written.
TEST(ComputeT3Settings, DividerFromTheCoreClock) {
    struct Case {
        std::int32_t core;
        int t3con;
        int t3fd;
    };
    for (const auto c :
         {Case{11059200, 0x81, 0x20}, Case{3686400, 0x80, 0}, Case{12582912, 0x81, 0x2D},
          Case{16777216, 0x82, 0x09}, Case{2097152, 0, 0}}) {
        GlobalVariables g;
        g.CoreFrequency = c.core;
        g.T3FD = 99;
        ComputeT3Settings(g);
        EXPECT_EQ(g.T3CON, c.t3con) << c.core;
        EXPECT_EQ(g.T3FD, c.t3fd) << c.core;
    }
}

// CoreFrequencyOf takes megahertz and returns whole hertz, so 12.582912 becomes 12582912; zero,
// negative and very large inputs give no value. PCBaudrateFor gives none for a zero clock.
TEST(CrystalRates, RatesFromTheCoreClock) {
    EXPECT_EQ(PCBaudrateFor(11059200), 9600);
    EXPECT_EQ(PCBaudrateFor(22118400), 19200);
    EXPECT_EQ(PCBaudrateFor(12582912), 10473);
    EXPECT_EQ(KernelBaudrateFor(12582912), 10923);
    EXPECT_EQ(KernelBaudrateFor(11059200), 9600);
    EXPECT_EQ(PCBaudrateFor(265420800), std::nullopt);  // r = 0.5 rounds to 0
    EXPECT_EQ(PCBaudrateFor(0), std::nullopt);
    EXPECT_EQ(CoreFrequencyOf(12.582912), 12582912);
    EXPECT_EQ(CoreFrequencyOf(0), std::nullopt);
    EXPECT_EQ(CoreFrequencyOf(-1), std::nullopt);
    EXPECT_EQ(CoreFrequencyOf(5000), std::nullopt);
}

}  // namespace
}  // namespace torrin
