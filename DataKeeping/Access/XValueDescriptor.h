#pragma once

#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <climits>

class EventLog;

// What the schemas say about the values of one data key: kind of node,
// storage kind and XSD data type, string and number facets, occurrence
// counts, preset and fixed value, documentation. The validation model fills
// one per schema node (assign, mergeFrom, clampToBaseType) and from then on
// only reads it: check tests values against the facets and reports each
// violation as a warning. A plain value type whose fields the validation model
// and the data store read and set directly; the defaults below are also what
// mergeFrom treats as unset. GUI thread only; nothing throws.
class XValueDescriptor
{
public:
    // Takes one "@" key of a schema node and its value. False, with the
    // error "invalid assignment", when the key is a facet key but the value
    // has the wrong JSON type; false without a report for any other key.
    bool assign(const QString& key, const QJsonValue& value, const QString& nodeName, EventLog* log);
    // Takes over the facets that other has set. False when other is unassigned.
    bool mergeFrom(const XValueDescriptor& other);
    // Narrows miMin and miMax to the range of the integer type in miDataType.
    XValueDescriptor& clampToBaseType();
    // Removes leading and trailing white space and line breaks of mqsDoc.
    void trimDoc();
    // True when value satisfies the facets; every violation is a warning
    // under key. An undefined value stands for a missing key.
    bool check(const QString& key, const QJsonValue& value, EventLog* log) const;
    // Writes the descriptor to the debug log, each line starting with indent.
    void dump(const QString& indent) const;

    bool mbAssigned = false;
    bool mbContext = false;
    bool mbInternal = false;
    bool mbSimpleArray = false;
    bool mbArray = false;
    int miReserved = 0;
    int miArrayCapacity = 1;
    QStringList mqslReserved;
    bool mbCollection = false;
    bool mbNode = false;
    bool mbSingle = false;
    bool mbAttribute = false;
    bool mbOptional = false;
    QString mqsNodeName;
    QString mqsDoc;
    QString mqsTrunk;
    QString mqsBaseType;
    QString mqsOrigType;
    int miStorage = -1;
    int miDataType = 0;
    int miWhiteSpace = -1;
    QStringList mqslEnumeration;
    QStringList mqslGroupMembers;
    int miKeyIndex = -1;
    QVariant mqvPreset;
    QVariant mqvFixed;
    QString mqsRegExp;
    int miMin = INT_MIN;
    int miMax = INT_MAX;
    int miMinCount = 1;
    int miMaxCount = 1;
    int miExactLength = -1;
    int miFractionDigits = -1;

private:
    bool checkString(const QString& key, const QJsonValue& value, EventLog* log) const;
    bool checkBoolean(const QString& key, const QJsonValue& value, EventLog* log) const;
    bool checkInteger(const QString& key, const QJsonValue& value, EventLog* log) const;
    bool checkDouble(const QString& key, const QJsonValue& value, EventLog* log) const;
    bool isSimpleArrayList() const;
    QString listText() const;
    void dumpLine(const char* format, const QString& indent) const;
};
