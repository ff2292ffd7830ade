/*
 * Replaces the platform's clock setter while the object lives: the constructor installs a lambda
 * that hands every set time to record, and the destructor puts back the setter it displaced.
 * record logs the seconds, appends them as one decimal line to the clock log and reports a failed
 * open or write as -1 with errno EIO.
 */
#include "sim/SimSystemClock.h"

#include "DevelopmentLog/ConsolePrintOut.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <utility>

namespace sim {

const char* const SimSystemClock::mcszRelativePath = "simulation/clock.log";

SimSystemClock::SimSystemClock(const QString& root)
    : mPath(QDir(root).absoluteFilePath(QString::fromLatin1(mcszRelativePath)))
    , mPreviousSetter(
          SystemTime::setClockSetter([this](const timeval& time, const struct timezone*) { return record(time); }))
{}

SimSystemClock::~SimSystemClock()
{
    SystemTime::setClockSetter(std::move(mPreviousSetter));
}

int SimSystemClock::record(const timeval& time) const
{
    ConsolePrintOut::printInfo("SIMULATION: system clock set to %lld (recorded, the host's clock is unchanged)\n",
                               static_cast<long long>(time.tv_sec));
    QDir().mkpath(QFileInfo(mPath).absolutePath());
    QFile file(mPath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append) ||
        file.write(QByteArray::number(static_cast<qlonglong>(time.tv_sec)) + '\n') < 0) {
        errno = EIO;
        return -1;
    }
    return 0;
}

} // namespace sim
