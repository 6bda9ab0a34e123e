/*
 * Compares the generated configuration header text with a golden fixture and runs CreateConfigFile
 * against the simulated board. The fixture loads known stage setup and control registers into the
 * chip model. CreateConfigFile first reads each stage's two connection registers and warns if any
 * input floats. It then asks for a save path and reads the twelve 8-register stage blocks and the
 * control registers. The tests check the exact read order and waits, and that a failure at any
 * step shows one writing error and leaves any existing file as it was.
 */
#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "BoardFixture.h"
#include "CommonDialog.h"
#include "ConfigHeader.h"
#include "NamedPipe.h"
#include "OrdinaryUser.h"

namespace tessel {
namespace {

using namespace testing;

// The setup behind the golden header: stages 0, 1, 4 and 5 single-ended (bits 15-14 of stage
// 1's first register and bits 15-12 of stage 3's second are set and play no part), stage 2 with
// CIN3 "+" and CIN4 "-", the rest all on bias.
constexpr std::array<std::uint16_t, 12> kCinLow{0x3FFE, 0xFFFB, 0x3DBF, 0x3FFF, 0x3FFF, 0x3FFF,
                                                0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
constexpr std::array<std::uint16_t, 12> kCinHigh{0x0FFF, 0x0FFF, 0x0FFF, 0xFFFF, 0x07FF, 0x0FFE,
                                                 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
// The fixture copies these into chip registers 0-7, and they come back as the header's control
// section.
constexpr std::array<std::uint16_t, 8> kControl{0x00B2, 0x0FFF, 0x3230, 0x0419,
                                                0x0832, 0x0000, 0x0001, 0x0800};

// Builds one stage's 8-register block. For stage 3 it gives {kCinLow[3], kCinHigh[3], 0x0303,
// 0x2626, 1000, 300, 5000, 65535}, so a stage read from the wrong address shows up in its
// stage-dependent words.
std::array<std::uint16_t, 8> StageSetup(int stage) {
    const auto s = static_cast<std::uint16_t>(stage);
    return {kCinLow[stage],
            kCinHigh[stage],
            static_cast<std::uint16_t>(s * 0x0101),
            0x2626,
            1000,
            static_cast<std::uint16_t>(s * 100),
            5000,
            65535};
}

// Matches the chip setup of the fixture. powerUpInterrupt 0x33 has bits 0, 1, 4 and 5 set, one for
// each single-ended stage named above.
ConfigHeaderValues GoldenValues() {
    ConfigHeaderValues values;
    values.powerUpInterrupt = 0x33;
    for (int s = 0; s < 12; ++s) values.stageSetup[s] = StageSetup(s);
    values.control = kControl;
    return values;
}

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The fixture is found beside this source through __FILE__. An empty read is flagged so that a
// missing file fails plainly instead of as a long mismatch.
std::string Golden() {
    const auto path =
        std::filesystem::path(__FILE__).parent_path() / "fixtures/ConfigHeader.golden";
    const std::string text = ReadFile(path);
    EXPECT_FALSE(text.empty()) << "missing fixture " << path;
    return text;
}

// Splits on CRLF only. Text after the last CRLF is dropped, so a trailing unterminated line would
// make the count fall short.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
        lines.push_back(text.substr(start, end - start));
    }
    return lines;
}

TEST(ConfigHeaderText, MatchesTheGoldenFileByteForByte) {
    const std::string text = ConfigHeaderText(GoldenValues());
    EXPECT_EQ(text, Golden());
    EXPECT_EQ(Lines(text).size(), static_cast<std::size_t>(kConfigHeaderLineCount));
    EXPECT_EQ(text.substr(text.size() - 3), "}\r\n");
}

// Hex fields print without padding (0x0, 0xFFFF) and decimal fields print with one leading space.
// Entries 38-45 hold stage 0's StageBuffer[0..7].
TEST(ConfigHeaderText, NumberFormsOfTheExtremes) {
    ConfigHeaderValues values;
    values.stageSetup[0] = {0, 0xFFFF, 0, 0x2626, 1000, 0, 0, 65535};
    values.control[0] = 0xFFFF;
    values.powerUpInterrupt = 0xFFF;
    const auto lines = Lines(ConfigHeaderText(values));
    EXPECT_EQ(lines[18], "#define POWER_UP_INTERRUPT                          0xFFF");
    EXPECT_EQ(lines[38], "    StageBuffer[0]=0x0;");
    EXPECT_EQ(lines[39], "    StageBuffer[1]=0xFFFF;");
    EXPECT_EQ(lines[41], "    StageBuffer[3]=0x2626;");
    EXPECT_EQ(lines[42], "    StageBuffer[4]= 1000;");
    EXPECT_EQ(lines[45], "    StageBuffer[7]= 65535;");
    // control[0] prints as PWR_CONTROL, and the unset AMB_COMP_CTRL0 entry prints as 0x0.
    EXPECT_EQ(lines[207], "    QM4730Registers[PWR_CONTROL]=0xFFFF;");
    EXPECT_EQ(lines[211], "    QM4730Registers[AMB_COMP_CTRL0]=0x0;");
}

// Single-ended means one side counts inputs and the other counts none, so all-bias {0, 0} is
// neither.
TEST(IsSingleEnded, ExactlyOneSideHasInputs) {
    EXPECT_TRUE(IsSingleEnded({1, 0, false}));
    EXPECT_TRUE(IsSingleEnded({0, 13, false}));
    EXPECT_FALSE(IsSingleEnded({0, 0, false}));
    EXPECT_FALSE(IsSingleEnded({1, 1, false}));
    // A floating input counts on both sides, so a floating stage is never single-ended.
    EXPECT_FALSE(IsSingleEnded({1, 2, true}));
}

// Loads the golden setup into the simulated chip and then clears the access log, so each test sees
// only CreateConfigFile's traffic. Stage s sits at 0x080 + 8*s (stage 2 at 0x090) and control sits
// in registers 0-7.
class CreateConfigFileTest : public BoardTest {
protected:
    CreateConfigFileTest() {
        for (int s = 0; s < 12; ++s) {
            const auto setup = StageSetup(s);
            for (int k = 0; k < 8; ++k) sim().WriteChipRegister(0x080 + 8 * s + k, setup[k]);
        }
        for (int r = 0; r < 8; ++r) sim().WriteChipRegister(r, kControl[r]);
        Forget();
    }
    std::string PathOf(const char* name) const { return dir.filePath(name).toStdString(); }
    void Create() { CreateConfigFile(dialog); }
    // Keeps only the writes, so a test can check that the command left the chip unchanged.
    std::vector<Access> Writes() const {
        std::vector<Access> writes;
        for (const auto& a : Accesses()) {
            if (a.write) writes.push_back(a);
        }
        return writes;
    }
    const std::vector<ShownMessage>& Shown() const { return seams.boxes.Shown(); }

