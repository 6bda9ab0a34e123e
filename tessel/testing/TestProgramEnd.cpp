/*
 * Records the status before throwing, so Status still shows it once the test catches ProgramEnded.
 */
#include "TestProgramEnd.h"

namespace tessel::testing {

void TestProgramEnd::End(int status) {
    status_ = status;
    throw ProgramEnded{status};
}

}  // namespace tessel::testing
