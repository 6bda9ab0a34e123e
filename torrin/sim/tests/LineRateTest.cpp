#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "Link.h"
#include "PosixSerialPort.h"
#include "PtyPart.h"
#include "SimulatedSerialPort.h"
#include "TestSupport.h"

namespace torrin {
namespace {

// A simulated part that keeps the line's pace, behind a port of the host.
class PacedLine {
public:
    virtual ~PacedLine() = default;
    virtual SerialPort& Port() = 0;
};

// Torrin's serial layer on a pseudo-terminal, the part on its far end.
class PtyLine : public PacedLine {
public:
    PtyLine() {
        std::filesystem::create_directory(folder_.Path() / "Ports");
        std::filesystem::create_symlink(part_.DevicePath(), folder_.Path() / "Ports" / "Com1");
    }
    SerialPort& Port() override { return port_; }

private:
    test::TempFolder folder_;
    sim::PtyPart part_{{}, sim::LinePace::LineRate};
    PosixSerialPort port_{folder_.Path() / "Ports"};
};

class InProcessLine : public PacedLine {
public:
    SerialPort& Port() override { return port_; }

private:
    sim::VantorPart part_;
    sim::SimulatedSerialPort port_{part_, 1, sim::LinePace::LineRate};
};

struct LineCase {
    const char* name;
    bool onPty;
    std::int32_t baudrate;
};

class LineRateTest : public ::testing::TestWithParam<LineCase> {};

// A quick page frame (260 bytes) and a page read-back (257 bytes) take longer on the wire at 1829
// baud than the 500 ms time-out: the time-out must run from when each frame has left the line and
// leave room for the reply's own bytes.
TEST_P(LineRateTest, PageWriteAndReadBackSucceedAtTheLinesPace) {
    const auto& c = GetParam();
    std::unique_ptr<PacedLine> line;
    if (c.onPty) {
        line = std::make_unique<PtyLine>();
    } else {
        line = std::make_unique<InProcessLine>();
    }
    GlobalVariables g;
    test::RecordingProgress progress;
    Link link{g, line->Port(), progress};
    g.PortHandle = line->Port().Open(c.baudrate, 1);
    ASSERT_NE(g.PortHandle, 0);
    CodeImage::Page page;
    for (std::size_t k = 0; k < page.size(); ++k) page[k] = static_cast<std::uint8_t>(k * 7);

    const auto samePage = [&](std::span<const std::uint8_t> reply) {
        return std::equal(page.begin(), page.end(), reply.begin());
    };

    const auto start = LineClock::now();
    EXPECT_TRUE(link.Acknowledged(QuickPageFrame(9, page)));
    EXPECT_EQ(link.Exchange(ReadBackFrame(9), kReadBackLength, samePage), Reply::Expected);
    const auto took = LineClock::now() - start;

    EXPECT_GE(took, WireTime(260 + 1 + 6 + 257, c.baudrate));
    line->Port().Close(g.PortHandle);
}

INSTANTIATE_TEST_SUITE_P(Rates, LineRateTest,
                         ::testing::Values(LineCase{"PtyAt1829", true, 1829},
                                           LineCase{"PtyAt9600", true, 9600},
                                           LineCase{"InProcessAt1829", false, 1829},
                                           LineCase{"InProcessAt9600", false, 9600}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace torrin
