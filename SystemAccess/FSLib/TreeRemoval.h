#pragma once

#include <QString>

// Removes the entry at path. A real folder goes with everything below it;
// symbolic links below it go as entries, never what they name. A symbolic
// link at path itself (to a folder, to a file or dangling), a file or any
// other non-folder entry goes as the entry alone, so a link put in a
// tree's place never empties the folder it names. A missing path is
// success; the result is false when anything could not be removed.
bool RemoveTree(const QString& path);
