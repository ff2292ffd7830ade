#pragma once

#include "panel/devices/SoundOutput.h"

#include <QMutex>
#include <QStringList>

namespace testsupport {

// A sound output whose sounds play until the test finishes them. It records
// every file it was told to play, in order.
class FakeSoundOutput : public SoundOutput
{
public:
    void play(const QString& file) override;
    bool isPlaying() const override;
    void stop() override;

    // Ends the sound that plays now.
    void finish();
    QStringList played() const;

private:
    mutable QMutex m_mutex;
    QStringList m_played;
    bool m_playing = false;
};

} // namespace testsupport
