#pragma once
// Where a sound goes: the machine's default audio output through Qt Multimedia, or a test's
// recorder. Playing only starts the sound; the caller waits for its end.

#include <QAudioDevice>
#include <QAudioFormat>
#include <QPointer>

#include "WaveFile.h"

class QAudioSink;
class QIODevice;

namespace tessel {

class AudioOutput {
public:
    virtual ~AudioOutput() = default;
    // False when nothing plays: no output device, or one that cannot take the sound's format.
    virtual bool Play(const WaveSound& sound) = 0;
};

// The default audio output of the machine. It keeps its output stream open between sounds, so
// that a sound is not cut off while the device still plays it, and opens it again when the
// default device or the format changes.
class QtAudioOutput : public AudioOutput {
public:
    ~QtAudioOutput() override;
    bool Play(const WaveSound& sound) override;

private:
    void Open(const QAudioDevice& device, const QAudioFormat& format);
    bool WriteWhole(const WaveSound& sound);
    void FillWithSilence(const WaveSound& sound);
    void Close();

    // The application owns the sink, so that it goes before Qt Multimedia at the program's end.
    QPointer<QAudioSink> sink_;
    QIODevice* stream_ = nullptr;
    QAudioDevice device_;
    QAudioFormat format_;
};

}  // namespace tessel
