#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>

#include <functional>

// What may already stand at the name of a save's temporary file when the
// save starts: the leftover of a killed save, or an entry that another
// process or a package put there. One table of cases for every place that
// saves through a temporary file.
namespace preparedtemporary {

// The kind of what stands at path, never following a link: "nothing",
// "file", "folder", "link", "FIFO" or "special".
QString kindOf(const QString& path);
// Every entry below folder by its relative path: "file:" and the content
// for a regular file, the kind for anything else.
QMap<QString, QByteArray> snapshot(const QString& folder);

// Runs save (true: saved) once per case, each time in a child process
// under a deadline scaled from a first, unprepared save. Before each case
// target holds an old content of its own and outside (a folder no save may
// touch) a file that links can point at. Expects: no save hangs, nothing
// below outside changes, target is a regular file holding either the
// whole new version (the save succeeded and no temporary is left) or the
// old content (a folder took the temporary's name, and the save failed).
void expectSafeSaves(const QString& target, const QString& outside, const std::function<bool()>& save);
// The same for a save whose content carries the time of the save: a saved
// version is compared by versionOf(content), which leaves that time out.
void expectSafeSaves(const QString& target, const QString& outside, const std::function<bool()>& save,
                     const std::function<QByteArray(const QByteArray&)>& versionOf);

// The same cases at the name of a file that write (true: written) makes
// anew as a whole, as on a stick, in /tmp or in a download folder. Runs
// as above; expects target to be a regular file holding what the first
// write left there, or (a folder in the way) the folder, the write failed.
void expectSafeWrites(const QString& target, const QString& outside, const std::function<bool()>& write);

// The same cases at the name of a log that append (true: appended) adds to.
// Expects the stale file to be appended to, and anything else at the name
// to stay as it is, the append failed.
void expectSafeAppends(const QString& target, const QString& outside, const std::function<bool()>& append);

} // namespace preparedtemporary
