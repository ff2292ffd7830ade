#pragma once

#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <climits>

class EventLog;

// The facets of one data key of the validation model.
class XValueDescriptor
{
public:
    bool assign(const QString& key, const QJsonValue& value, const QString& nodeName, EventLog* log);
    bool mergeFrom(const XValueDescriptor& other);
    XValueDescriptor& clampToBaseType();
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
};
