/*
 * Implements the simulated board behind the exported USB functions. One process-wide Board,
 * reached through Instance and guarded by Lock, owns the fingers, the chip model, the board
 * firmware, the ID EEPROM, the fault flags and the request log. Each entry point that depends on
 * time first calls CatchUp, which turns the clock reading into board microseconds and runs every
 * conversion sequence that ended since the last call. Within each sequence it moves the fingers,
 * then has the chip convert, then hands the results to the firmware, in that order. A vendor
 * request passes a chain of checks (connection and handle, buffer, injected failure, firmware
 * running, packet length) before Serve dispatches it to register or EEPROM access, and each
 * request is logged while logging is on.
 */
#include "Board.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <iostream>  // standard error is ready before the board comes up at load, below

#include "IntelHex.h"
#include "RegisterPackets.h"

namespace simboard {

namespace {

// The only board number Search_For_Boards reports; Connect rejects any other.
constexpr std::uint8_t kBoardNumber = 1;
// The handle Connect hands out; DownloadFirmware and VendorRequest treat any other value as no
// board connected.
constexpr std::int32_t kHandle = 0x4730;
// Sequences the board catches up on at most after a long pause of its clock.
constexpr int kMaxBacklog = 2000;

// Results of Vendor_Request other than 0.
enum RequestResult : std::int16_t {
    kOk = 0,
    kNotConnected = 1,
    // Covers a null or oversized buffer, a direction other than 0 or 1, a data stage that is not
    // exactly one packet, and an EEPROM request in the wrong direction.
    kBadArguments = 2,
    kTransferFailed = 3,
    // Returned until a download succeeds after the last reset, and again after any failed
    // download.
    kNoFirmware = 4,
    kCountTooLarge = 5,
    // The EEPROM window, from start address to last index, does not fit in the EEPROM or in one
    // packet.
    kOutsideEeprom = 6,
    kUnknownRequest = 7,
};

// Results of Download_Firmware below 0.
enum DownloadResult : std::int16_t {
    kDownloaded = 0,
    kNoBoardConnected = -1,
    // The image did not load; downloadError_ then holds the loader's message.
    kBadImage = -2,
    // Reached only through the injected SIM_FAULT_DOWNLOAD.
    kDownloadFailed = -3,
};

// The default clock, used while no test clock is set; it ignores its context so it has the same
// signature as a test clock.
std::int64_t steadyMs(void*) {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

// A function-local static, so the board is built on first use, which is the load-time use below.
Board& Board::Instance() {
    static Board board;
    return board;
}

// Board methods take no lock themselves; callers must hold this one around every call.
std::mutex& Board::Lock() {
    static std::mutex lock;
    return lock;
}

// Without a test to drive it the board starts in the scenario its environment chooses, with
// its demo finger. It keeps no request log until a test resets it: nothing would read the log,
// and a demo run of hours would fill memory with it.
Board::Board() : chip_(fingers_), firmware_(chip_, fingers_) {
    // fingers_ is declared before chip_ and firmware_, so both receive an already constructed
    // Fingers in the initializer list.
    SimBoardScenario scenario;
    SimBoard_EnvironmentScenario(&scenario);
    // Reset reads the clock; clock_ is already null from its member initializer, so the steady
    // clock is used.
    Reset(scenario);
    logging_ = false;
}

namespace {
// The board comes up as the library loads, so that a bad SIMBOARD_* value is reported at once.
[[maybe_unused]] const bool kBoardAtLoad = (Board::Instance(), true);
}  // namespace

std::int64_t Board::ClockMs() const {
    return clock_ ? clock_(clockContext_) : steadyMs(nullptr);
}

// nowUs_ is read before the fingers and the chip power up, so both start at the same instant.
// clockOffsetUs_ is zeroed, so board time restarts at the clock's time.
void Board::Reset(const SimBoardScenario& scenario) {
    scenario_ = scenario;
    clockOffsetUs_ = 0;
    nowUs_ = ClockMs() * 1000;
    fingers_.Reset(scenario.seed, scenario.demoFinger != 0, nowUs_);
    chip_.PowerUp(scenario.partId, scenario.seed, nowUs_);
    firmware_.PowerUp({scenario.boardType, scenario.firmwareRevision, scenario.serialInterface});
    // The EEPROM is rebuilt to exactly SIM_BOARD_EEPROM_SIZE bytes; the range check in ServeEeprom
    // relies on that size.
    eeprom_.assign(scenario.eeprom, scenario.eeprom + SIM_BOARD_EEPROM_SIZE);
    connected_ = false;
    firmwareRunning_ = false;
    downloadError_.clear();
    // PowerUp leaves the firmware's ignored MODE_SELECT count alone; ClearFaults is what zeroes
    // it.
    ClearFaults();
    log_.clear();
    logging_ = true;
}

// The board's time goes on where it stood; only the clock it is read from changes.
void Board::UseClock(std::int64_t (*nowMs)(void*), void* context) {
    // Catches up on the old clock first, so no stretch of it is lost or counted twice.
    CatchUp();
    clock_ = nowMs;
    clockContext_ = context;
    // Example: board time 5,000,000 us and a new clock reading of 100 ms give an offset of
    // 4,900,000, so a reading of 101 ms later maps to 5,001,000 us.
    clockOffsetUs_ = nowUs_ - ClockMs() * 1000;
}

// Runs every conversion sequence that ended by now; time never runs backwards for the board.
void Board::CatchUp() {
    // The max keeps board time from running backwards; if the clock steps back, the board stands
    // still until the clock passes it again.
    nowUs_ = std::max(nowUs_, ClockMs() * 1000 + clockOffsetUs_);
    chip_.SetTime(nowUs_);
    // Caps how many owed sequences are run, so a long pause costs at most kMaxBacklog sequences in
    // one call.
    chip_.DropBacklog(kMaxBacklog);
    while (chip_.NextSequenceUs() <= nowUs_) {
        const std::int64_t at = chip_.NextSequenceUs();
        // The fingers are moved to each sequence's time before the chip converts, and the firmware
        // runs after it, so each record matches the touch at that instant.
        fingers_.AdvanceTo(at);
        chip_.RunSequence();
        firmware_.OnSequence(at);
    }
    // Fingers also reach the current time between sequences, so a stimulus started now starts from
    // here.
    fingers_.AdvanceTo(nowUs_);
}

std::int16_t Board::SearchForBoards(std::int32_t vendorId, std::int32_t productId,
                                    std::int32_t* boardCount, std::uint8_t* boardList) {
    // Null pointers fail before *boardCount is written; any later failure leaves the count at 0.
    if (boardList == nullptr || boardCount == nullptr) return 1;
    *boardCount = 0;
    if (noBoard_ || vendorId != SIM_BOARD_VENDOR_ID || productId != SIM_BOARD_PRODUCT_ID) return 1;
    *boardCount = 1;
    // Only the first byte is written; the rest of the list stays as the caller zeroed it.
    boardList[0] = kBoardNumber;
    return 0;
}

std::int16_t Board::Connect(std::int32_t vendorId, std::int32_t productId, std::uint8_t board,
                            std::int32_t* handle) {
    // A failure leaves connected_ as it was, so a failed Connect does not drop an earlier
    // connection.
    if (handle == nullptr || connectFails_ || noBoard_ || vendorId != SIM_BOARD_VENDOR_ID ||
        productId != SIM_BOARD_PRODUCT_ID || board != kBoardNumber) {
        return 1;
    }
    connected_ = true;
    *handle = kHandle;
    return 0;
}

// A download restarts the controller: the firmware runs only after a sound image.
std::int16_t Board::DownloadFirmware(std::int32_t handle, const std::uint8_t* path) {
    CatchUp();
    // Cleared before any check, so every failed download leaves no firmware running and vendor
    // requests get kNoFirmware.
    firmwareRunning_ = false;
    if (!connected_ || handle != kHandle || path == nullptr) {
        downloadError_ = "no board connected";
        return kNoBoardConnected;
    }
    // Checked before the image is read, so even a sound file fails under this fault.
    if (downloadFails_) {
        downloadError_ = "the board did not come back after the download";
        return kDownloadFailed;
    }
    HexImage image;
    const HexResult loaded = LoadIntelHexFile(reinterpret_cast<const char*>(path), image);
    if (!loaded.ok) {
        downloadError_ = loaded.error;
        return kBadImage;
    }
    downloadError_.clear();
    // A sound image powers the firmware up again from the saved scenario, dropping the mode and
    // every setting written before.
    firmware_.PowerUp({scenario_.boardType, scenario_.firmwareRevision, scenario_.serialInterface});
    firmwareRunning_ = true;
    return kDownloaded;
}

std::int16_t Board::VendorRequest(std::int32_t handle, std::uint8_t request, std::int32_t value,
                                  std::uint16_t index, std::uint8_t direction, std::int32_t length,
                                  std::uint8_t* buffer) {
    CatchUp();
    // Zero-initialised, so the bytes of data past length stay 0 in the log.
    SimBoardRequest entry{};
    entry.timeMs = ClockMs();
    entry.value = value;
    entry.length = length;
    entry.index = index;
    entry.request = request;
    entry.direction = direction;
    // Guards both memcpy calls: a non-null buffer and a length from 1 to kPacketSize. Any other
    // length is still logged, but without data.
    const bool bufferFits = buffer != nullptr && length > 0 && length <= kPacketSize;
    if (bufferFits && direction == 0) std::memcpy(entry.data, buffer, length);

    // Armed faults count down on every request, even one that fails for another reason, so count 2
    // always means the second request from now.
    const RequestFaults faults = FaultsOfThisRequest();
    if (!connected_ || handle != kHandle) {
        entry.result = kNotConnected;
    } else if (!bufferFits || direction > 1) {
        entry.result = kBadArguments;
    } else if (faults.fail) {
        entry.result = kTransferFailed;
    } else {
        entry.result = Serve(request, value, index, direction, length, buffer, faults);
    }
    // Reply bytes are logged only on success, since a failed request may not have filled the
    // buffer.
    if (entry.result == kOk && direction == 1) std::memcpy(entry.data, buffer, length);
    if (logging_) log_.push_back(entry);
    return entry.result;
}

Board::RequestFaults Board::FaultsOfThisRequest() {
    RequestFaults faults;
    for (ArmedFault& armed : armed_) {
        // Example: count 2 arms remaining 2; the next request brings it to 1 and skips, and the
        // one after reaches 0 and fires.
        if (--armed.remaining != 0) continue;
        faults.fail |= armed.kind == SIM_FAULT_FAIL_REQUEST;
        faults.wrongEcho |= armed.kind == SIM_FAULT_WRONG_ECHO;
        faults.badOffset |= armed.kind == SIM_FAULT_BAD_OFFSET;
    }
    std::erase_if(armed_, [](const ArmedFault& armed) { return armed.remaining <= 0; });
    return faults;
}

std::int16_t Board::Serve(std::uint8_t request, std::int32_t value, std::uint16_t index,
                          std::uint8_t direction, std::int32_t length, std::uint8_t* buffer,
                          const RequestFaults& faults) {
    // The firmware serves every request, each with a data stage of one whole packet.
    if (!firmwareRunning_) return kNoFirmware;
    // VendorRequest accepted any length up to kPacketSize, but the firmware serves only whole
    // packets.
    if (length != kPacketSize) return kBadArguments;
    switch (request) {
        case REQUEST_REGISTER_ACCESS:
            return ServeRegisterAccess(value, index, direction, buffer, faults);
        case REQUEST_EEPROM_READ:
            if (direction != 1) return kBadArguments;
            return ServeEeprom(false, value, index, buffer);
        case REQUEST_EEPROM_WRITE:
            if (direction != 0) return kBadArguments;
            return ServeEeprom(true, value, index, buffer);
        default:
            return kUnknownRequest;
    }
}

std::int16_t Board::ServeRegisterAccess(std::int32_t value, std::uint16_t index,
                                        std::uint8_t direction, std::uint8_t* buffer,
                                        const RequestFaults& faults) {
    if (direction == 0) {
        // A write carries its address and value in the data stage; the request's value and index
        // fields are not used for it.
        const RegisterAccess write = DecodeRegisterWrite(buffer);
        if (write.chipSpace) {
            chip_.Write(write.address, write.value);
        } else {
            firmware_.Write(write.address, write.value);
        }
        return kOk;
    }
    const RegisterAccess read = DecodeRegisterRead(value);
    if (read.count > kMaxReadCount) return kCountTooLarge;
    ReadReply reply;
    if (read.chipSpace) {
        for (int i = 0; i < read.count; ++i) {
            const int address = read.address + i;
            // Addresses past the chip's register file read as 0 instead of failing the request.
            reply.words.push_back(address < chip::kRegisterCount ? chip_.ReadForHost(address) : 0);
        }
    } else {
        // index is passed on as the request index; index 1 reads the result window through the
        // record snapshot.
        reply.words = firmware_.Read(read.address, read.count, index, nowUs_);
    }
    reply.status = firmware_.ReplyStatus();
    // Flipping the lowest bit makes the echo differ from the requested address.
    reply.echo = faults.wrongEcho ? (read.address ^ 1) : read.address;
    if (faults.badOffset) reply.dataOffset = 63;
    EncodeReadReply(reply, buffer);
    return kOk;
}

// value: the EEPROM start address; index: the last index of the data stage.
std::int16_t Board::ServeEeprom(bool write, std::int32_t value, std::uint16_t index,
                                std::uint8_t* buffer) {
    // Example: value 250 and index 5 cover bytes 250 to 255 and pass; index 6 would need byte 256
    // and fails. The 64-bit sum keeps value plus index from overflowing.
    if (index >= kPacketSize || value < 0 || std::int64_t{value} + index >= SIM_BOARD_EEPROM_SIZE) {
        return kOutsideEeprom;
    }
    if (write) {
        std::copy(buffer, buffer + index + 1, eeprom_.begin() + value);
    } else {
        // The rest of the packet is zeroed, so a short read leaves no stale bytes.
        std::memset(buffer, 0, kPacketSize);
        std::copy(eeprom_.begin() + value, eeprom_.begin() + value + index + 1, buffer);
    }
    return kOk;
}

void Board::Touch(int sensor, int perMille) {
    CatchUp();
    // Out-of-range sensors are ignored, but only after the board has caught up.
    if (sensor >= 0 && sensor < SIM_BOARD_SENSOR_COUNT) fingers_.Hold(sensor, perMille);
}

void Board::StartGesture(Gesture gesture) {
    CatchUp();
    // Only the gesture's duration is kept; its start moves to the board's current time.
    const std::int64_t span = gesture.endUs - gesture.startUs;
    gesture.startUs = nowUs_;
    gesture.endUs = nowUs_ + span;
    fingers_.Start(gesture);
}

void Board::ReleaseAll() {
    CatchUp();
    fingers_.ReleaseAll();
}

void Board::InjectFault(int fault, int count) {
    switch (fault) {
        case SIM_FAULT_FAIL_REQUEST:
        case SIM_FAULT_WRONG_ECHO:
        case SIM_FAULT_BAD_OFFSET:
            // A count of 0 or less arms nothing, since such a fault could never fire.
            if (count > 0) armed_.push_back({fault, count});
            break;
        case SIM_FAULT_MODE_NOT_TAKEN:
            // count is passed on unchanged; a negative count makes the firmware ignore every
            // MODE_SELECT write.
            firmware_.IgnoreModeWrites(count);
            break;
        case SIM_FAULT_NO_BOARD:
            noBoard_ = true;
            break;
        case SIM_FAULT_CONNECT:
            connectFails_ = true;
            break;
        case SIM_FAULT_DOWNLOAD:
            downloadFails_ = true;
            break;
        default:
            break;
    }
}

void Board::ClearFaults() {
    armed_.clear();
    firmware_.IgnoreModeWrites(0);
    noBoard_ = connectFails_ = downloadFails_ = false;
}

std::uint16_t Board::ReadChip(std::uint16_t address) {
    CatchUp();
    return chip_.Read(address);
}

void Board::WriteChip(std::uint16_t address, std::uint16_t value) {
    CatchUp();
    chip_.Poke(address, value);
}

std::uint16_t Board::ReadBoard(std::uint16_t address) {
    CatchUp();
    // nowUs_ is passed because the button and slider registers are computed live from the fingers.
    return firmware_.Peek(address, nowUs_);
}

void Board::WriteBoard(std::uint16_t address, std::uint16_t value) {
    CatchUp();
    firmware_.Poke(address, value);
}

std::uint8_t Board::ReadEeprom(std::uint16_t address) const {
    // Needs no catch-up because the EEPROM does not change with time; addresses past the end read
    // as 0xFF.
    return address < eeprom_.size() ? eeprom_[address] : 0xFF;
}

}  // namespace simboard
