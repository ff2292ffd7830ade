#pragma once

#include "platform/SystemTime.h"

#include <QString>

#include <sys/time.h>

namespace sim {

// Stands for the host's system clock while it exists: a time the board sets
// is logged and appended, as seconds since the epoch, to a file below the
// simulation root; the host's clock stays as it is. The setter installed
// before is put back when the object goes.
class SimSystemClock
{
public:
    static const char* const mcszRelativePath;

    explicit SimSystemClock(const QString& root);
    ~SimSystemClock();

    SimSystemClock(const SimSystemClock&) = delete;
    SimSystemClock& operator=(const SimSystemClock&) = delete;

private:
    int record(const timeval& time) const;

    const QString mPath;
    SystemTime::ClockSetter mPreviousSetter;
};

} // namespace sim
