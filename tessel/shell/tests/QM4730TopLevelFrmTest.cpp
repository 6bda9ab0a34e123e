/*
 * Drives the QM4730 main window through its bring-up and use against a simulated board, with the
 * clock, message boxes, file dialogs and program end installed as test services. Load runs
 * Form_Load, which finds the firmware image in a temporary program folder, downloads it and checks
 * the ID EEPROM. Identify runs Form_Resize, which reads the board's identity, runs the progress
 * animation and enables the buttons. Both go through EndStatus: a test expects nullopt where the
 * window carries on and a status where the step ends the program. Table-driven suites cover failed
 * bring-ups, EEPROM contents, identities and board types. WatchingClock and ModalWatcher observe
 * what the window shows during the animation and which modal window a button opens.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <thread>

#include "FakeUsbLibrary.h"
#include "LcButton.h"
#include "QM4730TopLevelFrm.h"
#include "RequestSweep.h"
#include "SimulatedBoard.h"
#include "TestServices.h"
#include "USB_Utils.h"
#include "UsbLibrary.h"
#include "UsbTransfer.h"
#include "WindowLayout.h"

namespace tessel {
namespace {

namespace fs = std::filesystem;
using testing::EndStatus;
using testing::kTransferFailed;
using testing::ShownMessage;
using testing::SimulatedBoard;

// The image name the window downloads from the program folder. Image copies the build's file of
// this name.
constexpr const char* kImage = "QM4730 Protocol FX2 - Version 4.hex";
const ShownMessage kBringUpFailed{"ERROR: Can Not Download the Firmware onto Evaluation Board", 16,
                                  "Tessel"};
const ShownMessage kEepromRewritten{
    "Device ID EEPROM has been initialised. Please disconnect and reconnect the board, and "
    "re-launch application.",
    48, "Tessel"};
// This is how many 25 ms waits one run of the progress animation makes; WatchingClock records
// exactly this many steps for one run.
constexpr int kProgressSteps = 43;

// Each test gets its own program folder. The board and the window are made only when a test asks
// for them.
class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp fills in the X's in place, so the buffer must be writable. Afterwards it holds
        // the name of the folder that was made.
        std::string pattern = (fs::temp_directory_path() / "tessel-program-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
    }
    void TearDown() override {
        // The window is destroyed before the folder it was made from is removed.
        window_.reset();
        fs::remove_all(folder_);
    }

    static SimBoardScenario Scenario() { return SimulatedBoard::DefaultScenario(); }
    void StartBoard(const SimBoardScenario& scenario = Scenario()) {
        // The board is built on the same test clock that receives the window's waits.
        board_.emplace(services_.clock, scenario);
    }
    // Board, and Requests below, dereference board_, so a test must call StartBoard first.
    const testing::SimBoardControl& Board() const { return board_->Control(); }

    // A copy of the build's sound firmware image, at a path below the program folder.
    fs::path Image(const fs::path& relative) {
        const fs::path target = folder_ / relative;
        fs::create_directories(target.parent_path());
        // The copy comes from the build's program folder, so the download uses a real image. A
        // file already at the target is replaced.
        fs::copy_file(fs::path(testing::kProgramFolder) / kImage, target,
                      fs::copy_options::overwrite_existing);
        return target;
    }
    void BrokenImage(const fs::path& relative) {
        fs::create_directories((folder_ / relative).parent_path());
        // Choosing this file makes the bring-up fail (see TwoImagesBrokenOneChosen).
        std::ofstream(folder_ / relative) << ":0300000002000AF0\n:00000001FF\n";
    }

    QM4730TopLevelFrm& Window() {
        // The window is made on first use, so a test can place images and start the board before
        // it exists.
        if (!window_) window_ = std::make_unique<QM4730TopLevelFrm>(folder_.string());
        return *window_;
    }
    std::optional<int> Load() {
        return EndStatus([&] { Window().Form_Load(); });
    }
    std::optional<int> Identify() {
        return EndStatus([&] { Window().Form_Resize(); });
    }
    int Animations() const {
        const auto& waits = services_.clock.Waits();
        // Each run waits 25 ms kProgressSteps times, and integer division counts whole runs: 86
        // such waits give 2. Waits of other lengths, such as the 5 ms ones before register reads,
        // do not count.
        return static_cast<int>(std::count(waits.begin(), waits.end(), 25)) / kProgressSteps;
    }
    std::vector<SimBoardRequest> Requests(std::uint8_t code) const {
        std::vector<SimBoardRequest> found;
        for (const auto& request : board_->Log())
            if (request.request == code) found.push_back(request);
        return found;
    }
    std::vector<int> ButtonsEnabled() {
        // The states come back as ints so they compare with a braced vector such as {0, 0, 0}.
        return {Window().CmdBlockDiagram->isEnabled(), Window().CmdDemo->isEnabled(),
                Window().CmdExit->isEnabled()};
    }

    testing::TestServices services_;
    std::optional<SimulatedBoard> board_;
    fs::path folder_;
    std::unique_ptr<QM4730TopLevelFrm> window_;
};

TEST_F(MainWindowTest, LoadsTheFixedImageWithButtonsDisabledThenIdentifiesTheBoard) {
    StartBoard();
    Image(kImage);

    EXPECT_EQ(Load(), std::nullopt);
    EXPECT_TRUE(Board().FirmwareRunning());
    EXPECT_EQ(Window().FirmwareFileName, kImage);
    // A single image of the fixed name is taken without asking, so the file dialog gets no
    // request.
    EXPECT_TRUE(services_.files.Requests().empty());
    EXPECT_TRUE(services_.boxes.Shown().empty());
    // The buttons stay disabled and the demo caption short until Form_Resize has identified the
    // board.
    EXPECT_EQ(ButtonsEnabled(), (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(Window().CmdDemo->Caption(), "Eval Demo");
    EXPECT_EQ(Window().ManIDLbl->text(), "Device ID:");

    EXPECT_EQ(Identify(), std::nullopt);
    EXPECT_EQ(ButtonsEnabled(), (std::vector<int>{1, 1, 1}));
    EXPECT_EQ(Window().CmdDemo->Caption(), "Evaluation Demo");
    // This is the board type of the default scenario.
    EXPECT_EQ(Window().BoardType, 1);
    // The status text keeps the image name, but the label and the bar are hidden again once the
    // animation is over.
    EXPECT_EQ(Window().DwnStatusLbl->text(), "Downloading QM4730 Protocol FX2 - Version 4.hex ...");
    EXPECT_FALSE(Window().DwnStatusLbl->isVisibleTo(&Window()));
    EXPECT_FALSE(Window().progressRectShp->isVisibleTo(&Window()));
    EXPECT_EQ(Animations(), 1);
}

// Describes one way the bring-up can fail. It lists the images and broken images to place under
// the program folder, a board fault armed for one request, the dialog's answer, and whether the
// USB library is missing.
struct FailedBringUp {
    const char* name;
    std::vector<std::string> images;
    std::vector<std::string> brokenImages;
    int fault = 0;
    std::optional<std::string> chosen;  // relative to the program folder
    bool libraryMissing = false;
};

// Failure messages name the row by its name rather than by its bytes.
void PrintTo(const FailedBringUp& row, std::ostream* os) {
    *os << row.name;
}

class BringUpFailure : public MainWindowTest,
                       public ::testing::WithParamInterface<FailedBringUp> {};

TEST_P(BringUpFailure, ShowsTheBringUpMessageAndEndsTheProgram) {
    const FailedBringUp& row = GetParam();
    if (row.libraryMissing) {
        // The library is pointed at a file that does not exist, and no board is started in this
        // case.
        platform::UsbLibrary::UseLibraryPath((folder_ / "usb-drivers" / "missing.so").string());
    } else {
        StartBoard();
        if (row.fault != 0) Board().InjectFault(row.fault, 1);
    }
    for (const auto& image : row.images) Image(image);
    for (const auto& image : row.brokenImages) BrokenImage(image);
    if (row.chosen) services_.files.Answer((folder_ / *row.chosen).string());
    // With more than one image the window asks through the file dialog. A row without a chosen
    // path answers nullopt, as a cancelled dialog would.
    if (row.images.size() + row.brokenImages.size() > 1 && !row.chosen)
        services_.files.Answer(std::nullopt);

    const std::optional<int> status = Load();
    // The path is undone right after Load, before any assertion can return early from the test.
    if (row.libraryMissing) platform::UsbLibrary::UseLibraryPath("");

    ASSERT_TRUE(status.has_value());
    EXPECT_NE(*status, 0);
    EXPECT_EQ(services_.boxes.Shown(), std::vector<ShownMessage>{kBringUpFailed});
}

// The three parts make 200 + 1 + 200 + 1 + 200 = 602 characters. With "/long.hex" the chosen path
// is past 512 before the program folder is even added, while each part can still be created as a
// folder name.
const std::string kLongFolder =
    std::string(200, 'a') + "/" + std::string(200, 'b') + "/" + std::string(200, 'c');

// The last argument names each generated test after its row.
INSTANTIATE_TEST_SUITE_P(
    Table, BringUpFailure,
    ::testing::Values(
        FailedBringUp{"NoImage", {}, {}, 0, {}},
        FailedBringUp{"OneImageOfAnotherName", {"other.hex"}, {}, 0, {}},
        FailedBringUp{"OneImageInASubFolderOnly", {std::string("sub/") + kImage}, {}, 0, {}},
        FailedBringUp{"NoBoardFound", {kImage}, {}, SIM_FAULT_NO_BOARD, {}},
        FailedBringUp{"ConnectFails", {kImage}, {}, SIM_FAULT_CONNECT, {}},
        FailedBringUp{"DownloadFails", {kImage}, {}, SIM_FAULT_DOWNLOAD, {}},
        FailedBringUp{"TwoImagesDialogCancelled", {kImage, "sub/other.hex"}, {}, 0, {}},
        FailedBringUp{
            "TwoImagesBrokenOneChosen", {kImage}, {"sub/broken.hex"}, 0, "sub/broken.hex"},
        FailedBringUp{"ChosenPathLongerThan512",
                      {kImage, kLongFolder + "/long.hex"},
                      {},
                      0,
                      kLongFolder + "/long.hex"},
        FailedBringUp{"LibraryMissing", {kImage}, {}, 0, {}, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MainWindowTest, SeveralImagesAskForTheImageAndShowItsTitle) {
    StartBoard();
    Image(kImage);
    const fs::path chosen = Image("sub/other.hex");
    // The answer is the full path of the second image, so the window downloads it instead of the
    // fixed name.
    services_.files.Answer(chosen.string());

    EXPECT_EQ(Load(), std::nullopt);
    ASSERT_EQ(services_.files.Requests().size(), 1u);
    const platform::FileDialogRequest& request = services_.files.Requests()[0];
    EXPECT_FALSE(request.save);
    EXPECT_EQ(request.filter, "Intel HEX Files(*.hex)|*.hex|All Files (*.*)|*.*");
    EXPECT_EQ(request.filterIndex, 1);
    EXPECT_EQ(request.flags, 4);
    EXPECT_EQ(request.fileName, "");
    EXPECT_TRUE(Board().FirmwareRunning());

    EXPECT_EQ(Identify(), std::nullopt);
    // Only the chosen image's file name appears, not its folder.
    EXPECT_EQ(Window().DwnStatusLbl->text(), "Downloading other.hex ...");
}

// The only match lies in a sub-folder: the fixed name of the program folder is still what the
// library is handed, and the progress text has no name. A library that accepts any path shows
// it; the simulated board would refuse the missing file.
TEST_F(MainWindowTest, AMatchInASubFolderOnlyStillDownloadsTheFixedName) {
    Image("sub/other.hex");
    // No simulated board is started here; register replies come from the responder below.
    testing::FakeUsbLibrary usb;
    usb.SetResponder([](const testing::UsbRequest& request) {
        // The low ten bits of the value give the register address. Board-type reads also set bit
        // 10 (see boardTypeReads below), so it is masked off.
        const int address = request.value & 0x3FF;
        // Address 6 answers board type 58, and 0x017 answers a part ID of 0x1234, for which the
        // IdEeprom table expects no EEPROM access. Every other register reads 0x12.
        const int word = address == 6 ? 58 : address == 0x017 ? 0x1234 : 0x12;
        return testing::FakeUsbLibrary::RegisterReply(address, 3, 0, {word});
    });

    EXPECT_EQ(Load(), std::nullopt);
    // The fixed name in the program folder is what the library is handed, although no such file
    // exists there.
    EXPECT_EQ(usb.downloads, std::vector<std::string>{(folder_ / kImage).string()});
    EXPECT_EQ(Identify(), std::nullopt);
    // Two spaces appear because the name part of the status text is empty.
    EXPECT_EQ(Window().DwnStatusLbl->text(), "Downloading  ...");
    EXPECT_EQ(Window().BoardType, 58);
}

// Describes one ID EEPROM check: the part ID the board reports, the EEPROM's product bytes before
// Load, whether the window reads the EEPROM, and the low byte it must write where it rewrites it.
struct EepromCase {
    std::uint16_t partId;
    std::uint8_t productLow;   // EEPROM address 3 before the bring-up
    std::uint8_t productHigh;  // address 4
    std::uint8_t byte5;        // address 5, read but never compared
    bool accessed;
    std::optional<std::uint8_t> rewrittenWith;  // the product ID's low byte written
};

void PrintTo(const EepromCase& row, std::ostream* os) {
    *os << std::hex << "PART_ID " << row.partId << ", EEPROM " << int(row.productLow) << " "
        << int(row.productHigh);
}

class IdEeprom : public MainWindowTest, public ::testing::WithParamInterface<EepromCase> {};

TEST_P(IdEeprom, IsCheckedAgainstThePartIdAndRewrittenWhenItDiffers) {
    const EepromCase& row = GetParam();
    SimBoardScenario scenario = Scenario();
    scenario.partId = row.partId;
    scenario.eeprom[3] = row.productLow;
    scenario.eeprom[4] = row.productHigh;
    scenario.eeprom[5] = row.byte5;
    StartBoard(scenario);
    Image(kImage);

    const std::optional<int> status = Load();

    // Both lists come from the simulated board's request log, filtered by request code.
    const auto reads = Requests(REQUEST_EEPROM_READ);
    const auto writes = Requests(REQUEST_EEPROM_WRITE);
    ASSERT_EQ(reads.size(), row.accessed ? 1u : 0u);
    if (row.accessed) {
        EXPECT_EQ(reads[0].value, 3);
        EXPECT_EQ(reads[0].index, 2);
        EXPECT_EQ(reads[0].direction, 1);
    }
    if (!row.rewrittenWith) {
        EXPECT_EQ(status, std::nullopt);
        EXPECT_TRUE(writes.empty());
        EXPECT_TRUE(services_.boxes.Shown().empty());
        return;
    }
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].value, 0);
    EXPECT_EQ(writes[0].index, 8);
    EXPECT_EQ(writes[0].direction, 0);
    // After a rewrite the first nine bytes must read 0xC0, then the vendor ID low byte first, then
    // the product ID's low byte and 0xB0, then four zeros.
    const std::vector<int> expected{0xC0,
                                    SIM_BOARD_VENDOR_ID & 0xFF,
                                    SIM_BOARD_VENDOR_ID >> 8,
                                    *row.rewrittenWith,
                                    0xB0,
                                    0,
                                    0,
                                    0,
                                    0};
    std::vector<int> stored;
    for (std::uint16_t address = 0; address < 9; ++address)
        stored.push_back(Board().ReadEeprom(address));
    EXPECT_EQ(stored, expected);
    ASSERT_TRUE(status.has_value());
    EXPECT_NE(*status, 0);
    EXPECT_EQ(services_.boxes.Shown(), std::vector<ShownMessage>{kEepromRewritten});
}

// In these rows 0xE622 calls for a low byte of 0x30, 0xE630 for 0x31, and 0x1470, 0x1472 and
// 0xFFFF for 0x32, each with 0xB0 as the high byte. A match is left alone, even with byte 5 at
// 0x77. A mismatch in either byte, such as 0xB1 in the 0xFFFF row, is rewritten and ends the
// program. 0x146F and 0x1234 are not checked at all.
INSTANTIATE_TEST_SUITE_P(Table, IdEeprom,
                         ::testing::Values(EepromCase{0xE622, 0x30, 0xB0, 0, true, {}},
                                           EepromCase{0xE622, 0x32, 0xB0, 0, true, 0x30},
                                           EepromCase{0xE630, 0x31, 0xB0, 0, true, {}},
                                           EepromCase{0xE630, 0x30, 0xB0, 0, true, 0x31},
                                           EepromCase{0x1472, 0x32, 0xB0, 0x77, true, {}},
                                           EepromCase{0x1470, 0x30, 0xB0, 0, true, 0x32},
                                           EepromCase{0xFFFF, 0x32, 0xB1, 0, true, 0x32},
                                           EepromCase{0x146F, 0x00, 0x00, 0, false, {}},
                                           EepromCase{0x1234, 0x00, 0x00, 0, false, {}}));

TEST_F(MainWindowTest, AFailedIdEepromRequestEndsWithTheTransferMessage) {
    StartBoard();
    Image(kImage);
    Board().InjectFault(SIM_FAULT_FAIL_REQUEST, 2);  // the PART_ID read, then the EEPROM read

    const std::optional<int> status = Load();

    ASSERT_TRUE(status.has_value());
    EXPECT_NE(*status, 0);
    EXPECT_EQ(services_.boxes.Shown(), std::vector<ShownMessage>{kTransferFailed});
    // The EEPROM is still read after the failed PART_ID read, and that read's failure is what ends
    // the program with the transfer message.
    ASSERT_EQ(Requests(REQUEST_EEPROM_READ).size(), 1u);
    EXPECT_NE(Requests(REQUEST_EEPROM_READ)[0].result, 0);
}

// Holds what the board reports (board type, PART_ID and firmware revision) and the three label
// texts the window should make of it.
struct Identity {
    std::uint16_t boardType;
    std::uint16_t partId;
    std::uint16_t firmwareRevision;
    const char* deviceId;
    const char* siliconRevision;
    const char* firmware;
};

void PrintTo(const Identity& row, std::ostream* os) {
    *os << row.deviceId << ", " << row.firmware;
}

class Identification : public MainWindowTest, public ::testing::WithParamInterface<Identity> {};

TEST_P(Identification, FillsTheLabelsFromTheBoard) {
    const Identity& row = GetParam();
    SimBoardScenario scenario = Scenario();
    scenario.boardType = row.boardType;
    scenario.partId = row.partId;
    scenario.firmwareRevision = row.firmwareRevision;
    // The EEPROM gets the product byte that the IdEeprom table pairs with these part IDs, so Load
    // does not rewrite it and end the program.
    scenario.eeprom[3] = row.partId == 0xE622 ? 0x30 : 0x32;
    StartBoard(scenario);
    Image(kImage);
    ASSERT_EQ(Load(), std::nullopt);

    EXPECT_EQ(Identify(), std::nullopt);
    EXPECT_EQ(Window().BoardType, row.boardType);
    EXPECT_EQ(Window().ManIDLbl->text(), row.deviceId);
    EXPECT_EQ(Window().SilRevLbl->text(), row.siliconRevision);
    EXPECT_EQ(Window().FwRevLbl->text(), row.firmware);
}

// The device ID is the part ID's first three hex digits, so 0x1472 gives 147. The firmware
// revision is its two nibbles in decimal: 0x23 gives 2.3 and 0xAB gives 10.11.
INSTANTIATE_TEST_SUITE_P(
    Table, Identification,
    ::testing::Values(Identity{1, 0x1472, 0x23, "Device ID: 147", "Silicon Revision: 2",
                               "Firmware Revision: 2.3"},
                      Identity{58, 0x1472, 0xAB, "Device ID: 147", "Silicon Revision: 2",
                               "Firmware Revision: 10.11"},
                      Identity{70, 0xE622, 0x40, "Device ID: E62", "Silicon Revision: 2",
                               "Firmware Revision: 4.0"}));

class UnknownBoardType : public MainWindowTest,
                         public ::testing::WithParamInterface<std::uint16_t> {};

TEST_P(UnknownBoardType, EndsTheProgramBeforeTheAnimation) {
    SimBoardScenario scenario = Scenario();
    scenario.boardType = GetParam();
    StartBoard(scenario);
    Image(kImage);
    ASSERT_EQ(Load(), std::nullopt);

    const std::optional<int> status = Identify();

    ASSERT_TRUE(status.has_value());
    EXPECT_NE(*status, 0);
    const std::string value = std::to_string(GetParam());
    // The message has two spaces after "Error:" and gives the type in decimal.
    const ShownMessage expected{"Error:  " + value + " Cannot Load Correct Version of Firmware", 16,
                                "Tessel"};
    EXPECT_EQ(services_.boxes.Shown(), std::vector<ShownMessage>{expected});
    // The program ends before any 25 ms step and before the buttons are enabled.
    EXPECT_EQ(Animations(), 0);
    EXPECT_EQ(ButtonsEnabled(), (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(Window().CmdDemo->Caption(), "Eval Demo");
}

// None of these is 1, 58 or 70, the types the DemoButton table maps to demo windows.
INSTANTIATE_TEST_SUITE_P(Table, UnknownBoardType, ::testing::Values(0, 2, 59));

// The first BOARD_TYPE read delivers nothing (its reply echoes another address): there is no
// board type to keep, and the bring-up ends before the window becomes usable.
TEST_F(MainWindowTest, AFirstBoardTypeReadThatDeliversNothingEndsTheBringUp) {
    StartBoard();
    Image(kImage);
    ASSERT_EQ(Load(), std::nullopt);
    // The fault is armed after Load, so it hits the first read that Form_Resize makes.
    Board().InjectFault(SIM_FAULT_WRONG_ECHO, 1);

    const std::optional<int> status = Identify();

    ASSERT_TRUE(status.has_value());
    EXPECT_NE(*status, 0);
    EXPECT_EQ(services_.boxes.Shown(), std::vector<ShownMessage>{kBringUpFailed});
    EXPECT_EQ(Animations(), 0);
    EXPECT_EQ(ButtonsEnabled(), (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(Window().CmdDemo->Caption(), "Eval Demo");
}

// Once a board type was read, a later read that delivers nothing keeps it.
TEST_F(MainWindowTest, ALaterBoardTypeReadThatDeliversNothingKeepsTheType) {
    SimBoardScenario scenario = Scenario();
    scenario.boardType = 58;
    StartBoard(scenario);
    Image(kImage);
    ASSERT_EQ(Load(), std::nullopt);
    ASSERT_EQ(Identify(), std::nullopt);
    // The board now holds type 70, but the faulted read never delivers it, so 58 must remain.
    Board().WriteBoardRegister(6, 70);
    Board().InjectFault(SIM_FAULT_WRONG_ECHO, 1);

    EXPECT_EQ(Identify(), std::nullopt);
    EXPECT_EQ(Window().BoardType, 58);
    // There is one animation for each Identify, the faulted one included.
    EXPECT_EQ(Animations(), 2);
    EXPECT_EQ(ButtonsEnabled(), (std::vector<int>{1, 1, 1}));
    EXPECT_TRUE(services_.boxes.Shown().empty());
}

TEST_F(MainWindowTest, ShowingMinimisingAndRestoringEachRepeatTheIdentification) {
    StartBoard();
    Image(kImage);
    ASSERT_EQ(Load(), std::nullopt);
    // Counts board-type reads: direction 1 and a value of register 6 with bit 10 set, that is 6 +
    // 1024 = 1030.
    const auto boardTypeReads = [&] {
        int reads = 0;
        for (const auto& request : Requests(REQUEST_REGISTER_ACCESS))
            if (request.direction == 1 && request.value == 6 + (1 << 10)) ++reads;
        return reads;
    };

    Window().show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Window()));
    // Pending events are handled so that the identification, which waits for the window to be
    // exposed, has run before counting.
    QCoreApplication::processEvents();
    EXPECT_EQ(boardTypeReads(), 1);
    EXPECT_EQ(Animations(), 1);
    EXPECT_EQ(Window().ManIDLbl->text(), "Device ID: 147");

    // The new PART_ID reaches the label only if minimising reads the board again: 0x1481 gives
    // 148.
    Board().WriteChipRegister(0x017, 0x1481);
    Window().showMinimized();
    EXPECT_EQ(boardTypeReads(), 2);
    EXPECT_EQ(Window().ManIDLbl->text(), "Device ID: 148");

    Window().showNormal();
    EXPECT_EQ(boardTypeReads(), 3);
    // Showing, minimising and restoring each ran one identification and one animation.
    EXPECT_EQ(Animations(), 3);

    Window().resize(Window().width() + 40, Window().height());
    EXPECT_EQ(boardTypeReads(), 4);
}

// What the screen shows at each step of the progress animation.
struct AnimationStep {
    // Records whether the window had a native handle that was exposed when the step began.
    bool onScreen;
    bool statusShown;
    QString status;
    // This is the width of the progress bar shape in pixels.
    int barWidth;
    // What the window system shows of the window: mostly black when what was drawn was lost.
    bool drawn;
};

// True when at most half of the picture is black.
bool MostlyDrawn(const QImage& picture) {
    // A grab that gives no image counts as not drawn.
    if (picture.isNull()) return false;
    qint64 black = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) black += (picture.pixel(x, y) & 0xFFFFFF) == 0;
    // The test is done in 64 bits without division: a 200 x 100 grab passes with up to 10000 black
    // pixels.
    return black * 2 <= qint64(picture.width()) * picture.height();
}

// Passes every wait on to the test clock, noting what the window shows while it waits. With
// realSteps, the animation's steps also take their time for real, as the window system sees
// them.
class WatchingClock : public platform::Clock {
public:
    WatchingClock(testing::TestServices& services, const QM4730TopLevelFrm& window,
                  bool realSteps = false)
        : services_(services), window_(window), realSteps_(realSteps) {
        // Installs itself in place of the test clock and keeps the other services, so every wait
        // the window makes passes through Sleep below. The destructor puts the test clock back, so
        // the watcher must end before services_, as a local in the test body does.
        platform::Install({this, &services.pump, &services.boxes, &services.files, &services.end,
                           &services.sounds});
    }
    ~WatchingClock() override {
        platform::Install({&services_.clock, &services_.pump, &services_.boxes, &services_.files,
                           &services_.end, &services_.sounds});
    }
    std::int64_t NowMs() const override { return services_.clock.NowMs(); }
    // The animation's 25 ms steps; the 5 ms waits before register reads are passed over.
    void Sleep(int ms) override {
        if (ms != 25) {
            services_.clock.Sleep(ms);
            return;
        }
        const QWindow* handle = window_.windowHandle();
        // A window without a handle, or not exposed, counts as off screen and is not grabbed.
        const bool onScreen = handle != nullptr && handle->isExposed();
        // The grab is taken from the screen at the window's id, so it holds what the window system
        // displays.
        steps.push_back(
            {onScreen, window_.DwnStatusLbl->isVisible(), window_.DwnStatusLbl->text(),
             window_.progressRectShp->width(),
             onScreen && MostlyDrawn(window_.screen()->grabWindow(window_.winId()).toImage())});
        // The test clock still advances, so Animations and timeouts see the wait.
        services_.clock.Sleep(ms);
        // Real waiting gives the window system time to redraw between steps.
        if (realSteps_) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    }
    std::int64_t NowUs() const override { return services_.clock.NowUs(); }
    void SleepUntilUs(std::int64_t deadlineUs) override {
        services_.clock.SleepUntilUs(deadlineUs);
    }
    int SingleShot(int ms, std::function<void()> fn) override {
        return services_.clock.SingleShot(ms, std::move(fn));
    }
    void Cancel(int timerId) override { services_.clock.Cancel(timerId); }

    std::vector<AnimationStep> steps;

private:
    testing::TestServices& services_;
    const QM4730TopLevelFrm& window_;
    bool realSteps_;
};

TEST_F(MainWindowTest, TheFirstIdentificationWaitsUntilTheWindowIsOnScreenAndShowsTheAnimation) {
    StartBoard();
    Image(kImage);
    ASSERT_EQ(Load(), std::nullopt);
    // From here on, each 25 ms step is recorded along with what the window shows.
    WatchingClock watch(services_, Window());

    Window().show();
    // show() itself must not identify; the animation waits until the window is exposed.
    EXPECT_TRUE(watch.steps.empty()) << "the animation ran inside show()";
    EXPECT_EQ(Window().ManIDLbl->text(), "Device ID:");

    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Window()));
    QCoreApplication::processEvents();
    ASSERT_EQ(watch.steps.size(), static_cast<std::size_t>(kProgressSteps));
    // Step i expects a bar i * 100 / 15 pixels wide, for example 20 at step 3, and 6 at step 1
    // after integer division.
    for (std::size_t i = 0; i < watch.steps.size(); ++i) {
        const AnimationStep& step = watch.steps[i];
        EXPECT_TRUE(step.onScreen) << "step " << i;
        EXPECT_TRUE(step.drawn) << "step " << i;
        EXPECT_TRUE(step.statusShown) << "step " << i;
        EXPECT_EQ(step.status, QString("Downloading ") + kImage + " ...") << "step " << i;
        // 100 twips a step, 15 twips to the pixel.
        EXPECT_EQ(step.barWidth, static_cast<int>(i) * 100 / 15) << "step " << i;
    }
    EXPECT_FALSE(Window().DwnStatusLbl->isVisible());
    EXPECT_EQ(Window().ManIDLbl->text(), "Device ID: 147");
    EXPECT_EQ(ButtonsEnabled(), (std::vector<int>{1, 1, 1}));
}

// A restored window is exposed again only after its state has changed, and a window manager
// may drop what was drawn at that first expose: the animation of its resize step must still be
// seen, once the window manager's own restoring is over (a third of the steps is allowed for
// it). The offscreen platform keeps every window exposed and drawn, so this shows only under a
// real window system (the suite runs it under Xvfb with openbox).
TEST_F(MainWindowTest, RestoringFromMinimisedShowsTheAnimationOnAWindowSystem) {
    if (QGuiApplication::platformName() != "xcb")
        GTEST_SKIP() << "needs an X server with a window manager (scripts/with-x11.sh)";
    StartBoard();
    Image(kImage);
    ASSERT_EQ(Load(), std::nullopt);
    Window().show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Window()));
    QCoreApplication::processEvents();
    // The watcher is made after the first showing, so only the steps of minimising and restoring
    // are recorded, with real time between them for the window manager.
    WatchingClock watch(services_, Window(), true);
    const auto animated = [&] { return watch.steps.size() >= kProgressSteps; };

    Window().showMinimized();
    // The test waits until minimising has taken effect before looking for the animation it starts.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Window().windowHandle()->isExposed(); }));
    ASSERT_TRUE(QTest::qWaitFor(animated)) << "minimising ran no resize step";
    // The steps are cleared, so those checked below come from restoring alone.
    watch.steps.clear();

    Window().showNormal();
    ASSERT_TRUE(QTest::qWaitFor(animated)) << "restoring ran no resize step";
    ASSERT_EQ(watch.steps.size(), static_cast<std::size_t>(kProgressSteps));
    for (std::size_t i = 0; i < watch.steps.size(); ++i) {
        EXPECT_TRUE(watch.steps[i].onScreen) << "step " << i << " ran on a window not on screen";
        // kProgressSteps / 3 is 14, so steps 0 to 13 may still show black while the window manager
        // restores the window.
        if (i >= kProgressSteps / 3) {
            EXPECT_TRUE(watch.steps[i].drawn) << "step " << i << " showed a black window";
        }
    }
    EXPECT_TRUE(Window().windowHandle()->isExposed());
}

TEST_F(MainWindowTest, DecorationPicturesAndThePictureBoxExist) {
    for (const char* name : {"Image1", "Image2"}) {
        const auto* picture = Window().findChild<QLabel*>(name);
        ASSERT_NE(picture, nullptr) << name;
        EXPECT_FALSE(picture->pixmap().isNull()) << name;
    }
    EXPECT_NE(Window().findChild<QFrame*>("FirmWareFileDialog"), nullptr);
}

// Closes the modal window that the button opens (by its Close button where it has one),
// noting its class and that it was modal over the main window.
struct ModalWatcher {
    QString opened;
    bool overMainWindow = false;
    QObject context;  // drops the pending looks when the watcher goes
    // Looks again on later passes of the event loop until the modal is up, so that events
    // pumped before the window's exec() cannot leave it open and the test hanging.
    void CloseNextModal(QWidget* mainWindow, int triesLeft = 1000) {
        // A zero-delay single shot runs on the next pass of whichever event loop is turning,
        // including the modal's own exec() inside click(). The modal can therefore be closed while
        // click() is still waiting for it.
        QTimer::singleShot(0, &context, [this, mainWindow, triesLeft] {
            QWidget* modal = QApplication::activeModalWidget();
            if (modal == nullptr) {
                // After 1000 further passes the watcher gives up and opened stays empty.
                if (triesLeft > 0) CloseNextModal(mainWindow, triesLeft - 1);
                return;
            }
            opened = modal->metaObject()->className();
            // The modal counts as over the main window only if the main window is its parent and
            // it is itself modal.
            overMainWindow = modal->parentWidget() == mainWindow && modal->isModal();
            auto* close = modal->findChild<QPushButton*>("cmdClose");
            // A window with a cmdClose button is closed through it, so its own close handling
            // runs.
            if (close != nullptr) {
                close->click();
            } else {
                modal->close();
            }
        });
    }
};

// Pairs a board type with the class name of the demo window its Demo button should open.
struct DemoCase {
    std::uint16_t boardType;
    const char* window;
};

void PrintTo(const DemoCase& row, std::ostream* os) {
    *os << row.window;
}

class DemoButton : public MainWindowTest, public ::testing::WithParamInterface<DemoCase> {};

TEST_P(DemoButton, OpensTheDemoWindowOfTheBoardTypeModally) {
    SimBoardScenario scenario = Scenario();
    scenario.boardType = GetParam().boardType;
    StartBoard(scenario);
    Image(kImage);
    ASSERT_EQ(Load(), std::nullopt);
    ASSERT_EQ(Identify(), std::nullopt);

    ModalWatcher watcher;
    watcher.CloseNextModal(&Window());
    Window().CmdDemo->click();

    EXPECT_EQ(watcher.opened, GetParam().window);
    EXPECT_TRUE(watcher.overMainWindow);
}

INSTANTIATE_TEST_SUITE_P(Table, DemoButton,
                         ::testing::Values(DemoCase{1, "tessel::EvalBoard2Frm"},
                                           DemoCase{58, "tessel::EvalBoard3Frm"},
                                           DemoCase{70, "tessel::EvalBoard4Frm"}));

TEST_F(MainWindowTest, BlockDiagramButtonOpensTheDiagramModally) {
    StartBoard();
    Image(kImage);
    ASSERT_EQ(Load(), std::nullopt);
    ASSERT_EQ(Identify(), std::nullopt);

    ModalWatcher watcher;
    watcher.CloseNextModal(&Window());
    Window().CmdBlockDiagram->click();

    EXPECT_EQ(watcher.opened, "tessel::DiagramFrm");
    EXPECT_TRUE(watcher.overMainWindow);
}

TEST_F(MainWindowTest, DemoButtonOpensNothingForAnotherBoardType) {
    // BoardType is set directly, without bring-up, to a type that has no demo window.
    Window().BoardType = 5;
    ModalWatcher watcher;
    watcher.CloseNextModal(&Window());

    Window().CmdDemo_Click();
    // This gives the watcher's timer a pass; had a modal opened, opened would hold its class.
    QApplication::processEvents();

    EXPECT_EQ(watcher.opened, "");
}

TEST_F(MainWindowTest, ExitAndClosingEndTheProgramNormally) {
    // The Exit button and unloading both end the program with status 0 and show no message.
    EXPECT_EQ(EndStatus([&] { Window().CmdExit_Click(); }), 0);
    EXPECT_EQ(EndStatus([&] { Window().Form_Unload(); }), 0);
    EXPECT_TRUE(services_.boxes.Shown().empty());
}

TEST_F(MainWindowTest, ShowsEachControlAndCaptionWholeAtItsNaturalSize) {
    StartBoard();
    Image(kImage);
    ASSERT_EQ(Load(), std::nullopt);
    // The first showing identifies the board and fills in what the window shows.
    EXPECT_EQ(testing::LayoutFaults(Window(), "QM4730TopLevelFrm"), std::vector<std::string>{});
    EXPECT_EQ(Window().ManIDLbl->text(), "Device ID: 147");
}

}  // namespace
}  // namespace tessel
