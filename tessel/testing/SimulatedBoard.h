#pragma once
// The simulated board for window tests: loaded through UsbLibrary from the build's program
// folder, reset to a scenario and run on the test's virtual clock. Its control surface is
// bound from the same library.

#include <SimBoardControl.h>

#include <cstdint>
#include <string>
#include <vector>

#include "VirtualClock.h"

namespace tessel::testing {

// The build's program folder: the firmware image and usb-drivers/ with the library.
inline constexpr const char* kProgramFolder = TESSEL_PROGRAM_FOLDER;
inline constexpr const char* kFirmwareImage = "QM4730 Protocol FX2 - Version 4.hex";

struct SimBoardControl {
    void (*DefaultScenario)(SimBoardScenario*);
    void (*Reset)(const SimBoardScenario*);
    void (*UseClock)(std::int64_t (*)(void*), void*);
    void (*TouchSensor)(std::int32_t sensor, std::int32_t percent);
    void (*ReleaseSensor)(std::int32_t sensor);
    void (*PressButton)(std::int32_t button);
    void (*ReleaseButton)(std::int32_t button);
    void (*SwipeSlider)(std::int32_t from, std::int32_t to, std::int32_t durationMs);
    void (*ReleaseAll)();
    void (*InjectFault)(std::int32_t fault, std::int32_t count);
    void (*ClearFaults)();
    std::uint16_t (*ReadChipRegister)(std::uint16_t address);
    void (*WriteChipRegister)(std::uint16_t address, std::uint16_t value);
    std::uint16_t (*ReadBoardRegister)(std::uint16_t address);
    void (*WriteBoardRegister)(std::uint16_t address, std::uint16_t value);
    std::uint8_t (*ReadEeprom)(std::uint16_t address);
    std::int32_t (*FirmwareRunning)();
    std::int32_t (*RequestCount)();
    std::int32_t (*GetRequest)(std::int32_t i, SimBoardRequest* entry);
    void (*ClearLog)();
};

class SimulatedBoard {
public:
    // Throws std::runtime_error when the library cannot be loaded or lacks a function.
    explicit SimulatedBoard(VirtualClock& clock);
    SimulatedBoard(VirtualClock& clock, const SimBoardScenario& scenario);
    ~SimulatedBoard();
    SimulatedBoard(const SimulatedBoard&) = delete;
    SimulatedBoard& operator=(const SimulatedBoard&) = delete;

    static SimBoardScenario DefaultScenario();

    // Searches, connects and downloads the firmware image as the bring-up does; returns the
    // board handle for BoardHandle. Throws std::runtime_error when a step fails.
    std::int32_t BringUp();

    const SimBoardControl& Control() const { return control_; }
    std::vector<SimBoardRequest> Log() const;

private:
    void start(VirtualClock& clock, const SimBoardScenario* scenario);

    SimBoardControl control_{};
};

}  // namespace tessel::testing
