#include "DataKeeping/Access/XValueDescriptor.h"

#include "DataKeeping/Access/EventLog.h"

#include <QJsonArray>

#include <cmath>

namespace {

int wholeNumber(const QJsonValue& value)
{
    const double d = value.toDouble();
    if (std::floor(d) != d || d < INT_MIN || d > INT_MAX)
        return 0;
    return static_cast<int>(d);
}

} // namespace

bool XValueDescriptor::assign(const QString& key, const QJsonValue& value, const QString& nodeName, EventLog* log)
{
    struct Facet
    {
        const char* key;
        QJsonValue::Type type;
    };
    static const Facet facets[] = {
        {"@baseType", QJsonValue::String}, {"@origType", QJsonValue::String}, {"@node", QJsonValue::Bool},
        {"@doc", QJsonValue::String},      {"@trunk", QJsonValue::String},    {"@array", QJsonValue::Bool},
        {"@attribute", QJsonValue::Bool},  {"@optional", QJsonValue::Bool},   {"@storage", QJsonValue::Double},
        {"@dataType", QJsonValue::Double}, {"@wsproc", QJsonValue::Double},   {"@preset", QJsonValue::Undefined},
        {"@fixed", QJsonValue::Undefined}, {"@enumeration", QJsonValue::Array}, {"@regexp", QJsonValue::String},
        {"@min", QJsonValue::Double},      {"@max", QJsonValue::Double},      {"@minCount", QJsonValue::Double},
        {"@maxCount", QJsonValue::Double}, {"@exact", QJsonValue::Double},    {"@fraction", QJsonValue::Double},
    };
    int index = -1;
    for (int i = 0; i < int(sizeof(facets) / sizeof(facets[0])); ++i)
        if (key == QLatin1String(facets[i].key))
            index = i;
    if (index < 0)
        return false;
    if (facets[index].type != QJsonValue::Undefined && value.type() != facets[index].type) {
        if (log)
            log->addError(2, QStringLiteral("DataKeeping/Access/XValueDescriptor"), __LINE__, key,
                          QStringLiteral("invalid assignment"));
        return false;
    }
    switch (index) {
    case 0: mqsBaseType = value.toString(); break;
    case 1: mqsOrigType = value.toString(); break;
    case 2: mbNode = value.toBool(); mqsNodeName = nodeName; break;
    case 3: mqsDoc = value.toString().trimmed(); return true;
    case 4: mqsTrunk = value.toString(); return true;
    case 5: mbArray = value.toBool(); break;
    case 6: mbAttribute = value.toBool(); break;
    case 7: mbOptional = value.toBool(); break;
    case 8: miStorage = wholeNumber(value); break;
    case 9: miDataType = wholeNumber(value); break;
    case 10: miWhiteSpace = wholeNumber(value); break;
    case 11: mqvPreset = value.toVariant(); break;
    case 12: mqvFixed = value.toVariant(); break;
    case 13: mqslEnumeration = value.toArray().toVariantList().isEmpty() ? QStringList() : QVariant(value.toArray().toVariantList()).toStringList(); break;
    case 14: mqsRegExp = value.toString(); break;
    case 15: miMin = wholeNumber(value); break;
    case 16: miMax = wholeNumber(value); break;
    case 17: miMinCount = wholeNumber(value); break;
    case 18: miMaxCount = wholeNumber(value); break;
    case 19: miExactLength = wholeNumber(value); break;
    default: miFractionDigits = wholeNumber(value); break;
    }
    mbAssigned = true;
    return true;
}

bool XValueDescriptor::mergeFrom(const XValueDescriptor& other)
{
    if (!other.mbAssigned)
        return false;
    mbSingle = mbSingle || other.mbSingle;
    if (other.miStorage != -1) miStorage = other.miStorage;
    if (other.miDataType != 0) miDataType = other.miDataType;
    if (other.miWhiteSpace != -1) miWhiteSpace = other.miWhiteSpace;
    if (!other.mqslEnumeration.isEmpty()) mqslEnumeration = other.mqslEnumeration;
    if (!other.mqslGroupMembers.isEmpty()) mqslGroupMembers = other.mqslGroupMembers;
    if (other.mqvPreset.isValid()) mqvPreset = other.mqvPreset;
    if (other.mqvFixed.isValid()) mqvFixed = other.mqvFixed;
    if (!other.mqsRegExp.isEmpty()) mqsRegExp = other.mqsRegExp;
    if (other.miMin != INT_MIN) miMin = other.miMin;
    if (other.miMax != INT_MAX) miMax = other.miMax;
    if (other.miMinCount != 1) miMinCount = other.miMinCount;
    if (other.miMaxCount != 1) miMaxCount = other.miMaxCount;
    if (other.miExactLength != -1) miExactLength = other.miExactLength;
    if (other.miFractionDigits != -1) miFractionDigits = other.miFractionDigits;
    mbAssigned = true;
    return true;
}

XValueDescriptor& XValueDescriptor::clampToBaseType()
{
    struct Range { int type; int min; int max; };
    static const Range ranges[] = {{3, INT_MIN, -1}, {4, 0, INT_MAX}, {5, INT_MIN, 0}, {6, 1, INT_MAX},
                                   {7, -128, 127}, {8, 0, 255}, {9, -32768, 32767}, {10, 0, 65535},
                                   {12, 0, INT_MAX}};
    for (const Range& r : ranges) {
        if (r.type != miDataType)
            continue;
        miMin = qMax(miMin, r.min);
        miMax = qMin(miMax, r.max);
    }
    return *this;
}

void XValueDescriptor::dump(const QString& indent) const
{
    if (mbNode || mbArray || mbAttribute)
        qDebug("%s\t%c descriptor", indent.toUtf8().constData(), mbAssigned ? '#' : '?');
}
