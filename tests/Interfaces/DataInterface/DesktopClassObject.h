#pragma once

#include "tests/Interfaces/DataInterface/DesktopClassTable.h"

#include <QJsonObject>
#include <QObject>
#include <QString>

#include <memory>

class EventLog;
class GenericParser;

namespace dataclasstest {

// The desktop node and the link index a desktop or link object is bound
// to; owned by the test.
struct DesktopReferences
{
    QString node = QStringLiteral("d7");
    int index = 0;
};

// A new object of the class over tree: with the key prefix one skipped
// level (a desktops tree), without it none (one document). The collection
// takes no references.
std::unique_ptr<QObject> makeDesktopObject(DesktopClass cls, QJsonObject* tree, GenericParser* parser, EventLog* log,
                                           DesktopReferences& references, bool keyPrefix);

} // namespace dataclasstest
