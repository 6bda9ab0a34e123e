/*
 * Runs Torrin's action sequences and serial layer against a simulated part on the far end of a
 * pseudo-terminal, then checks both the status log and the bytes the part holds. Each test gets a
 * fresh temporary folder whose Ports/Com1 link points at the part's device, so the port layer
 * opens the pty under the name Com1. After every test, TearDown requires that the part found no
 * malformed frame.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ActionSequences.h"
#include "FakeView.h"
#include "PosixSerialPort.h"
#include "PtyPart.h"
#include "Run_Module.h"

namespace torrin {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Torrin's serial layer on Com1, linked to a simulated part on the far end of a pty pair.
class PtyDownloadTest : public ::testing::Test {
protected:
    // The link must exist before Form_Load, because start-up already opens Com1.
    void SetUp() override {
        folder.AddConfigurationFiles();
        std::filesystem::create_directory(folder.Path() / "Ports");
        std::filesystem::create_symlink(part.DevicePath(), folder.Path() / "Ports" / "Com1");
    }
    // Runs after the test body, so a frame whose count or checksum the part rejected fails even a
    // test whose log looked right.
    void TearDown() override {
        part.WithPart([](sim::VantorPart& p) { EXPECT_THAT(p.FrameErrors(), IsEmpty()); });
    }

    test::TempFolder folder;
    sim::PtyPart part;
    PosixSerialPort port{folder.Path() / "Ports"};
    GlobalVariables g;
    test::FakeView view;
    ActionSequences actions{g, port, view, folder.Path()};
};

TEST_F(PtyDownloadTest, CompleteDownloadLeavesTheExpectedLogAndPart) {
    // Three bytes go to 0000h (02 00 30) and two to F000h (5A A5); the CodeByte checks below read
    // 0001h, 0002h and F001h from these records.
    const auto hex =
        folder.Write("code.hex", ":03000000020030CB\r\n:02F000005AA50F\r\n:00000001FF\r\n");
    const auto data = folder.Write("data.txt", "1,DE-AD-BE-EF\r\n");
    actions.Form_Load();
    g.DownloadMode = kCodeAndData;
    g.VerifyAfterDownload = true;
    g.LockMode = true;
    g.RunAfterDownload = true;
    view.files = {hex, data};
    actions.DownloadButton_Click();

    EXPECT_EQ(
        view.LogLines(),
        (std::vector<std::string>{
            "", "Configuration: COM1, 9600 baud", "RESETTING PART: OK", "Baudrate = 115200... OK",
            "ERASING CODE AND DATA... OK", "DOWNLOADING CODE [" + hex + "]:..........OK",
            "VERIFYING USER CODE: ... OK", "DOWNLOADING DATA [" + data + "]:..........OK",
            "DOWNLOADING SECURITY BITS: ... OK", "Baudrate = 9600... OK",
            "STARTING USER CODE: ... OK"}));
    EXPECT_THAT(view.shown, IsEmpty());
    part.WithPart([](sim::VantorPart& p) {
        EXPECT_EQ(p.CodeByte(0x0001), 0x00);
        EXPECT_EQ(p.CodeByte(0x0002), 0x30);
        EXPECT_EQ(p.CodeByte(0xF001), 0xA5);
        EXPECT_THAT(p.DataPage(1), ElementsAre(0xDE, 0xAD, 0xBE, 0xEF));
        // Security starts at 0x07 in the part; the locked download leaves it at 6.
        EXPECT_EQ(p.SecurityByte(), 6);
        EXPECT_EQ(p.BootloadByte(), 0xFF);
        EXPECT_EQ(p.StartedAt(), 0);
        EXPECT_EQ(p.Baudrate(), 9600);
        EXPECT_EQ(p.NoiseBytes(), 0);
        // The commands begin with the start-up identify, the identify after reset, the switch up
        // and the erase.
        EXPECT_EQ(p.Commands().substr(0, 4), "IIBA");
        EXPECT_EQ(p.Commands().back(), 'U');
    });
}

TEST_F(PtyDownloadTest, PartAnswersOnlyAtTheRateItWasSwitchedTo) {
    actions.Form_Load();
    ASSERT_TRUE(actions.OpenCommPort());
    ASSERT_TRUE(actions.ChangeBaudrate(115200));
    EXPECT_EQ(g.PCBaudrate, 115200);
    test::RecordingProgress progress;
    Link link{g, port, progress};
    EXPECT_TRUE(RunUserCode(link));  // on the port reopened at 115200

    PosixSerialPort other{folder.Path() / "Ports"};
    actions.CloseCommPort();
    // The actions closed their port, so this second port at 9600 reaches a part still at 115200,
    // which treats the bytes as noise and sends nothing within 100 ms.
    const auto slow = other.Open(9600, 1);
    ASSERT_NE(slow, 0);
    const auto frame = RunFrame(0);
    other.Write(slow, frame.data(), static_cast<std::int32_t>(frame.size()));
    std::uint8_t reply = 0;
    EXPECT_NE(other.Read(slow, &reply, 1, 100), 1);
    other.Close(slow);

    ASSERT_TRUE(actions.OpenCommPort());
    ASSERT_TRUE(actions.ChangeBaudrate(9600));
    EXPECT_EQ(g.PCBaudrate, 9600);
    EXPECT_TRUE(RunUserCode(link));
    actions.CloseCommPort();
    part.WithPart([&](sim::VantorPart& p) {
        // Every byte of the run frame sent at the wrong rate counted as noise.
        EXPECT_EQ(p.NoiseBytes(), static_cast<int>(frame.size()));
        EXPECT_EQ(p.Baudrate(), 9600);
    });
}

TEST_F(PtyDownloadTest, PortHeldElsewhereIsReportedAtStartUp) {
    PosixSerialPort other{folder.Path() / "Ports"};
    const auto held = other.Open(9600, 1);
    ASSERT_NE(held, 0);
    actions.Form_Load();
    // Exactly one message, because another port opened Com1 before start-up.
    EXPECT_THAT(view.shown, ElementsAre(test::ShownMessage{"Com Port Already Open by another host",
                                                           "Warning"}));
    other.Close(held);
}

}  // namespace
}  // namespace torrin
