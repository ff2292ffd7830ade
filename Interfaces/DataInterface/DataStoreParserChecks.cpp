// The schema checks of the selected items: the selected user's user
// element, materials and templates, and the selected material.

#include "Interfaces/DataInterface/DataStoreParser.h"

#include "DataKeeping/Access/EventLog.h"
#include "DataKeeping/Access/ValidatorNode.h"
#include "Interfaces/DataInterface/Generated/AutoGenKeyTable.h"
#include "Interfaces/DataInterface/PresentationProperties.h"

namespace {

const QString kSource = QStringLiteral("Interfaces/DataInterface/DataStoreParser");
const int kStoreCode = 26;
const QString kUnknownKey = QStringLiteral("?");

// The selected user's object of the data root. False, reported, when no
// user is selected, its entry is missing or the data root lacks its node.
bool selectedUserObject(OZRISortedList& users, const QJsonObject& data, EventLog& log, QJsonObject& user)
{
    const PresentationProperties* entry =
        users.mqsSelectedKey.isEmpty() ? nullptr : users.find(users.mqsSelectedKey, false);
    if (!entry) {
        log.addWarning(kStoreCode, kSource, __LINE__, kUnknownKey, QStringLiteral("no user selected"));
        return false;
    }
    const QJsonValue value = data.value(entry->getNode());
    if (!value.isObject()) {
        log.addWarning(kStoreCode, kSource, __LINE__, entry->getNode(), QStringLiteral("failed to iterate the node"));
        return false;
    }
    user = value.toObject();
    return true;
}

} // namespace

bool DataStoreParser::validateMaterialSelectedUser()
{
    QJsonObject user;
    return selectedUserObject(mUserList, mRootData, *mpEventLog, user) &&
           nodeCheck(user, mqsWellKnownMaterialNode, mqsMaterialCollection, true);
}

// Every value of the material is checked, so that all its findings are
// reported at once.
bool DataStoreParser::validateSelectedMaterial()
{
    QJsonObject user;
    if (!selectedUserObject(mUserList, mRootData, *mpEventLog, user))
        return false;
    if (mMaterialList.mqsSelectedKey.isEmpty() || !mMaterialList.find(mMaterialList.mqsSelectedKey, false)) {
        report(false, __LINE__, kUnknownKey, QStringLiteral("no material selected"));
        return false;
    }
    QJsonObject material;
    const int indexes[] = {mMaterialList.miSelectedIndex, -1};
    getObject(material, user, autoGenKeyName(kKeyMaterialCollection), indexes);
    if (material.isEmpty()) {
        report(false, __LINE__, mMaterialList.mqsSelectedKey, QStringLiteral("failed to iterate the node"));
        return false;
    }
    return validateMaterialObject(material);
}

bool DataStoreParser::validateTemplateSelectedUser()
{
    QJsonObject user;
    return selectedUserObject(mUserList, mRootData, *mpEventLog, user) &&
           nodeCheck(user, mqsWellKnownMaterialTemplateNode, mqsTemplateCollection, false);
}

bool DataStoreParser::validateSelectedUser()
{
    QJsonObject user;
    return selectedUserObject(mUserList, mRootData, *mpEventLog, user) && userCheck(user);
}
