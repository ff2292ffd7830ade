#pragma once

#include "tests/Interfaces/DataInterface/ProgramKindTable.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QMap>
#include <QMetaMethod>
#include <QObject>
#include <QString>
#include <QVariant>

#include <gtest/gtest.h>

#include <memory>

class AutoGenCommonBase;
class EventLog;
class GenericParser;

namespace dataclasstest {

// The three selection references and the curve name a kind object is bound
// to; owned by the test.
struct KindReferences
{
    QString node = QStringLiteral("u7");
    int material = 0;
    int program = 0;
    QString curve;
};

// A material document whose first material holds a program of another kind
// and then an empty program of the kind (program index 1).
QJsonObject materialDocument(Kind kind);

// Every value below node by its path below node; arrays (the localised
// names) count as one value.
void collectLeaves(const QJsonObject& node, const QString& prefix, QMap<QString, QJsonValue>& leaves);

// A new kind object over tree: with the key prefix a users tree with one
// skipped level, without it a material document.
std::unique_ptr<QObject> makeKindObject(Kind kind, QJsonObject* tree, GenericParser* parser, EventLog* log,
                                        KindReferences& references, bool keyPrefix);

// The object's AutoGenCommonBase part, found through the meta-object.
AutoGenCommonBase& commonBase(QObject& object);

// The invokable method of the normalised signature; invalid when absent.
QMetaMethod findMethod(const QObject& object, const QString& signature);

// Calls the argument-less method through the meta-object and returns its
// result (invalid for a method without a result or an absent one).
QVariant callMethod(QObject& object, const QString& name);

// Success when both hold the same type and value; reals compared exactly.
::testing::AssertionResult sameValue(const QVariant& actual, const QVariant& expected);

} // namespace dataclasstest

// Readable texts in failure messages (paths, hook calls).
void PrintTo(const QString& text, std::ostream* os);
