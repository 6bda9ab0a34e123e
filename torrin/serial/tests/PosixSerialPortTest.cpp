#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "LineSpeed.h"
#include "LineTime.h"
#include "Link.h"
#include "PosixSerialPort.h"
#include "TestSupport.h"

namespace torrin {
namespace {

using namespace std::chrono_literals;
using ::testing::AllOf;
using ::testing::AnyOf;
using ::testing::HasSubstr;

constexpr std::uint8_t kNak = 0x15;

// A pseudo-terminal pair of its own with the link "Com1" to it in a folder of its own.
class PtyLine : public ::testing::Test {
protected:
    void SetUp() override {
        master = posix_openpt(O_RDWR | O_NOCTTY);
        ASSERT_GE(master, 0);
        ASSERT_EQ(grantpt(master), 0);
        ASSERT_EQ(unlockpt(master), 0);
        std::filesystem::create_symlink(ptsname(master), folder / "Com1");
    }
    void TearDown() override {
        if (master >= 0) ::close(master);
        std::filesystem::remove_all(folder);
    }

    void FromPart(std::vector<std::uint8_t> bytes) const {
        ASSERT_EQ(::write(master, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }

    std::vector<std::uint8_t> AtPart(std::size_t count,
                                     std::chrono::milliseconds wait = 1000ms) const {
        std::vector<std::uint8_t> bytes(count);
        std::size_t got = 0;
        while (got < count) {
            pollfd request{master, POLLIN, 0};
            if (poll(&request, 1, static_cast<int>(wait.count())) <= 0) break;
            const auto n = ::read(master, bytes.data() + got, count - got);
            if (n <= 0) break;
            got += static_cast<std::size_t>(n);
        }
        bytes.resize(got);
        return bytes;
    }

    static std::filesystem::path NewFolder() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "torrin-ports-XXXXXX").string();
        return mkdtemp(pattern.data());
    }

    int master = -1;
    // Made before SetUp, so that the ports of a fixture built on this one see it.
    std::filesystem::path folder = NewFolder();
};

TEST_F(PtyLine, PortNumberNamesALinkInThePortsFolderOrTheDefaultDevice) {
    PosixSerialPort port(folder);
    EXPECT_EQ(port.DevicePath(1), folder / "Com1");
    EXPECT_EQ(port.DevicePath(2), "/dev/ttyS1");
    EXPECT_EQ(port.DevicePath(4), "/dev/ttyS3");
}

TEST_F(PtyLine, BytesGoOutInOrderAndRepliesComeBack) {
    PosixSerialPort port(folder);
    const auto handle = port.Open(9600, 1);
    ASSERT_NE(handle, 0);
    const std::uint8_t frame[] = {0x07, 0x0E, 0x01, 0x41, 0xBE};
    port.Write(handle, frame, 5);
    EXPECT_EQ(AtPart(5), std::vector<std::uint8_t>(frame, frame + 5));
    FromPart({0x06, 0x0A, 0x0D, 0x11, 0x13});  // bytes a cooked line would change or swallow
    std::uint8_t reply[5] = {};
    EXPECT_EQ(port.Read(handle, reply, 5, 500), 1);
    EXPECT_EQ(std::vector<std::uint8_t>(reply, reply + 5),
              (std::vector<std::uint8_t>{0x06, 0x0A, 0x0D, 0x11, 0x13}));
    port.Close(handle);
}

TEST_F(PtyLine, ReadSucceedsOnlyWhenEveryByteArrivesInTime) {
    PosixSerialPort port(folder);
    const auto handle = port.Open(9600, 1);
    ASSERT_NE(handle, 0);
    FromPart({0x06});
    std::uint8_t reply[2] = {};
    const auto start = std::chrono::steady_clock::now();
    EXPECT_NE(port.Read(handle, reply, 2, 100), 1);
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_GE(waited, std::chrono::milliseconds(90));
    EXPECT_LT(waited, std::chrono::milliseconds(1000));
    EXPECT_EQ(reply[0], 0x06);
}

TEST_F(PtyLine, ReadWaitsBeyondItsTimeOutForTheFrameAndTheReplyToCrossTheLine) {
    PosixSerialPort port(folder);
    const auto handle = port.Open(9600, 1);
    ASSERT_NE(handle, 0);
    const std::vector<std::uint8_t> frame(260, 0x55);
    std::vector<std::uint8_t> reply(257);
    const auto start = std::chrono::steady_clock::now();
    port.Write(handle, frame.data(), 260);
    EXPECT_NE(port.Read(handle, reply.data(), 257, 100), 1);
    const auto waited = std::chrono::steady_clock::now() - start;
    // 260 bytes out and 257 back at 9600 baud take 539 ms on the wire.
    EXPECT_GE(waited, WireTime(260 + 257, 9600) + std::chrono::milliseconds(100));
    EXPECT_LT(waited, WireTime(260 + 257, 9600) + std::chrono::milliseconds(500));
}

TEST_F(PtyLine, WriteDiscardsALateReplyFromBefore) {
    PosixSerialPort port(folder);
    const auto handle = port.Open(9600, 1);
    ASSERT_NE(handle, 0);
    FromPart({0x06});
    usleep(20000);
    const std::uint8_t frame[] = {0x07, 0x0E, 0x01, 0x41, 0xBE};
    port.Write(handle, frame, 5);
    std::uint8_t reply[1] = {};
    EXPECT_NE(port.Read(handle, reply, 1, 50), 1);
}

// The far end as a part: for each frame it hears in turn, waits `delay`, then sends `reply`.
struct PartAnswer {
    std::chrono::milliseconds delay;
    std::vector<std::uint8_t> reply;
};

const Frame kErase = EraseFrame(true);

class ExchangeOnPty : public PtyLine {
protected:
    void TearDown() override {
        if (part.joinable()) part.join();
        PtyLine::TearDown();
    }

