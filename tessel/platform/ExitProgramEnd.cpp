#include <cstdio>
#include <cstdlib>

#include "ProductionServices.h"

namespace tessel::platform {

void ExitProgramEnd::End(int status) {
    // The program's files are closed by now; leave without unwinding windows whose loops may
    // still be on the stack.
    std::fflush(nullptr);
    std::_Exit(status);
}

}  // namespace tessel::platform
