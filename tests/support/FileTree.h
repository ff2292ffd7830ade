#pragma once

#include <QString>

namespace testsupport {

// Copies every file below source, hidden ones included, into target,
// keeping their places and making the folders on the way; false when a
// file could not be copied.
bool copyTree(const QString& source, const QString& target);

} // namespace testsupport
