/*
 * Requests from any thread pass the flag and file checks, and enqueue adds them under the mutex.
 * run, on the player thread, polls the queue and emits _startSound with the oldest file.
 * startSound runs on the GUI thread, clears mPending and plays the file. mPending covers the gap
 * between the emit and its arrival, so run hands over no second file meanwhile. The destructor
 * clears mAccepting and the queue so that run ends at its next turn.
 */
#include "panel/devices/SoundManager.h"

#include "panel/devices/OvenSoundFlags.h"
#include "panel/devices/QSoundOutput.h"
#include "platform/ProcessRunner.h"
#include "platform/SystemPaths.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QMutexLocker>

#include <cstdlib>

SoundManager* SoundManager::s_pInstance = nullptr;
SoundManager::OutputFactory SoundManager::s_outputFactory;
const QString SoundManager::SOUND_PATH = QStringLiteral("/usr/share/ozri/sounds/");

namespace {
const char* const mcszAmixer = "/usr/bin/amixer";

enum SoundMode { StartSound = 0, StopSound = 1, ErrorSound = 2 };

// The mixer's value of a level: levels up to 0 as they are, then 162 and
// three more for each full ten (100 gives 192).
int mixerValue(int level)
{
    // Level 45 gives 4*3+162 = 174; levels 1 to 9 all give 162 because the division drops the
    // remainder.
    return level <= 0 ? level : (level / 10) * 3 + 162;
}

QString fileOfMode(int mode)
{
    switch (mode) {
    case StartSound:
        return QStringLiteral("Start.wav");
    case StopSound:
        return QStringLiteral("End.wav");
    case ErrorSound:
        return QStringLiteral("Alarm.wav");
    default:
        return QString();
    }
}

void appendSeparator(QString& path)
{
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
}
} // namespace

SoundManager* SoundManager::instance()
{
    if (s_pInstance)
        return s_pInstance;
    try {
        s_pInstance = new SoundManager();
        // Without an application object there is no aboutToQuit, so the player is deleted at
        // process exit instead.
        if (QCoreApplication::instance())
            QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, &SoundManager::destroyInstance);
        else
            std::atexit(&SoundManager::destroyInstance);
    } catch (...) {
        // If the constructor throws, s_pInstance stays null and the next call tries again.
        qDebug() << "SoundManager::instance() failed!";
    }
    return s_pInstance;
}

void SoundManager::setOutputFactory(OutputFactory factory)
{
    s_outputFactory = std::move(factory);
}

SoundManager::SoundManager()
    : mOutput(s_outputFactory ? s_outputFactory() : std::make_unique<QSoundOutput>())
{
    for (int group = 0; group < 6; ++group)
        mGroupFolders.insert(group, QStringLiteral("Gruppe%1").arg(group + 1));
    // _startSound is emitted on the player thread, while this object belongs to the creating
    // thread, so the automatic connection queues startSound onto that thread.
    connect(this, &SoundManager::_startSound, this, &SoundManager::startSound);
    // This is set before the thread starts; otherwise run would return on its first turn.
    mAccepting = true;
    start(QThread::LowPriority);
}

// Stops taking requests, waits for the player thread and stops the sound.
SoundManager::~SoundManager()
{
    {
        QMutexLocker locker(&mMutex);
        mAccepting = false;
        mQueue.clear();
    }
    // run notices mAccepting at its next turn, so this waits about one poll interval at most.
    wait();
    mOutput->stop();
    // This lets a later instance() call create a fresh player.
    s_pInstance = nullptr;
}

void SoundManager::destroyInstance()
{
    delete s_pInstance;
}

void SoundManager::setVolume(int level)
{
    {
        QMutexLocker locker(&mMutex);
        mVolumeLevel = level;
    }
    // amixer runs outside the mutex, so getVolume and the queue are not held up for as long as
    // mciMixerWaitMs.
    platform::ProcessRunner::run(platform::SystemPaths::map(QString::fromLatin1(mcszAmixer)),
                                 {QStringLiteral("sset"), QStringLiteral("Master"), QString::number(mixerValue(level))},
                                 mciMixerWaitMs);
}

int SoundManager::getVolume() const
{
    QMutexLocker locker(&mMutex);
    return mVolumeLevel;
}

void SoundManager::setSoundFlags(OvenSoundFlags* flags)
{
    QMutexLocker locker(&mMutex);
    mFlags = flags;
}

void SoundManager::playSound(int oven, int group, int mode)
{
    if (!isEnabled(oven, mode))
        return;
    testSound(group, mode);
}

void SoundManager::testSound(int group, int mode)
{
    const QString path = soundFilePath(group, mode);
    if (isValidSoundFile(path))
        enqueue(path);
}

// The flag of the mode; a mode without a flag needs none.
bool SoundManager::isEnabled(int oven, int mode)
{
    QMutexLocker locker(&mMutex);
    switch (mode) {
    case StartSound:
        return mFlags && mFlags->isStartSoundEnabled(oven);
    case StopSound:
        return mFlags && mFlags->isStopSoundEnabled(oven);
    case ErrorSound:
        return mFlags && mFlags->isErrorSoundEnabled(oven);
    default:
        return true;
    }
}

QString SoundManager::soundFilePath(int group, int mode) const
{
    QString path = platform::SystemPaths::map(SOUND_PATH);
    appendSeparator(path);
    // Group 2 with mode 1 gives the mapped folder followed by Gruppe3/End.wav.
    path += mGroupFolders.value(group);
    appendSeparator(path);
    return path + fileOfMode(mode);
}

bool SoundManager::isValidSoundFile(const QString& path)
{
    const QFileInfo file(path);
    return file.exists() && file.isFile() && file.suffix() == QLatin1String("wav");
}

void SoundManager::enqueue(const QString& path)
{
    QMutexLocker locker(&mMutex);
    // Past 10 waiting files, or once shutdown has begun, new requests are dropped.
    if (mAccepting && mQueue.size() < mciMaxQueued)
        mQueue.append(path);
}

// Every 500 ms: the oldest file goes to the GUI thread once the sound before
// it has finished there.
void SoundManager::run()
{
    for (;;) {
        msleep(mciPollMs);
        QMutexLocker locker(&mMutex);
        // While a file waits and the previous one is still in transit or still sounding, a second
        // sleep follows, so each busy check takes about 1 s.
        if (!mQueue.isEmpty() && (mPending || mOutput->isPlaying())) {
            locker.unlock();
            msleep(mciPollMs);
            continue;
        }
        // The mutex is still held here, as takeNext needs. After the destructor empties the queue,
        // the loop reaches this step and then returns.
        takeNext();
        if (!mAccepting)
            return;
    }
}

// Under the mutex.
void SoundManager::takeNext()
{
    try {
        if (mQueue.isEmpty())
            return;
        // This stays true until startSound runs on the GUI thread, which blocks any further
        // handover in run.
        mPending = true;
        emit _startSound(mQueue.takeFirst());
    } catch (...) {
    }
}

void SoundManager::startSound(QString qFile)
{
    QMutexLocker locker(&mMutex);
    // This is cleared first, so run can hand over the next file even when this one is dropped or
    // play throws.
    mPending = false;
    try {
        if (mOutput->isPlaying())
            return;
        mOutput->play(qFile);
    } catch (...) {
    }
}
