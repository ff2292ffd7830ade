/*
 * play replaces any earlier QSound and starts the poll. The poll, or stop, clears the playing flag
 * and ends the polling once the sound has finished.
 */
#include "panel/devices/QSoundOutput.h"

#include <QSound>

QSoundOutput::QSoundOutput()
{
    mStatePoll.setInterval(mciStatePollMs);
    connect(&mStatePoll, &QTimer::timeout, this, &QSoundOutput::updateState);
}

QSoundOutput::~QSoundOutput()
{
    stop();
}

void QSoundOutput::play(const QString& file)
{
    // The earlier QSound is deleted when the new one takes its place.
    mSound = std::make_unique<QSound>(file);
    mPlaying = true;
    mSound->play();
    mStatePoll.start();
}

bool QSoundOutput::isPlaying() const
{
    return mPlaying;
}

void QSoundOutput::stop()
{
    mStatePoll.stop();
    if (mSound && !mSound->isFinished())
        mSound->stop();
    mSound.reset();
    mPlaying = false;
}

void QSoundOutput::updateState()
{
    if (mSound && !mSound->isFinished())
        return;
    mPlaying = false;
    mStatePoll.stop();
}
