#include "AudioOutput.h"

#include <QAudioSink>
#include <QCoreApplication>
#include <QMediaDevices>

#include "Platform.h"

namespace tessel {

namespace {

// The output stream's buffer: a few clicks long.
constexpr int kBufferMs = 40;
// A device that takes no samples for this long has stopped.
constexpr int kLongestWaitForRoomMs = 500;

QAudioFormat FormatOf(const WaveSound& sound) {
    QAudioFormat format;
    format.setSampleRate(sound.SampleRate);
    format.setChannelCount(sound.Channels);
    format.setSampleFormat(sound.BitsPerSample == 8 ? QAudioFormat::UInt8 : QAudioFormat::Int16);
    return format;
}

}  // namespace

QtAudioOutput::~QtAudioOutput() {
    Close();
}

bool QtAudioOutput::Play(const WaveSound& sound) {
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull()) return false;
    const QAudioFormat format = FormatOf(sound);
    if (!device.isFormatSupported(format)) return false;
    if (sink_ == nullptr || device != device_ || format != format_) Open(device, format);
    if (stream_ == nullptr || !WriteWhole(sound)) {
        Close();  // opened afresh for the next sound
        return false;
    }
    FillWithSilence(sound);
    return true;
}

// The whole sound goes out, however little room the stream has left: a click cut short or
// dropped is a press not heard. The device takes the samples on its own, so the room comes.
bool QtAudioOutput::WriteWhole(const WaveSound& sound) {
    const char* next = reinterpret_cast<const char*>(sound.Samples.data());
    qint64 left = static_cast<qint64>(sound.Samples.size());
    const std::int64_t deadlineMs = platform::NowMs() + kLongestWaitForRoomMs;
    while (left > 0 && platform::NowMs() < deadlineMs) {
        const qint64 written = stream_->write(next, left);
        if (written < 0) return false;
        next += written;
        left -= written;
        if (left > 0) platform::Sleep(1);
    }
    return left == 0;
}

// An output stream starts to play only once its buffer is full, also after it has run dry: a
// short sound alone would wait there for the next ones. Silence after it fills the buffer, so
// that it sounds at once. The buffer is short, so that a sound that follows soon after (two
// buttons in one record) waits behind little silence.
void QtAudioOutput::FillWithSilence(const WaveSound& sound) {
    const qint64 frameBytes = sound.Channels * sound.BitsPerSample / 8;
    const qint64 room = sink_->bytesFree() / frameBytes * frameBytes;
    if (room <= 0) return;
    const char silence = sound.BitsPerSample == 8 ? '\x80' : '\0';
    stream_->write(QByteArray(room, silence));
}

void QtAudioOutput::Open(const QAudioDevice& device, const QAudioFormat& format) {
    Close();
    sink_ = new QAudioSink(device, format, QCoreApplication::instance());
    sink_->setBufferSize(format.bytesForDuration(kBufferMs * 1000));
    stream_ = sink_->start();
    device_ = device;
    format_ = format;
}

void QtAudioOutput::Close() {
    delete sink_;
    stream_ = nullptr;
}

}  // namespace tessel
