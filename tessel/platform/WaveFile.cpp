/*
 * Parses a RIFF/WAVE byte image into a WaveSound and accepts only 8- or 16-bit PCM whose block
 * alignment matches its channels and bits. ParseWave walks the chunks after the 12-byte header. It
 * reads the format chunk through ReadFormat, copies the data chunk's bytes and skips every other
 * chunk; any size or format problem gives nullopt. ReadWaveFile reads a whole file into memory and
 * hands it to ParseWave.
 */
#include "WaveFile.h"

#include <fstream>
#include <iterator>

namespace tessel::platform {

namespace {

constexpr std::uint16_t kPcmFormat = 1;
constexpr std::size_t kRiffHeader = 12;
constexpr std::size_t kChunkHeader = 8;
constexpr std::size_t kFormatSize = 16;

// Builds a little-endian number from size bytes starting at at, taking the highest byte first. For
// example, the bytes 0x10 0x27 with size 2 give 0x2710, which is 10000. The caller must keep at +
// size within bytes.
std::uint32_t Little(std::span<const std::uint8_t> bytes, std::size_t at, int size) {
    std::uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = value << 8 | bytes[at + static_cast<std::size_t>(i)];
    return value;
}

bool TagAt(std::span<const std::uint8_t> bytes, std::size_t at, const char (&tag)[5]) {
    for (std::size_t i = 0; i < 4; ++i)
        if (bytes[at + i] != static_cast<std::uint8_t>(tag[i])) return false;
    return true;
}

// The "fmt " chunk's body: PCM only, with a frame size that matches its channels and bits.
bool ReadFormat(std::span<const std::uint8_t> body, WaveSound& sound) {
    if (body.size() < kFormatSize || Little(body, 0, 2) != kPcmFormat) return false;
    sound.channels = static_cast<int>(Little(body, 2, 2));
    sound.sampleRate = static_cast<int>(Little(body, 4, 4));
    // blockAlign sits at offset 12, after the byte rate at offset 8, which is not read.
    const auto blockAlign = Little(body, 12, 2);
    sound.bitsPerSample = static_cast<int>(Little(body, 14, 2));
    // For example, stereo 16-bit audio needs a blockAlign of 2 * 16 / 8 = 4.
    return sound.channels > 0 && sound.sampleRate > 0 &&
           (sound.bitsPerSample == 8 || sound.bitsPerSample == 16) &&
           blockAlign == static_cast<std::uint32_t>(sound.channels * sound.bitsPerSample / 8);
}

}  // namespace

int WaveSound::DurationMs() const {
    const long long frameBytes = channels * bitsPerSample / 8;
    // A default WaveSound has zero channels and a zero rate, so it reports 0 instead of dividing
    // by zero.
    if (frameBytes == 0 || sampleRate == 0) return 0;
    const long long frames = static_cast<long long>(samples.size()) / frameBytes;
    // Rounds up: a single frame at 44100 Hz gives (1000 + 44099) / 44100 = 1 ms, while 441 frames
    // give exactly 10 ms.
    return static_cast<int>((frames * 1000 + sampleRate - 1) / sampleRate);
}

std::optional<WaveSound> ParseWave(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < kRiffHeader || !TagAt(bytes, 0, "RIFF") || !TagAt(bytes, 8, "WAVE"))
        return std::nullopt;
    WaveSound sound;
    bool format = false;
    bool data = false;
    // A later "fmt " or "data" chunk replaces what an earlier one set.
    for (std::size_t at = kRiffHeader; at + kChunkHeader <= bytes.size();) {
        const std::size_t size = Little(bytes, at + 4, 4);
        const std::size_t body = at + kChunkHeader;
        // The size is compared against the remaining bytes, so a huge declared size cannot
        // overflow body + size.
        if (size > bytes.size() - body) return std::nullopt;
        if (TagAt(bytes, at, "fmt ")) {
            if (!ReadFormat(bytes.subspan(body, size), sound)) return std::nullopt;
            format = true;
        } else if (TagAt(bytes, at, "data")) {
            sound.samples.assign(bytes.begin() + static_cast<std::ptrdiff_t>(body),
                                 bytes.begin() + static_cast<std::ptrdiff_t>(body + size));
            data = true;
        }
        // For example, a chunk of size 3 moves the cursor to body + 4.
        at = body + size + size % 2;  // chunks are padded to an even length
    }
    if (!format || !data) return std::nullopt;
    const std::size_t frameBytes =
        static_cast<std::size_t>(sound.channels * sound.bitsPerSample / 8);
    // Drops a trailing partial frame: 10 bytes of stereo 16-bit audio, with a 4-byte frame, keep
    // 8. frameBytes is never 0 here because ReadFormat has accepted the format.
    sound.samples.resize(sound.samples.size() - sound.samples.size() % frameBytes);
    return sound;
}

std::optional<WaveSound> ReadWaveFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return std::nullopt;
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(file),
                                          std::istreambuf_iterator<char>()};
    return ParseWave(bytes);
}

}  // namespace tessel::platform
