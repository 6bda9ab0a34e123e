#pragma once
// Installs the test seams for the lifetime of the object and restores the previous ones.

#include "Platform.h"
#include "TestDialogs.h"
#include "TestProgramEnd.h"
#include "TestPump.h"
#include "TestSoundOutput.h"
#include "VirtualClock.h"

namespace tessel::testing {

class TestServices {
public:
    TestServices();
    ~TestServices();
    TestServices(const TestServices&) = delete;
    TestServices& operator=(const TestServices&) = delete;

    VirtualClock clock;
    TestPump pump{clock};
    TestMessageBoxes boxes;
    TestFileDialogs files;
    TestProgramEnd end;
    TestSoundOutput sounds;

private:
    platform::Services previous_;
};

}  // namespace tessel::testing
