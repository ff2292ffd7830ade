#pragma once

#include <QString>

// Where the sound player's files sound: one sound at a time. play and stop
// are called on the GUI thread; isPlaying may be asked from any thread and
// answers from a flag that the output keeps up to date on the GUI thread.
class SoundOutput
{
public:
    virtual ~SoundOutput() = default;

    // Starts the file, letting a finished sound go first.
    virtual void play(const QString& file) = 0;
    // True from play until the sound has finished or was stopped.
    virtual bool isPlaying() const = 0;
    // Stops the sound when it still plays and lets it go.
    virtual void stop() = 0;
};
