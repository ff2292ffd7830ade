#pragma once

#include <QMap>
#include <QMutex>
#include <QStringList>
#include <QThread>

#include <functional>
#include <memory>

class OvenSoundFlags;
class SoundOutput;

// The panel's sound player, one per process: it sets the loudspeaker volume
// and plays the ovens' signal sounds, "Start.wav", "End.wav" and
// "Alarm.wav" of a sound group's folder below SOUND_PATH, one at a time.
// Requests wait in a queue of at most 10; a low-priority player thread takes
// the next one every 500 ms once the current sound has finished and hands
// it to the GUI thread, which plays it.
class SoundManager : public QThread
{
    Q_OBJECT

public:
    using OutputFactory = std::function<std::unique_ptr<SoundOutput>()>;

    // The folder of the sound groups, "/usr/share/ozri/sounds/".
    static const QString SOUND_PATH;

    // The one sound player, created on the first call (on the GUI thread)
    // and deleted when the application is about to quit; null when it could
    // not be created.
    static SoundManager* instance();
    // The output the player creates for itself; QSound on the GUI thread
    // unless another is given before the first instance() call.
    static void setOutputFactory(OutputFactory factory);

    // How long setVolume waits for amixer before it kills it.
    static constexpr int mciMixerWaitMs = 5000;

    // Keeps the level and sets the master volume of the mixer to it with
    // amixer, waiting for it at most mciMixerWaitMs; amixer's failures are
    // ignored.
    void setVolume(int level);
    int getVolume() const;

    // Where the flags of playSound come from; until one is installed every
    // flag reads false. Not owned.
    void setSoundFlags(OvenSoundFlags* flags);

    // Queues the sound of the mode (0 start, 1 stop, 2 error) when the
    // oven's flag of that mode is on.
    void playSound(int oven, int group, int mode);
    // Queues the sound of the group and mode whatever the ovens' flags.
    void testSound(int group, int mode);

    // The file of a group (0 to 5, "Gruppe1" to "Gruppe6"; any other number
    // names SOUND_PATH itself) and a mode; for another mode the folder.
    QString soundFilePath(int group, int mode) const;
    // An existing regular file whose suffix is exactly "wav".
    static bool isValidSoundFile(const QString& path);

signals:
    void _startSound(QString qFile);

private slots:
    void startSound(QString qFile);

protected:
    void run() override;

private:
    SoundManager();
    ~SoundManager() override;

    static void destroyInstance();
    bool isEnabled(int oven, int mode);
    void enqueue(const QString& path);
    void takeNext();

    static SoundManager* s_pInstance;
    static OutputFactory s_outputFactory;

    static const int mciMaxQueued = 10;
    static const int mciPollMs = 500;

    // Guards the level, the queue, the flags, the accepting and pending
    // flags and the current sound.
    mutable QMutex mMutex;
    int mVolumeLevel = 0;
    QMap<int, QString> mGroupFolders;
    QStringList mQueue;
    bool mAccepting = false;
    // A file handed to the GUI thread that has not reached it yet.
    bool mPending = false;
    OvenSoundFlags* mFlags = nullptr;
    std::unique_ptr<SoundOutput> mOutput;
};
