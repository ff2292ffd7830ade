#include "Interfaces/DataInterface/DesktopAdmin.h"

#include "DataKeeping/Access/EventLog.h"
#include "Interfaces/DataInterface/DataStoreParser.h"
#include "Interfaces/DataInterface/PresentationProperties.h"

namespace {

const QString kSource = QStringLiteral("Interfaces/DataInterface/DesktopAdmin");
const int kInterfaceCode = 26;

} // namespace

// Each user's desktop list ("User/CondDesktop") decides which desktops go
// with the user's exchange package. The list is edited on a copy of the
// user's document, which then replaces the document in the users tree.

bool DesktopAdmin::addDesktopToUser(QString qsUserCode, QString qsDesktopCode)
{
    PresentationProperties* const user = findListedUser(qsUserCode);
    if (!user)
        return false;
    if (qsDesktopCode.isEmpty() || !mDesktopList.find(qsDesktopCode, true)) {
        mpEventLog->addError(kInterfaceCode, kSource, __LINE__, qsDesktopCode, QStringLiteral("no such desktop found"));
        return false;
    }
    QStringList desktops = readUserDesktops(user->getNode());
    if (desktops.contains(qsDesktopCode)) {
        mpEventLog->addError(kInterfaceCode, kSource, __LINE__, qsDesktopCode,
                             QStringLiteral("desktop is already in User-Desktop-List"));
        return false;
    }
    desktops.append(qsDesktopCode);
    writeUserDesktops(qsUserCode, user->getNode(), desktops);
    return true;
}

// The code is not looked up in "dl": entries of deleted desktops can go.
bool DesktopAdmin::removeDesktopFromUser(QString qsUserCode, QString qsDesktopCode)
{
    PresentationProperties* const user = findListedUser(qsUserCode);
    if (!user)
        return false;
    QStringList desktops = readUserDesktops(user->getNode());
    if (!desktops.removeOne(qsDesktopCode)) {
        mpEventLog->addError(kInterfaceCode, kSource, __LINE__, qsDesktopCode, QStringLiteral("no such desktop found"));
        return false;
    }
    writeUserDesktops(qsUserCode, user->getNode(), desktops);
    return true;
}

QStringList DesktopAdmin::getDesktopsFromUser(QString qsUserCode)
{
    PresentationProperties* const user =
        qsUserCode.isEmpty() ? nullptr : mpDataStore->userList().find(qsUserCode, true);
    return user ? readUserDesktops(user->getNode()) : QStringList();
}

PresentationProperties* DesktopAdmin::findListedUser(const QString& qsUserCode)
{
    PresentationProperties* const user =
        qsUserCode.isEmpty() ? nullptr : mpDataStore->userList().find(qsUserCode, true);
    if (!user)
        mpEventLog->addError(kInterfaceCode, kSource, __LINE__, qsUserCode, QStringLiteral("no such user found"));
    return user;
}

QStringList DesktopAdmin::readUserDesktops(const QString& userNode)
{
    QJsonObject document = mpDataStore->userDocument(userNode);
    QString node = userNode;
    AutoGenIf_User user(&document, mpDataStore->engine(), mpEventLog, &node, nullptr, false, 0);
    user.boxIntoClassMemberFromDataObject();
    return user.getUserCondDesktop();
}

// The user's files are saved; a failed save is reported by the data store
// and leaves the list in memory.
void DesktopAdmin::writeUserDesktops(const QString& userCode, const QString& userNode, const QStringList& desktops)
{
    QJsonObject document = mpDataStore->userDocument(userNode);
    QString node = userNode;
    {
        AutoGenIf_User user(&document, mpDataStore->engine(), mpEventLog, &node, nullptr, false, 0);
        user.boxIntoClassMemberFromDataObject();
        user.setUserCondDesktop(desktops);
        user.boxOutOfClassMemberToDataObject();
    }
    mpDataStore->setUserDocument(userNode, document);
    mpDataStore->saveUserInternal(userCode);
}
