// The control surface of the simulated board (SimBoardControl.h).

#include "SimBoardControl.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iostream>

#include "Board.h"
#include "Scenario.h"

using simboard::Board;
using simboard::Gesture;

namespace {

// Milliseconds-to-microseconds factor for gesture end times: a 250 ms swipe becomes an endUs of
// 250000.
constexpr std::int64_t kMs = 1000;

// Adapts std::getenv to the EnvironmentLookup pointer type that ScenarioFromEnvironment takes.
const char* environment(const char* name) {
    return std::getenv(name);
}

// Assigns a fresh lock on Board::Lock() into the caller's unique_lock before returning the board,
// so the mutex stays held until that lock leaves the caller's scope, covering the whole call made
// on the returned reference.
Board& lockedBoard(std::unique_lock<std::mutex>& lock) {
    lock = std::unique_lock(Board::Lock());
    return Board::Instance();
}

}  // namespace

extern "C" {

void SimBoard_DefaultScenario(SimBoardScenario* scenario) {
    if (scenario != nullptr) *scenario = simboard::DefaultScenario();
}

void SimBoard_EnvironmentScenario(SimBoardScenario* scenario) {
    if (scenario == nullptr) return;
    *scenario = simboard::ScenarioFromEnvironment(environment, std::cerr);
}

// A null scenario means the default one; defaults lives outside the if so the pointer taken to it
// stays valid through Reset.
void SimBoard_Reset(const SimBoardScenario* scenario) {
    SimBoardScenario defaults;
    if (scenario == nullptr) {
        SimBoard_DefaultScenario(&defaults);
        scenario = &defaults;
    }
    std::unique_lock<std::mutex> lock;
    lockedBoard(lock).Reset(*scenario);
}

void SimBoard_UseClock(int64_t (*nowMs)(void*), void* context) {
    std::unique_lock<std::mutex> lock;
    lockedBoard(lock).UseClock(nowMs, context);
}

void SimBoard_TouchSensor(int32_t sensor, int32_t percent) {
    std::unique_lock<std::mutex> lock;
    // The percentage is clamped to 0..100 and scaled by ten, so 55 reaches Touch as 550, -5 as 0
    // and 150 as 1000.
    lockedBoard(lock).Touch(sensor, std::clamp(percent, 0, 100) * 10);
}

void SimBoard_ReleaseSensor(int32_t sensor) {
    // Releasing is a touch of strength 0 through the same path.
    SimBoard_TouchSensor(sensor, 0);
}

void SimBoard_PressButton(int32_t button) {
    // Buttons outside SIM_BUTTON_DOWN..SIM_BUTTON_CENTRE are ignored; the others map to the sensor
    // kFirstButtonSensor + button at full strength.
    if (button >= SIM_BUTTON_DOWN && button <= SIM_BUTTON_CENTRE) {
        SimBoard_TouchSensor(simboard::kFirstButtonSensor + button, 100);
    }
}

void SimBoard_ReleaseButton(int32_t button) {
    if (button >= SIM_BUTTON_DOWN && button <= SIM_BUTTON_CENTRE) {
        SimBoard_TouchSensor(simboard::kFirstButtonSensor + button, 0);
    }
}

void SimBoard_SwipeSlider(int32_t fromPosition, int32_t toPosition, int32_t durationMs) {
    Gesture gesture;
    gesture.kind = Gesture::kSlide;
    // Slider positions are clamped to 0..255, and a duration of zero or less becomes 1 ms, so the
    // gesture always ends at least 1000 us after it starts.
    gesture.from = std::clamp(fromPosition, 0, 255);
    gesture.to = std::clamp(toPosition, 0, 255);
    gesture.endUs = std::max(1, durationMs) * kMs;
    std::unique_lock<std::mutex> lock;
    lockedBoard(lock).StartGesture(gesture);
}

void SimBoard_ReleaseAll(void) {
    std::unique_lock<std::mutex> lock;
    lockedBoard(lock).ReleaseAll();
}

void SimBoard_InjectFault(int32_t fault, int32_t count) {
    std::unique_lock<std::mutex> lock;
    lockedBoard(lock).InjectFault(fault, count);
}

void SimBoard_ClearFaults(void) {
    std::unique_lock<std::mutex> lock;
    lockedBoard(lock).ClearFaults();
}

uint16_t SimBoard_ReadChipRegister(uint16_t address) {
    std::unique_lock<std::mutex> lock;
    return lockedBoard(lock).ReadChip(address);
}

void SimBoard_WriteChipRegister(uint16_t address, uint16_t value) {
    std::unique_lock<std::mutex> lock;
    lockedBoard(lock).WriteChip(address, value);
}

uint16_t SimBoard_ReadBoardRegister(uint16_t address) {
    std::unique_lock<std::mutex> lock;
    return lockedBoard(lock).ReadBoard(address);
}

void SimBoard_WriteBoardRegister(uint16_t address, uint16_t value) {
    std::unique_lock<std::mutex> lock;
    lockedBoard(lock).WriteBoard(address, value);
}

uint8_t SimBoard_ReadEeprom(uint16_t address) {
    std::unique_lock<std::mutex> lock;
    return lockedBoard(lock).ReadEeprom(address);
}

int32_t SimBoard_FirmwareRunning(void) {
    std::unique_lock<std::mutex> lock;
    return lockedBoard(lock).FirmwareRunning() ? 1 : 0;
}

// Copies at most size - 1 bytes and always terminates: with size 8 and a 20-character error, text
// gets 7 characters and a NUL. A null text or non-positive size leaves everything untouched.
void SimBoard_LastDownloadError(char* text, int32_t size) {
    if (text == nullptr || size <= 0) return;
    std::unique_lock<std::mutex> lock;
    const std::string& error = lockedBoard(lock).DownloadError();
    const std::size_t n = std::min<std::size_t>(error.size(), size - 1);
    std::memcpy(text, error.data(), n);
    text[n] = '\0';
}

int32_t SimBoard_RequestCount(void) {
    std::unique_lock<std::mutex> lock;
    // The log's size is narrowed to int32_t for the C interface.
    return static_cast<int32_t>(lockedBoard(lock).Log().size());
}

// The lock is taken before the bounds check, so the log cannot change between checking i and
// copying its entry; a null entry or out-of-range i gives -1.
int32_t SimBoard_GetRequest(int32_t i, SimBoardRequest* entry) {
    std::unique_lock<std::mutex> lock;
    const auto& log = lockedBoard(lock).Log();
    if (entry == nullptr || i < 0 || i >= static_cast<int32_t>(log.size())) return -1;
    *entry = log[i];
    return 0;
}

void SimBoard_ClearLog(void) {
    std::unique_lock<std::mutex> lock;
    lockedBoard(lock).ClearLog();
}

}  // extern "C"
