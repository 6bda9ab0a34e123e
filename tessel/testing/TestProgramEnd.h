#pragma once
// The program's end in tests: records the status and throws ProgramEnded, so no further code
// of the caller runs and the test process lives on.

#include <optional>

#include "Platform.h"

namespace tessel::testing {

// Deliberately not a std::exception: only a test (or catch (...)) stops it on its way out.
struct ProgramEnded {
    int status;
};

class TestProgramEnd : public platform::ProgramEnd {
public:
    [[noreturn]] void End(int status) override;
    std::optional<int> Status() const { return status_; }

private:
    std::optional<int> status_;
};

}  // namespace tessel::testing
