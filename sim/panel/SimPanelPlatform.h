#pragma once

#include <QString>

namespace sim {

// The panel's platform below a simulation root: the folders the panel's
// services use, "<root>/proc" linked to the host's /proc, and stand-ins for
// the platform tools. Each stand-in is an executable script that appends
// its name and arguments as one line to the platform log
// "<root>/simulation/platform.log". The USB stick is the folder
// "<root>/media/sda1": the panel counts it as present when it exists.
class SimPanelPlatform
{
public:
    static const char* const mcszLog;
    static const char* const mcszStick;

    explicit SimPanelPlatform(const QString& root);

    // Makes what is missing and leaves what exists; false when a part could
    // not be made.
    bool layOut() const;

    // Creates and removes the stick's folder with its content (a stick that
    // is a symbolic link loses only the link); true when the folder exists,
    // or is gone, afterwards.
    bool plugStick() const;
    bool pullStick() const;

    // Puts a function in place of the system's sync() for this process that
    // records "sync()" in the platform log instead of flushing the host's
    // file systems.
    void recordFileSystemSyncs() const;

    QString root() const { return mRoot; }
    // root + the absolute system path
    QString path(const char* systemPath) const;

private:
    bool makeFolders() const;
    bool linkProc() const;
    bool writeStandIns() const;

    QString mRoot;
};

} // namespace sim
