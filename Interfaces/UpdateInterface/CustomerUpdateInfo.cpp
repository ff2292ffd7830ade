/*
 * Holds one change item (its type, material code, program code and modified flag) as a QObject
 * whose properties QML reads. Every setter goes through the shared assign helper, which writes the
 * member and emits the matching notify signal only when the value really differs. The static
 * initializers run at program load: they register the enum's meta type and expose the class twice
 * to QML as an uncreatable type. QML can therefore use the enum values and read the properties,
 * but it can never construct an item itself.
 */
#include "Interfaces/UpdateInterface/CustomerUpdateInfo.h"

#include <QtQml>

namespace {

// Comparing first means that setting an equal value is silent. For example, setModified(true) on a
// flag that is already true returns without a signal. The signal arrives as a member-function
// pointer and is emitted through info->*changed.
template <typename T>
void assign(CustomerUpdateInfo* info, T& member, const T& value, void (CustomerUpdateInfo::*changed)())
{
    if (member == value)
        return;
    // The member is written before the emit, so a handler that calls the getter already sees the
    // new value.
    member = value;
    emit(info->*changed)();
}

} // namespace

const int CustomerUpdateInfo::CustomerUpdateType_QTypeId =
    qRegisterMetaType<CustomerUpdateInfo::CustomerUpdateType>("CustomerUpdateInfo::CustomerUpdateType");
// The same class is registered under two module and type names. The string is the error QML
// reports when a script tries to create one.
const int CustomerUpdateInfo::CUTEnums_QmlTypeId = qmlRegisterUncreatableType<CustomerUpdateInfo>(
    "CUTEnums", 1, 0, "CUTEnums", QStringLiteral("something went wrong"));
const int CustomerUpdateInfo::CustomerUpdateInfo_QmlTypeId = qmlRegisterUncreatableType<CustomerUpdateInfo>(
    "CustomerUpdateInfo", 1, 0, "UpdateHelper", QStringLiteral("unexpected error"));

CustomerUpdateInfo::CustomerUpdateInfo(QObject* parent)
    : QObject(parent)
{}

void CustomerUpdateInfo::setUpateType(CustomerUpdateInfo::CustomerUpdateType newUpdateType)
{
    assign(this, mUpdateType, newUpdateType, &CustomerUpdateInfo::updateTypeChanged);
}

CustomerUpdateInfo::CustomerUpdateType CustomerUpdateInfo::getUpdateType()
{
    return mUpdateType;
}

void CustomerUpdateInfo::setMaterialCode(QString newMaterialCode)
{
    assign(this, mqsMaterialCode, newMaterialCode, &CustomerUpdateInfo::materialCodeChanged);
}

QString CustomerUpdateInfo::getMaterialCode()
{
    return mqsMaterialCode;
}

void CustomerUpdateInfo::setProgramCode(QString newProgramCode)
{
    assign(this, mqsProgramCode, newProgramCode, &CustomerUpdateInfo::programCodeChanged);
}

QString CustomerUpdateInfo::getProgramCode()
{
    return mqsProgramCode;
}

void CustomerUpdateInfo::setModified(bool newModified)
{
    assign(this, mbModified, newModified, &CustomerUpdateInfo::modifiedChanged);
}

bool CustomerUpdateInfo::getModified()
{
    return mbModified;
}
