#pragma once

#include <QString>
#include <QtGlobal>

// Copies the file source to the new file target, with the source's
// permission bits, as QFile::copy does but without syncing each file: the
// kernel copies the bytes where it can (as cp does). Symbolic links are
// followed; a source that is no regular file (a FIFO, a device, a folder)
// fails without waiting for a writer. With limit (bytes; negative: none) a
// source larger than limit, or one that grows beyond it while being copied,
// fails. An existing target is left alone and the copy fails; a target that
// could not be written completely is removed.
bool copyToNewFile(const QString& source, const QString& target, qint64 limit = -1);
