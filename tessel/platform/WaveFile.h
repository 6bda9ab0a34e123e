#pragma once
// A RIFF wave file of uncompressed PCM samples, read as a sound is played from it: the sample
// format and the sample bytes. Other encodings and damaged files read as nothing.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tessel::platform {

struct WaveSound {
    int sampleRate = 0;
    int channels = 0;
    int bitsPerSample = 0;  // 8 (unsigned samples) or 16 (signed)
    // Whole frames, little-endian, as the file holds them.
    std::vector<std::uint8_t> samples;

    // How long the sound plays, in milliseconds, rounded up.
    int DurationMs() const;
};

std::optional<WaveSound> ParseWave(std::span<const std::uint8_t> bytes);
std::optional<WaveSound> ReadWaveFile(const std::string& path);

}  // namespace tessel::platform
