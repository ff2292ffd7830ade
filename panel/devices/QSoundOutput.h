#pragma once

#include "panel/devices/SoundOutput.h"

#include <QObject>
#include <QTimer>

#include <atomic>
#include <memory>

class QSound;

// The production sound output: QSound on the GUI thread. QSound tells only
// when asked whether it has finished, so while a sound plays a timer of the
// GUI thread asks it and keeps the answer in a flag that other threads read;
// no other thread touches the QSound.
class QSoundOutput : public QObject, public SoundOutput
{
    Q_OBJECT

public:
    QSoundOutput();
    ~QSoundOutput() override;

    void play(const QString& file) override;
    bool isPlaying() const override;
    void stop() override;

private:
    void updateState();

    static const int mciStatePollMs = 50;

    std::unique_ptr<QSound> mSound;
    std::atomic<bool> mPlaying{false};
    QTimer mStatePoll;
};
