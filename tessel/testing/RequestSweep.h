#pragma once
// Sweeps of a failed transfer. A table of steps, each with the number of vendor requests it
// makes, becomes one case for each of those requests, in which that request fails, and one
// case more, in which none does and the step is seen to make exactly that many. A failed
// request must end the program with the transfer message alone, and be the last request the
// board saw.

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "SimulatedBoard.h"
#include "TestServices.h"

namespace tessel::testing {

inline const ShownMessage kTransferFailed{"USB communication failed", 16, "Error!"};

// The case of a step whose request number `failing` fails, counting the step's first request
// as 1; a number past the step's requests fails none.
template <typename Step>
struct FailedRequest {
    Step step;
    int failing;
    bool Fails() const { return failing <= step.requests; }
};

template <typename Step>
std::vector<FailedRequest<Step>> EveryRequestOf(const std::vector<Step>& steps) {
    std::vector<FailedRequest<Step>> cases;
    for (const Step& step : steps) {
        for (int failing = 1; failing <= step.requests + 1; ++failing)
            cases.push_back({step, failing});
    }
    return cases;
}

template <typename Step>
std::string CaseName(const FailedRequest<Step>& c) {
    return std::string(c.step.name) +
           (c.Fails() ? "_Request" + std::to_string(c.failing) : "_NoneFails");
}

template <typename Step>
void PrintTo(const FailedRequest<Step>& c, std::ostream* out) {
    *out << CaseName(c);
}

// Names the cases of a sweep after their step and failing request.
struct SweepCaseName {
    template <typename Case>
    std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
        return CaseName(info.param);
    }
};

// Runs a step of the program: the status the program ended with, or nothing if it went on.
std::optional<int> EndStatus(const std::function<void()>& step);

// Runs start, which streams and yields to the test pump once a pass; each pass, counted from
// 1, goes to each, and at the pass after the passes swept stop runs. The status the program
// ended with, if it did.
std::optional<int> StreamFor(TestPump& pump, int passes, const std::function<void()>& start,
                             const std::function<void()>& stop,
                             const std::function<void(int)>& each = {});

// The program ended after the transfer message alone, with a status of failure, and the
// board's log, cleared when the step began, ends with the failing request, failed.
void ExpectEndedAtFailedRequest(const TestServices& seams, const std::vector<SimBoardRequest>& log,
                                int failing);

// A file's bytes as they are on the disk now.
std::string FileText(const std::string& path);
// Whether any descriptor of this process has the file open.
bool HeldOpen(const std::string& path);

}  // namespace tessel::testing
