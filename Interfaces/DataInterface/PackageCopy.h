#pragma once

#include <QString>
#include <QtGlobal>

// A package from outside (a stick, the update folder, another package) as
// the imports take it in: copied once, from one descriptor that the file
// library opens without waiting and keeps only for a regular file within
// the limit, into a folder of the staging root that only the panel writes.
// The listing and the extraction read the copy, so that what was checked
// is what is extracted, and a pipe or device put at the package's name
// meanwhile never holds the panel. The copy keeps the package's file name,
// whose base and suffix the staging follows, and goes with the object,
// together with the staging root when the copy made it.
class PackageCopy
{
public:
    PackageCopy(const QString& package, qint64 limit);
    ~PackageCopy();

    PackageCopy(const PackageCopy&) = delete;
    PackageCopy& operator=(const PackageCopy&) = delete;

    // The copy; empty when the package is no regular file within the
    // limit, or could not be copied.
    const QString& path() const { return mqsPath; }

    // The largest package file that holds at most bytes in at most entries
    // members: each member has a header, an extended name and padding, and
    // the archive ends in empty records.
    static qint64 fileLimit(qint64 bytes, int entries);

    // The folder of the copies below the staging root. Its name holds a
    // dot, which no base of a package does.
    static QString folder();

private:
    const bool mbHadStagingRoot;
    QString mqsPath;
};
