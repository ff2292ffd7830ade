#pragma once

#include <QDir>
#include <QProcessEnvironment>
#include <QString>

namespace testsupport {

// The environment of a panel program that a test starts: headless, the leak
// checker given the suppressions of the QML engine's own leaks, and Qt's
// per-user folders (QML cache, runtime folder) below folder ("home",
// "runtime"), so that a run leaves nothing in the caller's home.
QProcessEnvironment panelProcessEnvironment(const QDir& folder, const QString& leakSuppressions);

} // namespace testsupport