    QTemporaryDir dir;
    platform::CommonDialog dialog;
};

const ShownMessage kFloating{
    "You have some inputs Floating. This is not recommended. Please Connect all unused inputs "
    "to Bias",
    48, "Tessel"};
const ShownMessage kWritingError{"Error in writing to file", 64, "Tessel"};

// The first 12 requests are each stage's two connection registers, read together before anything
// else.
std::vector<Access> ClassificationReads() {
    std::vector<Access> reads;
    for (int s = 0; s < 12; ++s) reads.push_back(ChipRead(0x080 + 8 * s, 2));
    return reads;
}

TEST_F(CreateConfigFileTest, WritesTheChipsSetupAsTheGoldenHeader) {
    seams.files.Answer(PathOf("config.h"));
    Create();

    EXPECT_EQ(ReadFile(PathOf("config.h")), Golden());
    EXPECT_TRUE(Shown().empty());

    std::vector<Access> expected = ClassificationReads();
    // 12 connection reads, 12 stage-block reads and 3 control reads make 27 requests, with one 5
    // ms wait each.
    for (int s = 0; s < 12; ++s) expected.push_back(ChipRead(0x080 + 8 * s, 8));
    expected.insert(expected.end(), {ChipRead(0x000, 1), ChipRead(0x002, 6), ChipRead(0x001, 6)});
    EXPECT_EQ(Accesses(), expected);
    EXPECT_EQ(seams.clock.Waits(), std::vector<int>(27, 5));

    ASSERT_EQ(seams.files.Requests().size(), 1u);
    const auto& request = seams.files.Requests()[0];
    EXPECT_TRUE(request.save);
    EXPECT_EQ(request.filter, "QM4730 Config .h Files(*.h)|*.h|All Files (*.*)|*.*");
    EXPECT_EQ(request.filterIndex, 1);
    EXPECT_EQ(request.flags, 4);
    EXPECT_EQ(request.fileName, "");
}

// No stage is single-ended here, so no interrupt bit is set.
TEST_F(CreateConfigFileTest, StandardSetupGivesNoInterruptBits) {
    for (int s = 0; s < 12; ++s) {
        sim().WriteChipRegister(0x080 + 8 * s, 0xFFFF);
        sim().WriteChipRegister(0x081 + 8 * s, 0x3FFF);
    }
    seams.files.Answer(PathOf("standard.h"));
    Create();
    EXPECT_EQ(Lines(ReadFile(PathOf("standard.h")))[18],
              "#define POWER_UP_INTERRUPT                          0x0");
    EXPECT_TRUE(Shown().empty());
}

TEST_F(CreateConfigFileTest, FloatingStageIsWarnedAboutAndGetsNoBit) {
    // Stage 4: CIN0 "- Input", CIN1 "Float", the rest on bias.
    sim().WriteChipRegister(0x0A0, 0x3FF1);
    seams.files.Answer(PathOf("floating.h"));
    Create();

    EXPECT_EQ(Shown(), std::vector<ShownMessage>{kFloating});
    const auto lines = Lines(ReadFile(PathOf("floating.h")));
    ASSERT_EQ(lines.size(), 223u);
    // The floating stage 4 drops bit 4 from the golden 0x33, leaving 0x23. Stage blocks are 14
    // entries apart, so stage 4's first buffer is entry 38 + 4*14 = 94.
    EXPECT_EQ(lines[18], "#define POWER_UP_INTERRUPT                          0x23");
    EXPECT_EQ(lines[94], "    StageBuffer[0]=0x3FF1;");
    EXPECT_TRUE(Writes().empty());
}

// The warning comes before the save dialog. Declining the dialog stops after the classification
// reads and creates no file.
TEST_F(CreateConfigFileTest, CancelAfterTheWarningReportsTheErrorAndWritesNothing) {
    sim().WriteChipRegister(0x080, 0x3FFC);  // CIN0 floats
    seams.files.Answer(std::nullopt);
    Create();

    EXPECT_EQ(Shown(), (std::vector<ShownMessage>{kFloating, kWritingError}));
    EXPECT_EQ(Accesses(), ClassificationReads());
    EXPECT_TRUE(std::filesystem::is_empty(dir.path().toStdString()));
}

// The 20000-byte old file is longer than the header, so any leftover tail would break the match.
TEST_F(CreateConfigFileTest, ExistingFileIsReplacedNotAppendedTo) {
    const std::string path = PathOf("old.h");
    std::ofstream(path, std::ios::binary) << std::string(20000, 'x');
    seams.files.Answer(path);
    Create();
    EXPECT_EQ(ReadFile(path), Golden());
    EXPECT_TRUE(Shown().empty());
}

TEST_F(CreateConfigFileTest, FileThatCannotBeCreatedReportsTheError) {
    seams.files.Answer(PathOf("no-such-folder/config.h"));
    Create();
    EXPECT_EQ(Shown(), std::vector<ShownMessage>{kWritingError});
    EXPECT_FALSE(std::filesystem::exists(PathOf("no-such-folder")));
}

// Skipped when the helper reports that it could not set up a read-only file.
TEST_F(CreateConfigFileTest, FileTheUserMayNotWriteIsRefusedAndKept) {
    const OrdinaryUser user;
    if (!user.Failure().empty()) GTEST_SKIP() << user.Failure();
    const std::filesystem::path path = user.ReadOnlyFile("config.h", "old content");
    seams.files.Answer(path.string());
    Create();
    EXPECT_EQ(Shown(), std::vector<ShownMessage>{kWritingError});
    EXPECT_EQ(ReadFile(path.string()), "old content");
}

TEST_F(CreateConfigFileTest, ANamedPipeIsRefusedAtOnce) {
    const NamedPipe pipe(PathOf("chip config.h"));
    if (!pipe.Failure().empty()) GTEST_SKIP() << pipe.Failure();
    seams.files.Answer(pipe.Path().string());
    Create();
    // Waited being false means opening the pipe did not block for a reader. The pipe itself must
    // stay in place.
    EXPECT_FALSE(pipe.Waited());
    EXPECT_EQ(Shown(), std::vector<ShownMessage>{kWritingError});
    EXPECT_TRUE(std::filesystem::is_fifo(pipe.Path()));
}

// A reply that stores no values must not become a header of made-up values, nor cost the
// file that was there.
TEST_F(CreateConfigFileTest, ReadThatStoresNothingKeepsTheOldFile) {
    // failingRequest counts requests from the start. 3 falls among the 12 connection reads, 19 is
    // the seventh stage-block read, and 27 is the last control read. dialogs is 0 when the failure
    // comes before the save dialog and 1 when it comes after.
    struct Case {
        const char* what;
        int failingRequest;
        std::size_t dialogs;
    };
    const Case cases[] = {
        {"a connection read", 3, 0},
        {"a stage setup read", 12 + 7, 1},
        {"the last control read", 27, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = PathOf("kept.h");
        std::ofstream(path, std::ios::binary) << "old content";
        const std::size_t dialogsBefore = seams.files.Requests().size();
        const std::size_t shownBefore = Shown().size();
        seams.files.Answer(path);
        // Each case arms the fault and clears it afterwards, so the next case starts clean.
        sim().InjectFault(SIM_FAULT_WRONG_ECHO, c.failingRequest);
        Create();
        sim().ClearFaults();

        EXPECT_EQ(ReadFile(path), "old content");
        EXPECT_EQ(seams.files.Requests().size() - dialogsBefore, c.dialogs);
        ASSERT_EQ(Shown().size(), shownBefore + 1);
        EXPECT_EQ(Shown().back(), kWritingError);
        // Only kept.h may remain, so no temporary or partial file is left behind.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path().toStdString()),
                                std::filesystem::directory_iterator{}),
                  1);
    }
}

}  // namespace
}  // namespace tessel
