/*
 * Loads the schema set into a parser that records each call and can run a callback inside each
 * change notification, then reads back the recorded written flags in call order.
 */
#include "tests/Interfaces/DataInterface/ClassTestEngine.h"

namespace dataclasstest {

void HookedParser::notifyDataChanged(AutoGenCommonBase* object, bool written)
{
    RecordingParser::notifyDataChanged(object, written);
    if (onNotify)
        onNotify();
}

ClassTestEngine::ClassTestEngine()
{
    // The load counts as failed if it logged anything, even when it returned true; the log is then
    // cleared so each test starts with it empty.
    loaded = parser.loadXsdCollection(QStringLiteral(KILN_SCHEMA_SET_DIR)) && log.entries().isEmpty();
    log.clear();
}

QList<bool> ClassTestEngine::notifications() const
{
    QList<bool> written;
    for (const testsupport::RecordingParser::Call& call : parser.calls()) {
        if (call.hook == testsupport::RecordingParser::Hook::NotifyDataChanged)
            written.append(call.flag);
    }
    return written;
}

} // namespace dataclasstest
