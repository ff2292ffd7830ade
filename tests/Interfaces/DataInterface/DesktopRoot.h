#pragma once

#include "tests/support/EventLogMatch.h"

#include <QList>
#include <QString>

namespace datastoretest {
class StoreRoot;
}

namespace desktoptest {

// One "Link" element of a desktop file.
QString link(const QString& code, int order, const QString& type, const QString& path, bool removed = false);

// "Desktop.xml" of the desktop folder (below the store root's desktops
// root) with the code, the order and the link elements.
bool writeDesktop(const datastoretest::StoreRoot& root, const QString& folder, const QString& code, int order,
                  const QStringList& links);

// A report of the desktop service.
testsupport::ExpectedEntry desktopEntry(char level, int code, const QString& key, const QString& hint);

} // namespace desktoptest
