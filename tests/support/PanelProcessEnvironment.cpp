/*
 * Builds a child's environment from the test's own, overriding the display, rendering, sanitizer
 * and per-user folder variables; it only names the folders and creates none of them.
 */
#include "tests/support/PanelProcessEnvironment.h"

namespace testsupport {

QProcessEnvironment panelProcessEnvironment(const QDir& folder, const QString& leakSuppressions)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));
    // Appends to any ASAN_OPTIONS already set rather than replacing them; with none set, the value
    // starts with ':'.
    environment.insert(QStringLiteral("ASAN_OPTIONS"),
                       environment.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":fast_unwind_on_malloc=0"));
    // LSAN_OPTIONS, unlike ASAN_OPTIONS, is replaced outright.
    environment.insert(QStringLiteral("LSAN_OPTIONS"),
                       QStringLiteral("print_suppressions=0:suppressions=") + leakSuppressions);
    environment.insert(QStringLiteral("HOME"), folder.filePath(QStringLiteral("home")));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), folder.filePath(QStringLiteral("home/.cache")));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), folder.filePath(QStringLiteral("home/.config")));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), folder.filePath(QStringLiteral("home/.local/share")));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), folder.filePath(QStringLiteral("runtime")));
    return environment;
}

} // namespace testsupport
