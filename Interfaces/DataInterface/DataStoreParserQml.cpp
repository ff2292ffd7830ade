// What QML reads of the store beyond the selection: the schema model, the
// language codes, the collected reports, values by path or key list, and
// the debug prints of the trees and lists.

#include "Interfaces/DataInterface/DataStoreParser.h"

#include "DataKeeping/Access/EventLog.h"
#include "Interfaces/DataInterface/LocalisationMap.h"

#include <QJsonArray>

#include <unistd.h>

namespace {

// The member name is matched exactly, case included. Its value is printed as the mask whatever its
// type.
const QString kPassword = QStringLiteral("Password");
const QString kHiddenPassword = QStringLiteral("****");

// Forward declaration, because the object overload and the value overload call each other.
QJsonValue withoutPasswords(const QJsonValue& value);

// Every member named "Password", at any depth, printed as "****".
QJsonObject withoutPasswords(const QJsonObject& object)
{
    // Builds a new object, so the tree passed in is left as it is.
    QJsonObject masked;
    for (auto member = object.begin(); member != object.end(); ++member)
        masked.insert(member.key(),
                      member.key() == kPassword ? QJsonValue(kHiddenPassword) : withoutPasswords(member.value()));
    return masked;
}

QJsonValue withoutPasswords(const QJsonValue& value)
{
    if (value.isObject())
        return withoutPasswords(value.toObject());
    // Scalars return unchanged. Arrays are rebuilt element by element, so passwords inside objects
    // inside arrays are masked too.
    if (!value.isArray())
        return value;
    QJsonArray masked;
    for (const QJsonValue& element : value.toArray())
        masked.append(withoutPasswords(element));
    return masked;
}

} // namespace

QVariantMap DataStoreParser::getRootModel() const
{
    return mSchemaModel.toVariantMap();
}

QStringList DataStoreParser::getAllowedLocKeys() const
{
    return LocalisationMap::mqslEnum;
}

QJsonObject DataStoreParser::getEventLogAsJson()
{
    QJsonObject out;
    // The negated failure flag is passed on, and the flag is cleared afterwards, so a failure
    // changes only the next read.
    mpEventLog->toJson(out, !mbEventLogFailure);
    mbEventLogFailure = false;
    return out;
}

QVariantMap DataStoreParser::getEventLogAsMap()
{
    return getEventLogAsJson().toVariantMap();
}

QVariant DataStoreParser::retrieveKeyFromSettingsByKey(QString qsComplexKey)
{
    // A default QVariant, which is invalid, is returned if getValue leaves value untouched.
    QVariant value;
    getValue(value, mRootSettings, qsComplexKey);
    return value;
}

QVariant DataStoreParser::retrieveKeyFromSettingsByList(QStringList qslKeyList)
{
    QVariant value;
    getValueByKeys(value, mRootSettings, qslKeyList);
    return value;
}

QVariant DataStoreParser::retrieveKeyFromDataByKey(QString qsComplexKey)
{
    QVariant value;
    getValue(value, mRootData, qsComplexKey);
    return value;
}

QVariant DataStoreParser::retrieveKeyFromDataByList(QStringList qslKeyList)
{
    QVariant value;
    getValueByKeys(value, mRootData, qslKeyList);
    return value;
}

QVariant DataStoreParser::retrieveKeyFromModelByKey(QString qsComplexKey)
{
    QVariant value;
    getValue(value, mSchemaModel, qsComplexKey);
    return value;
}

QVariant DataStoreParser::retrieveKeyFromModelByList(QStringList qslKeyList)
{
    QVariant value;
    getValueByKeys(value, mSchemaModel, qslKeyList);
    return value;
}

void DataStoreParser::dumpSettings()
{
    // The settings dump masks passwords first. The model dump below prints the schema model
    // without masking.
    GenericParser::dumpJson(withoutPasswords(mRootSettings), true);
}

void DataStoreParser::dumpModel()
{
    GenericParser::dumpModel();
}

void DataStoreParser::dumpData()
{
    GenericParser::dumpJson(withoutPasswords(mRootData), true);
}

void DataStoreParser::dumpJson(QJsonObject oj)
{
    GenericParser::dumpJson(withoutPasswords(oj), true);
}

// Calls POSIX sync() to flush file-system buffers; no status is returned.
void DataStoreParser::justSync()
{
    ::sync();
}

void DataStoreParser::dumpUserList()
{
    mUserList.dump();
}

void DataStoreParser::dumpMaterialList()
{
    mMaterialList.dump();
}

void DataStoreParser::dumpProgramList()
{
    mProgramList.dump();
}

void DataStoreParser::dumpMaterialTemplateList()
{
    mTemplateList.dump();
}

void DataStoreParser::dumpProgramChoiceList()
{
    mProgramChoiceList.dump();
}
