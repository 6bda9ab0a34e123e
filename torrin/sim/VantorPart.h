#pragma once
// A simulated Vantor boot loader for tests and the demo: it takes frames as raw bytes, keeps the
// part's memories and can be told to get a frame wrong.

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace torrin::sim {

// What a simulated part can be told to do wrong with one frame.
enum class Fault {
    Nak,         // answers 0x15 and ignores the command
    Silence,     // answers nothing and ignores the command
    ShortReply,  // answers only part of its reply and ignores the command
    Late,        // carries the command out but answers only after the host stopped waiting
};

// How long after hearing a frame a part answers when told to be late without a time of its own:
// past the host's 500 ms time-out.
inline constexpr std::chrono::milliseconds kDefaultLateness{600};

// How a simulated line carries bytes: at once (tests without waiting), or each byte taking its
// ten bits' time at the rate the port is set to, in either direction.
enum class LinePace { Instant, LineRate };

// The letter under which identification requests are counted for faults and in the log.
inline constexpr char kIdentify = 'I';
inline constexpr std::uint8_t kNak = 0x15;

struct PartModel {
    std::string identification = "OVR 812 V2.41";  // padded with blanks to 25 bytes
    std::int32_t coreFrequency = 11059200;
    std::int32_t dataPages = 1024;
};

// What the part sends back for one frame, and how long after hearing the frame it begins to.
struct Reply {
    std::vector<std::uint8_t> bytes;
    std::chrono::milliseconds delay{0};
};

// A Vantor part's serial boot loader: works on raw bytes at the line's rate, checks every
// frame's count and checksum and keeps code flash, data flash, security, bootload and run state.
class VantorPart {
public:
    explicit VantorPart(PartModel model = {});

    // Bytes arriving from a host whose line runs at `hostBaudrate`. The part takes up the rate of
    // the first byte it hears; bytes at another rate are noise to it.
    std::vector<Reply> Receive(std::span<const std::uint8_t> bytes, std::int32_t hostBaudrate);

    // Fails the `occurrence`-th frame (counted from 1) of the given letter.
    void FailFrame(char letter, int occurrence, Fault fault);
    // Carries out the `occurrence`-th frame of the letter but begins its answer only `delay`
    // after hearing the frame's last byte.
    void AnswerLate(char letter, int occurrence, std::chrono::milliseconds delay);
    // Flips one byte of the next `times` read-backs of `page`.
    void CorruptReadBack(int page, int offset, int times = 1);
    void SetIdentification(std::string text) { model_.identification = std::move(text); }
    // The part's reset: its boot loader starts again, takes up the rate of the next byte it hears
    // and forgets a frame half heard; the memories stay.
    void Reset();

    std::uint8_t CodeByte(std::uint32_t address) const { return code_.at(address); }
    std::array<std::uint8_t, 4> DataPage(int page) const;
    std::uint8_t SecurityByte() const { return security_; }
    std::uint8_t BootloadByte() const { return bootload_; }
    std::optional<std::int32_t> StartedAt() const { return startedAt_; }
    std::int32_t Baudrate() const { return baudrate_; }
    // Every frame heard, by letter, in order.
    const std::string& Commands() const { return commands_; }
    const std::vector<std::string>& FrameErrors() const { return errors_; }
    int NoiseBytes() const { return noise_; }

private:
    void TakeBytes(std::span<const std::uint8_t> bytes, std::vector<Reply>& replies);
    std::optional<std::size_t> CompleteFrameLength();
    Reply Answer(std::span<const std::uint8_t> frame);
    Reply WithFault(char letter, const std::function<Reply()>& answer);
    Reply Execute(char letter, std::span<const std::uint8_t> payload);
    bool PayloadLengthOK(char letter, std::size_t length) const;
    std::vector<std::uint8_t> ReadBack(int page);
    std::vector<std::uint8_t> IdentificationReply() const;
    bool SwitchRate(std::uint8_t t3con, std::uint8_t t3fd);
    void Error(std::string text);

    PartModel model_;
    std::vector<std::uint8_t> code_;
    std::vector<std::array<std::uint8_t, 4>> data_;
    std::uint8_t security_ = 0x07;
    std::uint8_t bootload_ = 0xFF;
    std::optional<std::int32_t> startedAt_;
    std::int32_t baudrate_ = 0;
    std::int32_t nextBaudrate_ = 0;
    std::vector<std::uint8_t> pending_;
    std::string commands_;
    std::vector<std::string> errors_;
    int noise_ = 0;
    std::map<char, int> seen_;
    struct PlannedFault {
        Fault fault;
        std::chrono::milliseconds delay;
    };
    std::map<std::pair<char, int>, PlannedFault> faults_;
    std::map<int, std::pair<int, int>> corruptions_;  // page -> offset, times left
};

}  // namespace torrin::sim
