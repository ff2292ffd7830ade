#pragma once

#include <QtGlobal>

// The limits of what the imports take in from outside: a user package's
// extracted size and its number of entries, and the size of one material,
// program or old-format file. They lie well above the largest real data.
// The desktop exchange packages, which carry folders, resource files and
// whole desktop packages, have larger limits of their own
// (DataStoreArchive::mciPackageEntryLimit and its companions).
namespace ImportLimits {

constexpr qint64 mciPackageBytes = 64 * 1024 * 1024;
constexpr int mciPackageEntries = 4096;
constexpr qint64 mciFileBytes = 16 * 1024 * 1024;

} // namespace ImportLimits
