#include <pulse/context.h>
#include <pulse/rtclock.h>
#include <pulse/stream.h>
#include <pulse/thread-mainloop.h>
#include <pulse/timeval.h>

#include <QDebug>
#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

#include "ProductionServices.h"
#include "WaveFile.h"

namespace tessel::platform {

namespace {

// The stream's buffer: a few clicks long, so that a sound that follows soon after (two buttons
// in one record) waits behind little.
constexpr int kBufferMs = 40;
// A server that does not answer, or takes no samples, for this long has stopped.
constexpr int kLongestWaitMs = 500;

pa_sample_spec SampleFormatOf(const WaveSound& sound) {
    pa_sample_spec sample{};
    sample.format = sound.bitsPerSample == 8 ? PA_SAMPLE_U8 : PA_SAMPLE_S16LE;
    sample.rate = static_cast<std::uint32_t>(sound.sampleRate);
    sample.channels = static_cast<std::uint8_t>(sound.channels);
    return sample;
}

// The connection runs on the main loop's own thread; what it holds is read and changed only
// under the loop's lock.
class Locked {
public:
    explicit Locked(pa_threaded_mainloop* loop) : loop_(loop) { pa_threaded_mainloop_lock(loop_); }
    ~Locked() { pa_threaded_mainloop_unlock(loop_); }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;

private:
    pa_threaded_mainloop* loop_;
};

// What the main loop's thread does when the connection or the stream changes, when the stream
// has room, and when a wait's time is up: it wakes the wait.
void WakeOnContext(pa_context*, void* loop) {
    pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(loop), 0);
}

void WakeOnStream(pa_stream*, void* loop) {
    pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(loop), 0);
}

void WakeOnRoom(pa_stream*, std::size_t, void* loop) {
    pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(loop), 0);
}

struct Deadline {
    pa_threaded_mainloop* loop;
    bool passed = false;
};

void WakeLate(pa_mainloop_api*, pa_time_event*, const timeval*, void* deadline) {
    auto* d = static_cast<Deadline*>(deadline);
    d->passed = true;
    pa_threaded_mainloop_signal(d->loop, 0);
}

}  // namespace

// One stream stays open between sounds, so that a sound is not cut off while the server still
// plays it; another format opens it afresh. A server that goes away, or restarts, leaves the
// stream failed: it is closed, and the next sound connects again, so that sounds come back with
// the server. Every wait for the server is bounded.
class PulseAudioOutput::Connection {
public:
    Connection() = default;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection() { Close(); }
    bool Play(const WaveSound& sound);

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

PulseAudioOutput::PulseAudioOutput() : connection_(std::make_unique<Connection>()) {}

PulseAudioOutput::~PulseAudioOutput() = default;

bool PulseAudioOutput::Play(const WaveSound& sound) {
    return connection_->Play(sound);
}

bool PulseAudioOutput::Connection::Play(const WaveSound& sound) {
    const pa_sample_spec sample = SampleFormatOf(sound);
    if (loop_ != nullptr && (!Playing() || !pa_sample_spec_equal(&sample, &sample_))) Close();
    if (loop_ == nullptr) {
        if (const char* why = Open(sample)) {
            Close();
            return Silent(why);
        }
    }
    if (!WriteWhole(sound)) {
        Close();  // opened afresh for the next sound
        return Silent("the sound server stopped taking sound");
    }
    FillWithSilence(sound);
    silent_ = false;
    return true;
}

const char* PulseAudioOutput::Connection::Open(const pa_sample_spec& sample) {
    loop_ = pa_threaded_mainloop_new();
    if (loop_ == nullptr || pa_threaded_mainloop_start(loop_) < 0) return "no sound thread";
    Locked locked(loop_);
    context_ = pa_context_new(pa_threaded_mainloop_get_api(loop_), "Tessel");
    if (context_ == nullptr) return "no sound server connection";
    pa_context_set_state_callback(context_, &WakeOnContext, loop_);
    if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0 ||
        !WaitUntil([this] {
            return !PA_CONTEXT_IS_GOOD(pa_context_get_state(context_)) ||
                   pa_context_get_state(context_) == PA_CONTEXT_READY;
        }) ||
        pa_context_get_state(context_) != PA_CONTEXT_READY) {
        return "no sound server answers";
    }
    stream_ = pa_stream_new(context_, "click", &sample, nullptr);
    if (stream_ == nullptr) return "the sound server cannot play the sound's format";
    pa_stream_set_state_callback(stream_, &WakeOnStream, loop_);
    pa_stream_set_write_callback(stream_, &WakeOnRoom, loop_);
    pa_buffer_attr buffer{};
    buffer.maxlength = static_cast<std::uint32_t>(-1);
    buffer.tlength = static_cast<std::uint32_t>(pa_usec_to_bytes(kBufferMs * 1000, &sample));
    buffer.prebuf = static_cast<std::uint32_t>(-1);
    buffer.minreq = static_cast<std::uint32_t>(-1);
    buffer.fragsize = static_cast<std::uint32_t>(-1);
    if (pa_stream_connect_playback(stream_, nullptr, &buffer, PA_STREAM_ADJUST_LATENCY, nullptr,
                                   nullptr) < 0 ||
        !WaitUntil([this] { return pa_stream_get_state(stream_) != PA_STREAM_CREATING; }) ||
        !Ready()) {
        return "the sound server opens no output stream";
    }
    sample_ = sample;
    return nullptr;
}

