/*
 * Models a part's end of the line. Receive counts as noise any bytes sent at a rate that does not
 * match the one fixed by the first bytes heard. TakeBytes buffers the rest and cuts off each
 * complete frame that CompleteFrameLength finds, and Answer checks it before WithFault and Execute
 * act on it. Code memory is 248 pages of 256 bytes and data memory is four-byte pages, both
 * starting at 0xFF. Faults are keyed by letter and occurrence, corruptions by page.
 */
#include "VantorPart.h"

#include <cmath>
#include <cstdio>
#include <utility>

namespace torrin::sim {

namespace {

constexpr std::uint8_t kAck = 0x06;
// 248 pages of 256 bytes, 63488 in all; 'Q' and 'V' refuse page 248 and above.
constexpr int kCodeBytes = 248 * 256;
// 0x07, 'Q', a 257-byte payload (a page number and 256 bytes), then the checksum.
constexpr int kQuickFrameLength = 260;
constexpr std::size_t kIdentifyLength = 25;
constexpr std::array<std::uint8_t, 4> kIdentifyRequest = {0x21, 0x5A, 0x00, 0xA6};
// A UART still understands a line whose rate is this close to its own.
constexpr double kRateTolerance = 0.02;

std::uint8_t SumOf(std::span<const std::uint8_t> bytes) {
    unsigned sum = 0;
    for (auto b : bytes) sum += b;
    return static_cast<std::uint8_t>(sum);
}

bool RatesMatch(std::int32_t a, std::int32_t b) {
    // For example, 9600 against 9750 differs by 150, within 195, and matches; against 9800 it
    // differs by 200, over 196, and does not.
    return std::abs(a - b) <= kRateTolerance * std::max(a, b);
}

std::string Hex(std::uint8_t byte) {
    char text[8];
    std::snprintf(text, sizeof text, "%02X", byte);
    return text;
}

int Address(std::span<const std::uint8_t> p) {
    // Bytes 1 and 2 of the payload, high byte first; the callers require byte 0 to be zero.
    return p[1] << 8 | p[2];
}

}  // namespace

VantorPart::VantorPart(PartModel model)
    : model_(std::move(model)),
      code_(kCodeBytes, 0xFF),
      data_(static_cast<std::size_t>(model_.dataPages), {0xFF, 0xFF, 0xFF, 0xFF}) {}

void VantorPart::FailFrame(char letter, int occurrence, Fault fault) {
    // A later call for the same letter and occurrence replaces the earlier fault.
    faults_[{letter, occurrence}] = {fault, kDefaultLateness};
}

void VantorPart::AnswerLate(char letter, int occurrence, std::chrono::milliseconds delay) {
    faults_[{letter, occurrence}] = {Fault::Late, delay};
}

void VantorPart::CorruptReadBack(int page, int offset, int times) {
    // One corruption per page, and a later call replaces it; the offset indexes the 257-byte
    // read-back, so 256 hits the checksum.
    corruptions_[page] = {offset, times};
}

void VantorPart::Reset() {
    // Forgets the rate, so the next bytes set it again, and drops a half-received frame; memory,
    // faults and occurrence counts stay.
    baudrate_ = 0;
    nextBaudrate_ = 0;
    pending_.clear();
}

std::array<std::uint8_t, 4> VantorPart::DataPage(int page) const {
    return data_.at(static_cast<std::size_t>(page));
}

std::vector<Reply> VantorPart::Receive(std::span<const std::uint8_t> bytes,
                                       std::int32_t hostBaudrate) {
    std::vector<Reply> replies;
    if (bytes.empty()) return replies;
    // The first bytes after construction or Reset fix the part's rate to the host's.
    if (baudrate_ == 0) baudrate_ = hostBaudrate;
    if (!RatesMatch(hostBaudrate, baudrate_)) {
        // Bytes at a rate out of tolerance are only counted and never buffered, so they cannot
        // join a frame.
        noise_ += static_cast<int>(bytes.size());
        return replies;
    }
    TakeBytes(bytes, replies);
    return replies;
}

void VantorPart::TakeBytes(std::span<const std::uint8_t> bytes, std::vector<Reply>& replies) {
    pending_.insert(pending_.end(), bytes.begin(), bytes.end());
    while (const auto length = CompleteFrameLength()) {
        if (*length == 0) continue;
        const std::vector<std::uint8_t> frame(pending_.begin(), pending_.begin() + *length);
        pending_.erase(pending_.begin(), pending_.begin() + *length);
        replies.push_back(Answer(frame));
        if (nextBaudrate_ != 0) {
            baudrate_ = std::exchange(nextBaudrate_, 0);
        }
    }
}

// The length of the frame at the head of the input once it has all arrived; 0 after dropping a
// stray byte; nothing while more bytes are needed.
std::optional<std::size_t> VantorPart::CompleteFrameLength() {
    if (pending_.empty()) return std::nullopt;
    if (pending_[0] == kIdentifyRequest[0]) {
        if (pending_.size() < kIdentifyRequest.size()) return std::nullopt;
        if (std::equal(kIdentifyRequest.begin(), kIdentifyRequest.end(), pending_.begin())) {
            return kIdentifyRequest.size();
        }
    } else if (pending_[0] == 0x07) {
        if (pending_.size() < 3) return std::nullopt;
        // A normal frame is 0x07, 0x0E, a count n, the letter, n - 1 payload bytes and a checksum,
        // n + 4 bytes in all: 07 0E 01 41 BE is an 'A' frame of 5 bytes.
        const std::size_t length = pending_[1] == 'Q' ? kQuickFrameLength : pending_[2] + 4u;
        if (pending_[1] == 0x0E || pending_[1] == 'Q') {
            return pending_.size() < length ? std::nullopt : std::optional(length);
        }
    }
    // Anything else at the head, including a mismatched identify request or a 0x07 not followed by
    // 0x0E or 'Q', drops one byte, and parsing resumes with the next.
    Error("stray byte " + Hex(pending_[0]));
    pending_.erase(pending_.begin());
    return 0;
}

Reply VantorPart::Answer(std::span<const std::uint8_t> frame) {
    if (frame[0] == kIdentifyRequest[0]) {
        commands_ += kIdentify;
        return WithFault(kIdentify, [this] { return Reply{IdentificationReply()}; });
    }
    const bool quick = frame[1] == 'Q';
    if (!quick && frame[2] == 0) {
        Error("frame without a command letter");
        return {{kNak}};
    }
    const char letter = static_cast<char>(quick ? 'Q' : frame[3]);
    // The letter is logged before the checksum is checked, so a corrupted frame still shows in the
    // commands. It counts toward occurrences only if it reaches WithFault.
    commands_ += letter;
    // The count, letter, payload and checksum bytes must sum to 0 modulo 256: 0x01 + 0x41 + 0xBE =
    // 0x100.
    if (SumOf(frame.subspan(2)) != 0) {
        Error(std::string("bad checksum in '") + letter + "' frame");
        return {{kNak}};
    }
    const auto payload = quick ? frame.subspan(2, 257) : frame.subspan(4, frame[2] - 1u);
    if (!PayloadLengthOK(letter, payload.size())) {
        Error(std::string("bad count in '") + letter + "' frame");
        return {{kNak}};
    }
    return WithFault(letter, [&] { return Execute(letter, payload); });
}

// Answers through `answer` unless this frame of the letter was told to fail. A short reply
// carries out only a read-back, whose half still arrives.
Reply VantorPart::WithFault(char letter, const std::function<Reply()>& answer) {
    // Occurrences count from 1 for each letter, and only frames that passed the checks above are
    // counted.
    const auto fault = faults_.find({letter, ++seen_[letter]});
    if (fault == faults_.end()) return answer();
    switch (fault->second.fault) {
        // Nak and Silence answer without carrying the command out.
        case Fault::Nak:
            return {{kNak}};
        case Fault::Silence:
            return {};
        case Fault::ShortReply: {
            if (letter != kIdentify && letter != 'V') return {};
            auto reply = answer();
            // A 257-byte read-back arrives as its first 128 bytes.
            reply.bytes.resize(reply.bytes.size() / 2);
            return reply;
        }
        case Fault::Late:
            // Late carries the command out and delays the whole reply.
            return {answer().bytes, fault->second.delay};
    }
    return {};
}

bool VantorPart::PayloadLengthOK(char letter, std::size_t length) const {
    switch (letter) {
        case 'A':
        case 'C':
            return length == 0;
        case 'B':
            return length == 2;
        case 'W':
            // At least the three address bytes and up to 251 data bytes, so the count byte (the
            // letter plus the payload) stays within 255.
            return length >= 3 && length <= 254;
        case 'Q':
            return length == 257;
        case 'E':
            return length == 7;
        case 'V':
        case 'S':
        case 'F':
            return length == 1;
        case 'U':
            return length == 3;
        default:
            return false;
    }
}

Reply VantorPart::Execute(char letter, std::span<const std::uint8_t> p) {
    const Reply ack{{kAck}};
    switch (letter) {
        case 'A':
            for (auto& page : data_) page.fill(0xFF);
            std::fill(code_.begin(), code_.end(), 0xFF);
            return ack;
        case 'C':
            std::fill(code_.begin(), code_.end(), 0xFF);
            return ack;
        case 'B':
            return SwitchRate(p[0], p[1]) ? ack : Reply{{kNak}};
        case 'W':
            // The address plus the data length may reach 63488 but not pass it: 16 bytes at 0xF7F0
            // end exactly at the top, while 17 are refused.
            if (p[0] != 0 || Address(p) + p.size() - 3 > code_.size()) break;
            std::copy(p.begin() + 3, p.end(), code_.begin() + Address(p));
            return ack;
        case 'Q':
            if (p[0] >= 248) break;
            std::copy(p.begin() + 1, p.end(), code_.begin() + p[0] * 256);
            return ack;
        case 'E':
            if (p[0] != 0 || Address(p) >= model_.dataPages) break;
            std::copy(p.begin() + 3, p.end(), data_[static_cast<std::size_t>(Address(p))].begin());
            return ack;
        case 'V':
            if (p[0] >= 248) break;
            return {ReadBack(p[0])};
        case 'S':
            security_ = p[0];
            return ack;
        case 'F':
            bootload_ = p[0];
            return ack;
        case 'U':
            if (p[0] != 0) break;
            startedAt_ = Address(p);
            return ack;
    }
    Error(std::string("bad payload in '") + letter + "' frame");
    return {{kNak}};
}

std::vector<std::uint8_t> VantorPart::ReadBack(int page) {
    std::vector<std::uint8_t> reply(code_.begin() + page * 256, code_.begin() + page * 256 + 256);
    // The checksum is taken before any corruption, so a flipped data byte no longer matches it.
    reply.push_back(SumOf(reply));
    auto corruption = corruptions_.find(page);
    if (corruption != corruptions_.end() && corruption->second.second > 0) {
        reply[static_cast<std::size_t>(corruption->second.first)] ^= 0x01;
        --corruption->second.second;
    }
    return reply;
}

std::vector<std::uint8_t> VantorPart::IdentificationReply() const {
    std::vector<std::uint8_t> reply(model_.identification.begin(), model_.identification.end());
    // Padded with spaces to 25 bytes, or cut to 25 when longer.
    reply.resize(kIdentifyLength, ' ');
    return reply;
}

// Timer 3 runs the UART at 2 × core / (2^D × (T3FD + 64)), D the low bits of T3CON, whose top
// bit enables it. The part answers at the old rate and switches after its acknowledgement.
bool VantorPart::SwitchRate(std::uint8_t t3con, std::uint8_t t3fd) {
    if ((t3con & 0x80) == 0 || t3fd > 63) return false;
    // For example, core 11059200, T3CON 0x85 (D = 5) and T3FD 8 give 22118400 / (32 × 72) = 9600.
    const double rate = 2.0 * model_.coreFrequency / ((1 << (t3con & 0x07)) * (t3fd + 64.0));
    nextBaudrate_ = static_cast<std::int32_t>(std::lround(rate));
    return true;
}

void VantorPart::Error(std::string text) {
    errors_.push_back(std::move(text));
}

}  // namespace torrin::sim
