#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include "LineSpeed.h"
#include "LineTime.h"
#include "PosixSerialPort.h"

namespace torrin {
namespace {

// A pseudo-terminal pair of its own with the link "Com1" to it in a folder of its own.
class PtyLine : public ::testing::Test {
protected:
    void SetUp() override {
        master = posix_openpt(O_RDWR | O_NOCTTY);
        ASSERT_GE(master, 0);
        ASSERT_EQ(grantpt(master), 0);
        ASSERT_EQ(unlockpt(master), 0);
        std::string pattern =
            (std::filesystem::temp_directory_path() / "torrin-ports-XXXXXX").string();
        folder = mkdtemp(pattern.data());
        std::filesystem::create_symlink(ptsname(master), folder / "Com1");
    }
    void TearDown() override {
        ::close(master);
        std::filesystem::remove_all(folder);
    }

    void FromPart(std::vector<std::uint8_t> bytes) const {
        ASSERT_EQ(::write(master, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }

    std::vector<std::uint8_t> AtPart(std::size_t count) const {
        std::vector<std::uint8_t> bytes(count);
        std::size_t got = 0;
        while (got < count) {
            pollfd request{master, POLLIN, 0};
            if (poll(&request, 1, 1000) <= 0) break;
            const auto n = ::read(master, bytes.data() + got, count - got);
            if (n <= 0) break;
            got += static_cast<std::size_t>(n);
        }
        bytes.resize(got);
        return bytes;
    }

    int master = -1;
    std::filesystem::path folder;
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

// The part's reply to a frame whose read gave up arrives `late` after that, while the host
// already sends its next frame; the next frame is refused. Whether the port is closed and opened
// again in between or not, the next read sees the refusal and not the late acknowledgement.
TEST_F(PtyLine, LateReplyAfterAFailedReadIsNeverTakenAsTheNextAnswer) {
    for (const bool reopen : {false, true}) {
        SCOPED_TRACE(reopen ? "reopened" : "kept open");
        PosixSerialPort port(folder);
        auto handle = port.Open(115200, 1);
        ASSERT_NE(handle, 0);
        const std::uint8_t frame[] = {0x07, 0x0E, 0x01, 0x41, 0xBE};
        port.Write(handle, frame, 5);
        std::uint8_t reply = 0;
        ASSERT_NE(port.Read(handle, &reply, 1, 50), 1);
        std::thread latePart([this] {
            std::this_thread::sleep_for(std::chrono::milliseconds(40));
            FromPart({0x06});
        });
        if (reopen) {
            port.Close(handle);
            handle = port.Open(115200, 1);
            ASSERT_NE(handle, 0);
        }
        port.Write(handle, frame, 5);
        latePart.join();
        FromPart({0x15});
        ASSERT_EQ(port.Read(handle, &reply, 1, 100), 1);
        EXPECT_EQ(reply, 0x15);
        port.Close(handle);
        AtPart(10);
    }
}

TEST_F(PtyLine, WriteWaitsForQuietOnlyAfterAFailedReadAndNotForever) {
    PosixSerialPort port(folder);
    const auto handle = port.Open(115200, 1);
    ASSERT_NE(handle, 0);
    const std::uint8_t frame[] = {0x07, 0x0E, 0x01, 0x41, 0xBE};
    std::uint8_t reply = 0;
    const auto timeWrite = [&] {
        const auto start = std::chrono::steady_clock::now();
        port.Write(handle, frame, 5);
        return std::chrono::steady_clock::now() - start;
    };
    FromPart({0x06});
    ASSERT_EQ(port.Read(handle, &reply, 1, 50), 1);
    EXPECT_LT(timeWrite(), std::chrono::milliseconds(20));

    ASSERT_NE(port.Read(handle, &reply, 1, 20), 1);
    EXPECT_GE(timeWrite(), kLateReplyAllowance);

    // A part that keeps sending holds the next frame back only so long.
    ASSERT_NE(port.Read(handle, &reply, 1, 20), 1);
    std::atomic<bool> talking = true;
    std::thread chatter([&] {
        while (talking) {
            FromPart({0x55});
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });
    const auto waited = timeWrite();
    talking = false;
    chatter.join();
    EXPECT_GE(waited, std::chrono::seconds(2));
    EXPECT_LT(waited, std::chrono::seconds(3));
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
