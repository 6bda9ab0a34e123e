#pragma once
// Where a sound goes: the machine's sound server, or a test's recorder. Playing only starts the
// sound; the caller waits for its end.

#include <pulse/sample.h>

#include <functional>

#include "WaveFile.h"

struct pa_threaded_mainloop;
struct pa_context;
struct pa_stream;

namespace tessel {

class AudioOutput {
public:
    virtual ~AudioOutput() = default;
    // False when nothing plays: no sound server, or one that does not take the sound.
    virtual bool Play(const WaveSound& sound) = 0;
};

// The default output of the machine's sound server (PulseAudio, or a server that speaks its
// protocol). One stream stays open between sounds, so that a sound is not cut off while the
// server still plays it; another format opens it afresh. A server that goes away, or restarts,
// leaves the stream failed: it is closed, and the next sound connects again, so that sounds
// come back with the server. Every wait for the server is bounded.
//
// While sounds stay silent, one line on standard error says why: at the first silent sound
// after one that played, or at the first sound of all.
class PulseAudioOutput : public AudioOutput {
public:
    PulseAudioOutput() = default;
    PulseAudioOutput(const PulseAudioOutput&) = delete;
    PulseAudioOutput& operator=(const PulseAudioOutput&) = delete;
    ~PulseAudioOutput() override;
    bool Play(const WaveSound& sound) override;

private:
    // Null when the stream is open, else why it is not.
    const char* Open(const pa_sample_spec& sample);
    bool Playing();
    bool Ready() const;
    bool WriteWhole(const WaveSound& sound);
    void FillWithSilence(const WaveSound& sound);
    bool WaitUntil(const std::function<bool()>& done);
    void Close();
    bool Silent(const char* why);

    pa_threaded_mainloop* loop_ = nullptr;
    pa_context* context_ = nullptr;
    pa_stream* stream_ = nullptr;
    pa_sample_spec sample_{};
    bool silent_ = false;
};

}  // namespace tessel
