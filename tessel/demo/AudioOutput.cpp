#include "AudioOutput.h"

#include <QAudioSink>
#include <QCoreApplication>
#include <QMediaDevices>

namespace tessel {

namespace {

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
    const auto size = static_cast<qint64>(sound.Samples.size());
    if (stream_ == nullptr ||
        stream_->write(reinterpret_cast<const char*>(sound.Samples.data()), size) <= 0) {
        Close();  // opened afresh for the next sound
        return false;
    }
    FillWithSilence(sound);
    return true;
}

// An output stream starts to play only once its buffer is full, also after it has run dry: a
// short sound alone would wait there for the next ones. Silence after it fills the buffer, so
// that it sounds at once.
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
    stream_ = sink_->start();
    device_ = device;
    format_ = format;
}

void QtAudioOutput::Close() {
    delete sink_;
    stream_ = nullptr;
}

}  // namespace tessel
