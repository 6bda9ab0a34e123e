/*
 * Loads the simulated board's USB library from the program folder and binds its SimBoard_ control
 * functions into a SimBoardControl. Both constructors share start, which loads, binds, puts the
 * board on the test's virtual clock and then resets it to a scenario, in that order. The
 * destructor returns the library to its own clock and clears the library path. BringUp drives the
 * library's search, connect and firmware download as the program would, and Log copies the board's
 * request log.
 */
#include "SimulatedBoard.h"

#include <stdexcept>

#include "UsbLibrary.h"

namespace tessel::testing {

namespace {

template <typename Fn>
void bind(const char* name, Fn& slot) {
    // Symbol looks the name up in the library loadLibrary loaded, so that must run first; nothing
    // checks that the export has the slot's type, so SimBoardControl's declarations must match the
    // library's.
    slot = reinterpret_cast<Fn>(platform::UsbLibrary::Symbol(name));
    if (slot == nullptr)
        throw std::runtime_error(platform::UsbLibrary::LibraryPath() + " does not export " + name);
}

void bindControl(SimBoardControl& c) {
    bind("SimBoard_DefaultScenario", c.DefaultScenario);
    bind("SimBoard_Reset", c.Reset);
    bind("SimBoard_UseClock", c.UseClock);
    bind("SimBoard_TouchSensor", c.TouchSensor);
    bind("SimBoard_ReleaseSensor", c.ReleaseSensor);
    bind("SimBoard_PressButton", c.PressButton);
    bind("SimBoard_ReleaseButton", c.ReleaseButton);
    bind("SimBoard_SwipeSlider", c.SwipeSlider);
    bind("SimBoard_ReleaseAll", c.ReleaseAll);
    bind("SimBoard_InjectFault", c.InjectFault);
    bind("SimBoard_ClearFaults", c.ClearFaults);
    bind("SimBoard_ReadChipRegister", c.ReadChipRegister);
    bind("SimBoard_WriteChipRegister", c.WriteChipRegister);
    bind("SimBoard_ReadBoardRegister", c.ReadBoardRegister);
    bind("SimBoard_WriteBoardRegister", c.WriteBoardRegister);
    bind("SimBoard_ReadEeprom", c.ReadEeprom);
    bind("SimBoard_FirmwareRunning", c.FirmwareRunning);
    bind("SimBoard_RequestCount", c.RequestCount);
    bind("SimBoard_GetRequest", c.GetRequest);
    bind("SimBoard_ClearLog", c.ClearLog);
}

const platform::UsbFunctions& loadLibrary() {
    const std::string path = std::string(kProgramFolder) + "/" + platform::UsbLibrary::kSubfolder +
                             "/" + platform::UsbLibrary::kFileName;
    if (platform::UsbLibrary::LibraryPath() != path) platform::UsbLibrary::UseLibraryPath(path);
    const platform::UsbFunctions* usb = platform::UsbLibrary::Functions();
    // A null table means the load failed; LoadError gives the reason carried by the exception.
    if (usb == nullptr) throw std::runtime_error(platform::UsbLibrary::LoadError());
    return *usb;
}

}  // namespace

SimulatedBoard::SimulatedBoard(VirtualClock& clock) {
    start(clock, nullptr);
}

SimulatedBoard::SimulatedBoard(VirtualClock& clock, const SimBoardScenario& scenario) {
    start(clock, &scenario);
}

SimulatedBoard::~SimulatedBoard() {
    // The library stays mapped and may be loaded again: leave it on its own clock.
    control_.UseClock(nullptr, nullptr);
    platform::UsbLibrary::UseLibraryPath("");
}

void SimulatedBoard::start(VirtualClock& clock, const SimBoardScenario* scenario) {
    loadLibrary();
    bindControl(control_);
    // Set before Reset so the reset board already reads virtual time; Now receives the clock as
    // its void* argument.
    control_.UseClock(&VirtualClock::Now, &clock);
    control_.Reset(scenario);
}

SimBoardScenario SimulatedBoard::DefaultScenario() {
    loadLibrary();
    SimBoardScenario scenario{};
    // Bound into a local rather than control_, as this static member runs without a board object.
    void (*fill)(SimBoardScenario*) = nullptr;
    bind("SimBoard_DefaultScenario", fill);
    fill(&scenario);
    return scenario;
}

std::int32_t SimulatedBoard::BringUp() {
    const platform::UsbFunctions& usb = loadLibrary();
    std::int32_t count = 0;
    std::uint8_t boards[128] = {};
    // Search_For_Boards and Connect report failure with a positive result, Download_Firmware with
    // a negative one, as tested here.
    if (usb.Search_For_Boards(SIM_BOARD_VENDOR_ID, SIM_BOARD_PRODUCT_ID, &count, boards) > 0)
        throw std::runtime_error("the simulated board was not found");
    std::int32_t handle = 0;
    // Connects to the first board the search listed.
    if (usb.Connect(SIM_BOARD_VENDOR_ID, SIM_BOARD_PRODUCT_ID, boards[0], &handle) > 0)
        throw std::runtime_error("the simulated board did not connect");
    const std::string image = std::string(kProgramFolder) + "/" + kFirmwareImage;
    if (usb.Download_Firmware(handle, reinterpret_cast<const std::uint8_t*>(image.c_str())) < 0)
        throw std::runtime_error("the simulated board refused " + image);
    return handle;
}

std::vector<SimBoardRequest> SimulatedBoard::Log() const {
    // Sized from RequestCount at the call; GetRequest then fills each entry by index.
    std::vector<SimBoardRequest> log(static_cast<std::size_t>(control_.RequestCount()));
    for (std::size_t i = 0; i < log.size(); ++i)
        control_.GetRequest(static_cast<std::int32_t>(i), &log[i]);
    return log;
}

}  // namespace tessel::testing
