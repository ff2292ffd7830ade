#pragma once

#include <QJsonObject>
#include <QString>

// The hook through which a caller of GenericParser::importXmlFile takes
// imported objects itself instead of having each stored under its root name.
// The base takes nothing and writes nothing; the data store derives the rule
// that gathers its materials and templates into arrays.
class XConstraintRule
{
public:
    XConstraintRule() = default;
    virtual ~XConstraintRule();

    XConstraintRule(const XConstraintRule&) = delete;
    XConstraintRule& operator=(const XConstraintRule&) = delete;

    // Non-zero when the rule has taken object, read from a file whose root
    // element is rootName; the rule may set the member markKey in what it
    // takes. The import stores an object that is not taken itself.
    virtual int accept(QJsonObject& object, const QString& rootName, const QString& markKey);
    // Writes what the rule collected into target; called by the rule's owner
    // once its import is complete.
    virtual void finish(QJsonObject& target);
};
