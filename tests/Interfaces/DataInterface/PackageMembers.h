#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace desktoptest {

// The member names of a tar package in archive order as libarchive reads
// them (a folder with its trailing "/"); {"unreadable"} when the package
// cannot be read through.
QStringList packageMembers(const QByteArray& package);
// The same for the package file at path; {"missing"} without the file.
QStringList packageMembers(const QString& path);

// The content of the package file's member; empty when it has none.
QByteArray packageMember(const QString& path, const QString& member);

// The member names as GNU tar lists them (tar -tf); {"tar failed"} when it
// cannot read the package.
QStringList tarMembers(const QString& path);

} // namespace desktoptest
