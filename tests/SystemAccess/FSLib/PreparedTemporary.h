#pragma once

#include <QString>

#include <functional>

// What may already stand at the name of a save's temporary file when the
// save starts: the leftover of a killed save, or an entry that another
// process or a package put there. One table of cases for every place that
// saves through a temporary file.
namespace preparedtemporary {

// Runs save (true: saved) once per case, each time in a child process
// under a deadline scaled from a first, unprepared save. Before each case
// target holds an old content of its own and outside (a folder no save may
// touch) a file that links can point at. Expects: no save hangs, nothing
// below outside changes, target is a regular file holding either the
// whole new version (the save succeeded and no temporary is left) or the
// old content (a folder took the temporary's name, and the save failed).
void expectSafeSaves(const QString& target, const QString& outside, const std::function<bool()>& save);

} // namespace preparedtemporary
