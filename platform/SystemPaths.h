#pragma once

#include <QString>

namespace platform {

// Every fixed absolute path of the system ("/data", "/dev/...", "/usr/bin/...")
// goes through map(). In production the root is empty and paths stay as they
// are; tests and the simulated board move the whole tree below a folder.
class SystemPaths
{
public:
    static void setRoot(const QString& root);
    static QString root();

    // root + absolutePath; relative paths are returned unchanged.
    static QString map(const QString& absolutePath);
    static QByteArray mapLocal(const char* absolutePath);
};

} // namespace platform
