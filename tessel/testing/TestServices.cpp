/*
 * Installs the fakes while alive; the destructor restores the services found at construction.
 */
#include "TestServices.h"

namespace tessel::testing {

TestServices::TestServices() : previous_(platform::Current()) {
    platform::Install({&clock, &pump, &boxes, &files, &end, &sounds});
}

TestServices::~TestServices() {
    platform::Install(previous_);
}

}  // namespace tessel::testing
