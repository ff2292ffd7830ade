/*
 * Helpers that build desktop test data: the text of one Link element, a complete Desktop.xml
 * written below the store root's desktops folder, and the expected log entry of the desktop
 * service. Tests combine them by passing link() results to writeDesktop().
 */
#include "tests/Interfaces/DataInterface/DesktopRoot.h"

#include "tests/Interfaces/DataInterface/StoreRoot.h"

namespace desktoptest {

QString link(const QString& code, int order, const QString& type, const QString& path, bool removed)
{
    // The markers fill in order: %1 removed flag, %2 code, %3 order. The two-argument arg then
    // fills the two lowest remaining markers, so the path lands in %4 (Path) and the type in %5
    // (Type), even though type comes before path in the parameter list.
    return QStringLiteral("<Link ArrayEntryRemoved=\"%1\"><Description><Identification Code=\"%2\"/>"
                          "<Presentation Order=\"%3\"/></Description><Resource Path=\"%4\" Type=\"%5\"/></Link>")
        .arg(removed ? "true" : "false", code)
        .arg(order)
        .arg(path, type);
}

bool writeDesktop(const datastoretest::StoreRoot& root, const QString& folder, const QString& code, int order,
                  const QStringList& links)
{
    // The link elements are joined with no separator inside List. The text is encoded as UTF-8 to
    // match its declaration, and the result is that of StoreRoot::write.
    const QString text = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Desktop><Description>"
                                        "<Identification Code=\"%1\"/><Presentation Order=\"%2\"/></Description>"
                                        "<List>%3</List></Desktop>\n")
                             .arg(code)
                             .arg(order)
                             .arg(links.join(QString()));
    return root.write(datastoretest::StoreRoot::mcqsDesktops + QLatin1Char('/') + folder + "/Desktop.xml",
                      text.toUtf8());
}

testsupport::ExpectedEntry desktopEntry(char level, int code, const QString& key, const QString& hint)
{
    // The source is fixed to the desktop service's name; level, code, key and hint come from the
    // caller.
    return testsupport::ExpectedEntry{level, code, QStringLiteral("Interfaces/DataInterface/DesktopAdmin"), key, hint};
}

} // namespace desktoptest
