#pragma once
// The whole simulated evaluation board: its USB controller (search, connect, firmware
// download, vendor requests, the ID EEPROM), the board firmware, the QM4730 and the fingers on
// its sensors, all on one clock. The board computes lazily: every call first catches up on the
// conversion sequences that ended since the last one.

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "BoardFirmware.h"
#include "Fingers.h"
#include "Qm4730Model.h"
#include "SimBoardControl.h"

namespace simboard {

class Board {
public:
    // The one board of the process, and the lock every exported function holds.
    static Board& Instance();
    static std::mutex& Lock();

    Board();

    void Reset(const SimBoardScenario& scenario);
    void UseClock(std::int64_t (*nowMs)(void*), void* context);

    std::int16_t SearchForBoards(std::int32_t vendorId, std::int32_t productId,
                                 std::int32_t* boardCount, std::uint8_t* boardList);
    std::int16_t Connect(std::int32_t vendorId, std::int32_t productId, std::uint8_t board,
                         std::int32_t* handle);
    std::int16_t DownloadFirmware(std::int32_t handle, const std::uint8_t* path);
    std::int16_t VendorRequest(std::int32_t handle, std::uint8_t request, std::int32_t value,
                               std::uint16_t index, std::uint8_t direction, std::int32_t length,
                               std::uint8_t* buffer);

    // The control surface's reach into the board; each catches up first.
    void Touch(int sensor, int perMille);
    void StartGesture(Gesture gesture);
    void ReleaseAll();
    void InjectFault(int fault, int count);
    void ClearFaults();
    std::uint16_t ReadChip(std::uint16_t address);
    void WriteChip(std::uint16_t address, std::uint16_t value);
    std::uint16_t ReadBoard(std::uint16_t address);
    void WriteBoard(std::uint16_t address, std::uint16_t value);
    std::uint8_t ReadEeprom(std::uint16_t address) const;
    bool FirmwareRunning() const { return firmwareRunning_; }
    const std::string& DownloadError() const { return downloadError_; }
    const std::vector<SimBoardRequest>& Log() const { return log_; }
    void ClearLog() { log_.clear(); }

private:
    struct RequestFaults {
        bool fail = false;
        bool wrongEcho = false;
        bool badOffset = false;
    };
    struct ArmedFault {
        int kind;
        int remaining;
    };

    std::int64_t ClockMs() const;
    void CatchUp();
    RequestFaults FaultsOfThisRequest();
    std::int16_t Serve(std::uint8_t request, std::int32_t value, std::uint16_t index,
                       std::uint8_t direction, std::int32_t length, std::uint8_t* buffer,
                       const RequestFaults& faults);
    std::int16_t ServeRegisterAccess(std::int32_t value, std::uint16_t index,
                                     std::uint8_t direction, std::uint8_t* buffer,
                                     const RequestFaults& faults);
    std::int16_t ServeEeprom(bool write, std::int32_t value, std::uint16_t index,
                             std::uint8_t* buffer);

    std::int64_t (*clock_)(void*) = nullptr;
    void* clockContext_ = nullptr;
    std::int64_t clockOffsetUs_ = 0;  // board time minus clock time
    std::int64_t nowUs_ = 0;

    SimBoardScenario scenario_{};
    Fingers fingers_;
    Qm4730Model chip_;
    BoardFirmware firmware_;
    std::vector<std::uint8_t> eeprom_;
    bool connected_ = false;
    bool firmwareRunning_ = false;
    std::string downloadError_;
    std::vector<ArmedFault> armed_;
    bool noBoard_ = false;
    bool connectFails_ = false;
    bool downloadFails_ = false;
    bool logging_ = false;
    std::vector<SimBoardRequest> log_;
};

}  // namespace simboard
