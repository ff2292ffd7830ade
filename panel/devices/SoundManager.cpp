#include "panel/devices/SoundManager.h"

#include "platform/ProcessRunner.h"
#include "platform/SystemPaths.h"

#include <QDebug>
#include <QMutexLocker>

#include <cstdlib>

SoundManager* SoundManager::s_pInstance = nullptr;

namespace {
const char* const mcszAmixer = "/usr/bin/amixer";

// The mixer's value of a level: levels up to 0 as they are, then 162 and
// three more for each full ten (100 gives 192).
int mixerValue(int level)
{
    return level <= 0 ? level : (level / 10) * 3 + 162;
}
} // namespace

SoundManager* SoundManager::instance()
{
    if (s_pInstance)
        return s_pInstance;
    try {
        s_pInstance = new SoundManager();
        std::atexit(&SoundManager::destroyInstance);
    } catch (...) {
        qDebug() << "SoundManager::instance() failed!";
    }
    return s_pInstance;
}

SoundManager::~SoundManager()
{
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
    platform::ProcessRunner::run(platform::SystemPaths::map(QString::fromLatin1(mcszAmixer)),
                                 {QStringLiteral("sset"), QStringLiteral("Master"), QString::number(mixerValue(level))});
}

void SoundManager::playSound(int oven, int group, int mode)
{
    QMutexLocker locker(&mMutex);
    mCalls << QStringLiteral("playSound %1 %2 %3").arg(oven).arg(group).arg(mode);
}

void SoundManager::testSound(int group, int mode)
{
    QMutexLocker locker(&mMutex);
    mCalls << QStringLiteral("testSound %1 %2").arg(group).arg(mode);
}

QStringList SoundManager::calls() const
{
    QMutexLocker locker(&mMutex);
    return mCalls;
}

void SoundManager::clearCalls()
{
    QMutexLocker locker(&mMutex);
    mCalls.clear();
}
