#pragma once

#include <QMutex>
#include <QStringList>

// The panel's sound output, one per process: it sets the loudspeaker
// volume and takes the ovens' sound requests. The requests play nothing
// yet; each is recorded as one entry, "playSound <oven> <group> <mode>" or
// "testSound <group> <mode>", in order.
class SoundManager
{
public:
    // The one sound manager, created on the first call and deleted when the
    // process ends; null when it could not be created.
    static SoundManager* instance();

    // Keeps the level and sets the master volume of the mixer to it with
    // amixer, waiting for it; amixer's failures are ignored.
    void setVolume(int level);

    void playSound(int oven, int group, int mode);
    void testSound(int group, int mode);

    QStringList calls() const;
    void clearCalls();

private:
    SoundManager() = default;
    ~SoundManager();

    static void destroyInstance();

    static SoundManager* s_pInstance;

    // Guards the level and the recorded requests.
    mutable QMutex mMutex;
    int mVolumeLevel = 0;
    QStringList mCalls;
};
