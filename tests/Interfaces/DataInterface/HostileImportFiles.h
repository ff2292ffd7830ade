#pragma once

#include "tests/support/TempDir.h"

#include <QString>

#include <vector>

namespace datastoretest {

// What a hostile stick holds in place of an exchange file, and the hint of
// the import's refusal.
struct HostileImportFile
{
    QString what;
    QString path;
    QString hint;
};

// In dir, each named what + "." + suffix: a pipe, a link to /dev/zero, a
// folder and a sparse file one byte beyond the per-file limit. Empty when
// one of them could not be made.
std::vector<HostileImportFile> writeHostileImportFiles(const testsupport::TempDir& dir, const QString& suffix);

} // namespace datastoretest
