#pragma once

#include <QString>
#include <QStringList>

namespace datastoretest {
class StoreRoot;
}

namespace desktoptest {

// The sample desktops "Start" and "Lab" with "DesktopCollection.xml", as the
// build staged them (data/touchpanel/desktop/ with the generated picture and
// PDF), copied into the store root's desktops root.
bool copySampleDesktops(const datastoretest::StoreRoot& root);

// The staged sample desktops' folder.
QString stagedSampleDesktops();

// One line per entry below folder, sorted by path: "path/" for a folder,
// "path sha1 inode" for a file, so that a file written anew shows even with
// the same content (the desktop files are written atomically, through a new
// file).
QStringList checksumListing(const QString& folder);

// The paths whose lines differ between two listings: written, made or
// deleted.
QStringList changedPaths(const QStringList& before, const QStringList& after);

} // namespace desktoptest