    void PartAnswers(std::vector<PartAnswer> answers) {
        part = std::thread([this, answers] {
            for (const auto& answer : answers) {
                if (AtPart(kErase.size(), 5000ms).size() != kErase.size()) return;
                std::this_thread::sleep_for(answer.delay);
                FromPart(answer.reply);
            }
        });
    }

    // Times one exchange of the erase frame, answered or not.
    std::pair<Reply, LineClock::duration> TimedErase() {
        const auto start = LineClock::now();
        const auto reply = link.Exchange(kErase, kAckLength, IsAcknowledgement);
        return {reply, LineClock::now() - start};
    }

    PosixSerialPort port{folder};
    GlobalVariables g;
    test::NoProgress progress;
    Link link{g, port, progress};
    std::thread part;
};

// A reply that comes after its read gave up: within the wait for a quiet line it is thrown away
// (even when the port was closed and opened again in between); later still, it arrives while the
// next frame waits for its answer, and the quiet span after that shows which reply is whose.
TEST_F(ExchangeOnPty, LateReplyNeverAnswersTheNextFrame) {
    struct Case {
        const char* name;
        std::chrono::milliseconds lateness;
        bool reopen;
        std::uint8_t nextAnswer;
        Reply expected;
    };
    for (const auto& c :
         {Case{"drained", 800ms, false, kNak, Reply::Unexpected},
          Case{"drained across a reopening", 800ms, true, kNak, Reply::Unexpected},
          Case{"beyond the drain", 2300ms, false, kNak, Reply::Unexpected},
          Case{"beyond the drain, then acknowledged", 2300ms, false, kAck, Reply::Expected}}) {
        SCOPED_TRACE(c.name);
        g = {};
        g.PortHandle = port.Open(115200, 1);
        ASSERT_NE(g.PortHandle, 0);
        PartAnswers({{c.lateness, {kAck}}, {0ms, {c.nextAnswer}}});
        EXPECT_EQ(TimedErase().first, Reply::Missing);
        if (c.reopen) {
            port.Close(g.PortHandle);
            g.PortHandle = port.Open(115200, 1);
        }
        EXPECT_EQ(TimedErase().first, c.expected);
        part.join();
        // In step again: once an exchange went well, the next one takes its answer at once.
        PartAnswers({{0ms, {kAck}}, {0ms, {kAck}}});
        EXPECT_EQ(TimedErase().first, Reply::Expected);
        const auto [reply, took] = TimedErase();
        EXPECT_EQ(reply, Reply::Expected);
        EXPECT_LT(took, 200ms);
        part.join();
        port.Close(g.PortHandle);
    }
}

TEST_F(ExchangeOnPty, LineMustFallQuietOnlyAfterAFailedExchangeAndNotForever) {
    g.PortHandle = port.Open(115200, 1);
    ASSERT_NE(g.PortHandle, 0);
    PartAnswers({{0ms, {kAck}}, {0ms, {kAck}}, {0ms, {kNak}}, {0ms, {kAck}}});
    TimedErase();
    EXPECT_LT(TimedErase().second, 200ms);
    EXPECT_EQ(TimedErase().first, Reply::Unexpected);
    // The quiet span before the frame, and after its reply the quiet span that settles it.
    const auto [reply, took] = TimedErase();
    EXPECT_EQ(reply, Reply::Expected);
    EXPECT_GE(took, 2 * kQuietSpan);
    EXPECT_LT(took, 2 * kQuietSpan + 500ms);
    part.join();

    // A line that keeps talking holds the next frame back only so long.
    PartAnswers({{0ms, {kNak}}});
    EXPECT_EQ(TimedErase().first, Reply::Unexpected);
    part.join();
    std::atomic<bool> talking = true;
    std::thread chatter([&] {
        while (talking) {
            FromPart({0x55});
            std::this_thread::sleep_for(10ms);
        }
    });
    const auto waited = TimedErase().second;
    talking = false;
    chatter.join();
    // Both the wait before the frame and the one that settles its reply give up.
    EXPECT_GE(waited, kLongestResync);
    EXPECT_LT(waited, 2 * kLongestResync + 500ms);
    port.Close(g.PortHandle);
}

// An adapter unplugged: the far end hangs up, and a read fails at once instead of spinning on
// the hung-up line until its time-out.
TEST_F(PtyLine, ReadOfAHungUpLineFailsAtOnce) {
    PosixSerialPort port(folder);
    const auto handle = port.Open(9600, 1);
    ASSERT_NE(handle, 0);
    ::close(master);
    master = -1;
    std::uint8_t reply[1] = {};
    const auto start = std::chrono::steady_clock::now();
    EXPECT_NE(port.Read(handle, reply, 1, 500), 1);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 100ms);
    port.Close(handle);
}

TEST_F(PtyLine, AnyRateIsSetOnTheLineAndNoneAtOrBelowZero) {
    PosixSerialPort port(folder);
    for (const int rate : {9600, 115200, 10473}) {
        const auto handle = port.Open(rate, 1);
        ASSERT_NE(handle, 0) << rate;
        EXPECT_EQ(LineSpeed(master), rate);
        port.Close(handle);
    }
    EXPECT_EQ(port.Open(0, 1), 0);
    EXPECT_EQ(port.Open(-9600, 1), 0);
}

TEST_F(PtyLine, PortOpenElsewhereCannotBeOpenedUntilClosed) {
    PosixSerialPort first(folder);
    PosixSerialPort second(folder);
    const auto handle = first.Open(9600, 1);
    ASSERT_NE(handle, 0);
    EXPECT_EQ(second.Open(9600, 1), 0);
    EXPECT_EQ(first.Open(9600, 1), 0);
    first.Close(handle);
    const auto again = second.Open(9600, 1);
    EXPECT_NE(again, 0);
    second.Close(again);
}

TEST_F(PtyLine, PortOutsideOneToFourOrWithoutDeviceIsRefused) {
    PosixSerialPort port(folder);
    EXPECT_EQ(port.Open(9600, 0), 0);
    EXPECT_EQ(port.Open(9600, 5), 0);
    std::filesystem::create_symlink(folder / "missing", folder / "Com3");
    EXPECT_EQ(port.Open(9600, 3), 0);
}

// The message box says only that the port is taken; standard error tells the device and why, the
// system's part in the user's language: the same text as strerror's in the running locale.
TEST_F(PtyLine, EveryFailedOpenTellsItsDeviceAndTheCause) {
    const std::string pty = ptsname(master);
    std::ofstream(folder / "file") << "not a line";
    std::filesystem::create_symlink(folder / "missing", folder / "Com2");
    std::filesystem::create_symlink(folder / "file", folder / "Com3");
    std::ostringstream errors;
    PosixSerialPort port(folder, errors);
    const auto told = [&](std::int16_t portNumber) {
        errors.str("");
        EXPECT_EQ(port.Open(9600, portNumber), 0);
        return errors.str();
    };
    EXPECT_EQ(told(2), "Torrin: cannot open port 2, " + (folder / "Com2").string() + " -> " +
                           (folder / "missing").string() + ": " + std::strerror(ENOENT) + "\n");
    EXPECT_THAT(told(3),
                HasSubstr(std::string("file: not a serial line (") + std::strerror(ENOTTY) + ")"));

    PosixSerialPort holder(folder);
    const auto held = holder.Open(9600, 1);
    ASSERT_NE(held, 0);
    EXPECT_EQ(told(1), "Torrin: cannot open port 1, " + (folder / "Com1").string() + " -> " + pty +
                           ": another program holds it locked\n");
    holder.Close(held);

    // The opens below are an ordinary user's. Root acts as the user nobody for them, which the
    // folder lets through; an ordinary user is one already.
    const bool root = ::geteuid() == 0;
    std::filesystem::permissions(
        folder, std::filesystem::perms::group_exec | std::filesystem::perms::others_exec,
        std::filesystem::perm_options::add);
    if (root) {
        // The folders above the test's own may be closed to others (a private TMPDIR).
        ASSERT_EQ(::seteuid(65534), 0);
        const bool reached = ::eaccess(folder.c_str(), X_OK) == 0;
        ASSERT_EQ(::seteuid(0), 0);
        if (!reached) GTEST_SKIP() << "skipped: user 65534 cannot reach " << folder;
    }
    const auto toldOrdinaryUser = [&] {
        if (root) {
            EXPECT_EQ(::seteuid(65534), 0);
        }
        const auto text = told(1);
        if (root) {
            EXPECT_EQ(::seteuid(0), 0);
        }
        return text;
    };

    // A line that another program put in exclusive mode (root passes it) and closed: the mode
    // stays for as long as the line is open anywhere.
    ASSERT_EQ(::chmod(pty.c_str(), 0666), 0);
    const int exclusive = ::open(pty.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(exclusive, 0);
    ASSERT_EQ(::ioctl(exclusive, TIOCEXCL), 0);
    ::close(exclusive);
    EXPECT_THAT(toldOrdinaryUser(),
                HasSubstr(pty + ": " + std::strerror(EBUSY) +
                          " (the line is in exclusive mode, set by another program: one that "
                          "has it open, or one that closed it while the line stayed open "
                          "elsewhere)"));

    // A user outside the device's group: root gives the device to the group nogroup, an
    // ordinary user takes the device's rights from its owner.
    if (root) {
        ASSERT_EQ(::chown(pty.c_str(), 0, 65534), 0);
        ASSERT_EQ(::chmod(pty.c_str(), 0660), 0);
    } else {
        ASSERT_EQ(::chmod(pty.c_str(), 0060), 0);
    }
    EXPECT_THAT(toldOrdinaryUser(),
                HasSubstr(pty + ": " + std::strerror(EACCES) + " (the device belongs to group "));
}

TEST_F(PtyLine, ClosedHandleNeitherReadsNorWrites) {
    PosixSerialPort port(folder);
    const auto handle = port.Open(9600, 1);
    port.Close(handle);
    std::uint8_t byte = 0x41;
    port.Write(handle, &byte, 1);
    EXPECT_TRUE(AtPart(1).empty());
    FromPart({0x06});
    EXPECT_NE(port.Read(handle, &byte, 1, 50), 1);
}

}  // namespace
}  // namespace torrin
