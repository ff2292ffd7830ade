#pragma once

#include <QString>

#include <functional>

namespace platform {

// The free bytes of the volume that holds a path: all its free blocks, those
// reserved for the super-user included (QStorageInfo), or -1 when the volume
// cannot be determined. Tests put a function in its place.
class VolumeQuery
{
public:
    using Function = std::function<qint64(const QString& path)>;

    static qint64 freeBytes(const QString& path);

    // An empty function restores the system's answer. Returns the function
    // that was installed before.
    static Function setFunction(Function function);
};

} // namespace platform
