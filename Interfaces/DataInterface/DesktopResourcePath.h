#pragma once

#include <QString>

// What the resource Path of a picture, PDF or HTML link names inside a base
// folder: the desktop's folder, or the staging folder of an imported link.
enum class ResourcePathVerdict
{
    // A regular file inside the base folder.
    Usable,
    // A well-formed path at whose end, or on whose way, there is nothing.
    Missing,
    // Anything else: an empty or absolute path, a "." or ".." or empty
    // component, a backslash or NUL, a symbolic link or a file on the way,
    // or something other than a regular file at its end.
    Refused
};

// Judges path below baseFolder, one component after the other, never
// following a symbolic link; file := baseFolder + "/" + path when it is
// usable, else the empty text.
ResourcePathVerdict resolveResourcePath(const QString& baseFolder, const QString& path, QString& file);
