#pragma once

#include <QByteArray>

#include <string>
#include <vector>

// Builds tar archives with hostile entries: paths with "..", absolute paths,
// symbolic and hard links pointing anywhere. "@" in paths and link targets
// stands for a root folder given when the archive is built.
namespace hostilearchive {

enum class Kind
{
    File,
    Folder,
    SymLink,
    HardLink
};

struct Item
{
    Kind kind;
    std::string path;
    std::string content = std::string(); // file data or link target
    int mode = 0644;
};

// text with its first "@" replaced by root.
std::string resolved(std::string text, const std::string& root);

// A ustar archive of the items in order. A hard link is always the last
// entry (see HostileArchive.cpp).
QByteArray tarOf(const std::vector<Item>& items, const std::string& root);

} // namespace hostilearchive