bool PulseAudioOutput::Connection::Playing() {
    Locked locked(loop_);
    return Ready();
}

// A server that goes away fails the connection and its stream; the lock is held.
bool PulseAudioOutput::Connection::Ready() const {
    return context_ != nullptr && stream_ != nullptr &&
           pa_context_get_state(context_) == PA_CONTEXT_READY &&
           pa_stream_get_state(stream_) == PA_STREAM_READY;
}

// The whole sound goes out, however little room the stream has left: a click cut short or
// dropped is a press not heard. The server takes the samples on its own, so the room comes.
bool PulseAudioOutput::Connection::WriteWhole(const WaveSound& sound) {
    const std::uint8_t* next = sound.samples.data();
    std::size_t left = sound.samples.size();
    Locked locked(loop_);
    while (left > 0) {
        std::size_t room = 0;
        const bool roomOrFailure = WaitUntil([this, &room] {
            if (!Ready()) return true;
            room = pa_stream_writable_size(stream_);
            return room > 0;
        });
        if (!roomOrFailure || !Ready()) return false;
        const std::size_t part = std::min(left, room);
        if (pa_stream_write(stream_, next, part, nullptr, 0, PA_SEEK_RELATIVE) < 0) return false;
        next += part;
        left -= part;
    }
    return true;
}

// A stream starts to play only once its buffer is full, also after it has run dry: a short
// sound alone would wait there for the next ones. Silence after it fills the buffer, so that it
// sounds at once. The buffer is short, so that a sound that follows soon after waits behind
// little silence, and is heard apart from the one before.
void PulseAudioOutput::Connection::FillWithSilence(const WaveSound& sound) {
    Locked locked(loop_);
    if (!Ready()) return;
    const std::size_t frame = pa_frame_size(&sample_);
    const std::size_t room = pa_stream_writable_size(stream_) / frame * frame;
    if (room == 0) return;
    const std::vector<std::uint8_t> silence(room, sound.bitsPerSample == 8 ? 0x80 : 0);
    pa_stream_write(stream_, silence.data(), room, nullptr, 0, PA_SEEK_RELATIVE);
}

// Waits with the lock held, while the main loop's thread runs; every change of the connection
// or the stream, and every room for samples, wakes it. False when the server took too long.
bool PulseAudioOutput::Connection::WaitUntil(const std::function<bool()>& done) {
    Deadline deadline{loop_};
    pa_time_event* timer = pa_context_rttime_new(
        context_, pa_rtclock_now() + kLongestWaitMs * PA_USEC_PER_MSEC, &WakeLate, &deadline);
    while (!done() && !deadline.passed) pa_threaded_mainloop_wait(loop_);
    pa_threaded_mainloop_get_api(loop_)->time_free(timer);
    return done();
}

void PulseAudioOutput::Connection::Close() {
    if (loop_ == nullptr) return;
    {
        Locked locked(loop_);
        if (stream_ != nullptr) {
            pa_stream_disconnect(stream_);
            pa_stream_unref(stream_);
        }
        if (context_ != nullptr) {
            pa_context_disconnect(context_);
            pa_context_unref(context_);
        }
    }
    pa_threaded_mainloop_free(loop_);  // stops its thread first
    loop_ = nullptr;
    context_ = nullptr;
    stream_ = nullptr;
}

bool PulseAudioOutput::Connection::Silent(const char* why) {
    if (!silent_) qWarning("Tessel: sounds are silent until a sound server plays them: %s", why);
    silent_ = true;
    return false;
}

}  // namespace tessel::platform
