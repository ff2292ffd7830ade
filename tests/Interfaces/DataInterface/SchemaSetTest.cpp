#include "DataKeeping/Access/EventLog.h"
#include "DataKeeping/Access/EventLogEntry.h"
#include "Interfaces/DataInterface/Generated/AutoGenKeyTable.h"
#include "tests/support/TestParser.h"
#include "tests/support/TestValidator.h"

#include <gtest/gtest.h>

#include <QDebug>

namespace {

TEST(SchemaSetTest, Scratch)
{
    EventLog log(false);
    testsupport::TestValidator validator(&log);
    testsupport::TestParser parser(&log, &validator);
    ASSERT_TRUE(parser.loadXsdCollection(QStringLiteral(KILN_SCHEMA_SET_DIR)));
    for (const auto& entry : log.entries())
        qDebug().noquote() << entry->text();
    QStringList paths = validator.keyIndexByPath().keys();
    paths.sort();
    for (const QString& p : paths)
        qDebug().noquote() << "MODEL" << p;
    for (quint32 id = 0; id < kAutoGenKeyCount; ++id)
        if (!validator.keyIndexByPath().contains(autoGenKeyName(id)))
            qDebug().noquote() << "MISSING" << id << autoGenKeyName(id);
}

} // namespace
