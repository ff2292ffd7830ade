#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QtGlobal>

// The read of a file whose path comes from outside (QML, a stick, the file
// share, a package). Only a regular file is read, after its links are
// followed: a pipe in its place would block the caller for good, a device
// such as /dev/zero would never end. The file is opened without blocking
// and the open descriptor is checked again, so that what was checked is
// what is read; no more than its size as checked is read, and never more
// than the limit.
class RegularFileRead
{
public:
    enum Result
    {
        Read,           // the file's whole content (or, for check, none)
        CannotOpen,     // missing or not readable
        Folder,         // a folder
        NotRegularFile, // a pipe, device or socket
        TooLarge,       // larger than the limit
        ReadFailed      // the read itself failed
    };

    // Checks the file as read does, without reading it.
    static Result check(const QString& path, qint64 limit);
    // Reads the whole file into content; anything but Read leaves content
    // empty.
    static Result read(const QString& path, qint64 limit, QByteArray& content);
    // Opens the file as read does and hands its descriptor to file, open
    // for reading and closed with it, for a reader that takes only the
    // parts it needs; anything but Read leaves file closed.
    static Result open(const QString& path, qint64 limit, QFile& file);
};
