/*
 * Helpers for the request sweeps: run a step and turn the program's end into a status, drive a
 * streaming loop through the pump's hook for a set number of passes, check how a failed request
 * ended the program, and read or probe files.
 */
#include "RequestSweep.h"

#include <filesystem>
#include <fstream>
#include <iterator>

namespace tessel::testing {

std::optional<int> EndStatus(const std::function<void()>& step) {
    try {
        // ProgramEnded, thrown by TestProgramEnd::End, becomes the status; any other exception
        // passes on to the test.
        step();
    } catch (const ProgramEnded& ended) {
        return ended.status;
    }
    return std::nullopt;
}

std::optional<int> StreamFor(TestPump& pump, int passes, const std::function<void()>& start,
                             const std::function<void()>& stop,
                             const std::function<void(int)>& each) {
    const int before = pump.Passes();
    pump.SetHook([&, before](int pumped) {
        // Passes are counted from the pump's count at the call: with 7 passes made before and
        // passes = 3, pump pass 11 is pass 4 and runs stop.
        const int pass = pumped - before;
        if (each) each(pass);
        if (pass == passes + 1) stop();
    });
    const std::optional<int> status = EndStatus(start);
    // The hook captures this call's locals by reference, so it must not outlive the call.
    pump.SetHook({});
    return status;
}

void ExpectEndedAtFailedRequest(const TestServices& seams, const std::vector<SimBoardRequest>& log,
                                int failing) {
    ASSERT_TRUE(seams.end.Status().has_value()) << "the program did not end";
    EXPECT_NE(*seams.end.Status(), 0);
    EXPECT_EQ(seams.boxes.Shown(), std::vector<ShownMessage>{kTransferFailed});
    ASSERT_EQ(static_cast<int>(log.size()), failing) << "requests made, the failed one included";
    EXPECT_NE(log.back().result, 0);
}

std::string FileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

bool HeldOpen(const std::string& path) {
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path file = fs::canonical(path, error);
    if (error) return false;
    // Each entry in /proc/self/fd is a link to the file that descriptor has open, which is why the
    // path was made canonical to compare with it.
    for (const auto& descriptor : fs::directory_iterator("/proc/self/fd", error)) {
        std::error_code unreadable;
        if (fs::read_symlink(descriptor.path(), unreadable) == file) return true;
    }
    return false;
}

}  // namespace tessel::testing
