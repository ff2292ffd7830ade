#pragma once

#include "platform/ProcessResult.h"

#include <QString>

#include <functional>

namespace testsupport {
class TempDir;
}

namespace readonlyfolder {

// Exit code of a child that could not give up its root rights.
constexpr int kCannotDropRights = 77;

// Runs body in a child process for which the folder (relative to dir) is
// read-only. A child running as root first becomes "nobody" so that the
// permission bits apply; the others' rights on dir's tree are first made
// those that the usual umask 022 gives, whatever umask the test inherited.
// The child's Qt messages go to its standard error, which the result holds.
platform::ProcessResult run(const testsupport::TempDir& dir, const QString& folder, std::function<int()> body);

} // namespace readonlyfolder
