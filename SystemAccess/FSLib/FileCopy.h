#pragma once

#include <QString>

// Copies the file source to the new file target, with the source's
// permission bits, as QFile::copy does but without syncing each file: the
// kernel copies the bytes where it can (as cp does). Symbolic links are
// followed. An existing target is left alone and the copy fails; a target
// that could not be written completely is removed.
bool copyToNewFile(const QString& source, const QString& target);
