// Restores into the user root: one user folder of another folder, all
// users of another folder (a restored backup), or the factory users shipped
// with the schemas. Whatever replaces user folders first writes the
// recovery snapshot of the user root; a failure puts it back (the user
// folders purged first, so that nothing of the failed restore stays), and
// a panel that dies half-way gets it back at the next start. Every restored
// user is written completely below the user root, with its context paths
// pointing there, so that the next start finds it where this one does.

#include "Interfaces/DataInterface/DataStoreParser.h"

#include "Interfaces/DataInterface/PresentationProperties.h"
#include "SystemAccess/FSLib/TreeRemoval.h"

#include <QDir>
#include <QFileInfo>
#include <QtDebug>

namespace {

constexpr int kUserImportCode = 27;
constexpr int kFileCode = 28;

bool isReservedFolder(const QString& node)
{
    return node.compare(OZRIValidator::mqsFolderOZRI, Qt::CaseInsensitive) == 0;
}

} // namespace

// --- The factory users -------------------------------------------------------------

bool DataStoreParser::restoreBaseSettings()
{
    const QString key = QStringLiteral("restoreBaseSettings");
    if (!mArchive.createRecoveryFile()) {
        reportImport(true, kFileCode, __LINE__, key, QStringLiteral("restore base settings failed"));
        return false;
    }
    mArchive.purgeDataSubfolders();
    if (mArchive.restoreUserFolder(mqsXsdFolder)) {
        mArchive.removeRecoveryFile();
        parseDataFolder(mqsUserFolder, false);
        return true;
    }
    // The data in memory was never changed.
    if (rollBackUserRoot())
        return false;
    reportImport(true, kFileCode, __LINE__, key, QStringLiteral("restore previous failed"));
    reportImport(true, kFileCode, __LINE__, key, QStringLiteral("restore base settings failed"));
    return false;
}

// Puts the snapshot back into the purged user root and deletes it; false,
// with the snapshot kept for the start-up recovery, when it cannot be
// extracted.
bool DataStoreParser::rollBackUserRoot()
{
    mArchive.purgeDataSubfolders();
    if (!mArchive.restoreUserFolder(mqsUserFolder))
        return false;
    mArchive.removeRecoveryFile();
    return true;
}

// --- All users of a folder ---------------------------------------------------------

bool DataStoreParser::restoreData(QString qsRootFolder)
{
    if (mbDebug)
        qDebug("Import data from from %s", qUtf8Printable(qsRootFolder));
    QJsonObject restored;
    OZRISortedList restoredList(QStringLiteral("ul_temp"), mpEventLog, this);
    parseUserFolders(restored, restoredList, qsRootFolder, QString(), false);
    restoredList.reorder();
    const bool accepted = !restoredList.mqslOrder.isEmpty() && validateUserTree(restored);
    if (accepted && mArchive.createRecoveryFile()) {
        mArchive.purgeDataSubfolders();
        if (takeRestoredUsers(restored, restoredList, qsRootFolder)) {
            setSelectedUser(QString());
            mUserList.clear();
            mRootData = restored;
            if (listRestoredUsers(restoredList, qsRootFolder)) {
                mUserList.reorder();
                emit xUserNames();
                emit xRootData();
                mArchive.removeRecoveryFile();
                return true;
            }
        }
        rollBackUserRoot();
    }
    reportImport(true, kFileCode, __LINE__, qsRootFolder, QStringLiteral("import failed"));
    return false;
}

// Writes every user of list into the user root; the reserved user is the
// store's own, not the one of the folder.
bool DataStoreParser::takeRestoredUsers(QJsonObject& data, OZRISortedList& list, const QString& qsRootFolder)
{
    const QStringList codes = list.mqslOrder;
    for (const QString& code : codes) {
        const PresentationProperties* entry = list.find(code, true);
        bool written = entry != nullptr;
        if (written && isReservedFolder(entry->getNode())) {
            written = false;
            for (auto it = mRootData.constBegin(); it != mRootData.constEnd(); ++it) {
                if (isReservedFolder(it.key())) {
                    data[entry->getNode()] = it.value();
                    written = true;
                }
            }
        }
        if (!written || !writeRestoredUser(data, list, code)) {
            reportImport(true, kFileCode, __LINE__, qsRootFolder, QStringLiteral("import failed at ") + code);
            return false;
        }
    }
    return true;
}

// Lists the users of the new data root; false after any failure.
bool DataStoreParser::listRestoredUsers(OZRISortedList& list, const QString& qsRootFolder)
{
    bool all = true;
    const QStringList codes = list.mqslOrder;
    for (const QString& code : codes) {
        const PresentationProperties* entry = list.find(code, true);
        if (!entry || !mRootData.contains(entry->getNode())) {
            reportImport(true, kFileCode, __LINE__, qsRootFolder, QStringLiteral("import failed at ") + code);
            all = false;
        } else if (!addUserToList(mUserList, mRootData.value(entry->getNode()).toObject(), entry->getNode())) {
            reportImport(true, kFileCode, __LINE__, qsRootFolder,
                         QStringLiteral("FATAL ERROR: import failed at ") + code + QStringLiteral(" (REBOOT?)"));
            return false;
        }
    }
    return all;
}

// The user of code in list: its context paths moved below the user root,
// then its user, material and template files written there.
bool DataStoreParser::writeRestoredUser(QJsonObject& data, OZRISortedList& list, const QString& code)
{
    const PresentationProperties* entry = list.find(code, true);
    if (!entry || !data.contains(entry->getNode()))
        return false;
    QJsonObject user = data.value(entry->getNode()).toObject();
    relocateUser(user, mqsUserFolder + QLatin1Char('/') + entry->getNode());
    data[entry->getNode()] = user;
    return exportUserInternal(mqsUserFolder, code, data, list, false, false, QString());
}

void DataStoreParser::relocateUser(QJsonObject& user, const QString& folder)
{
    QJsonObject userNode = user.value(mqsWellKnownUserNode).toObject();
    userNode[mqsContextPath] =
        folder + QLatin1Char('/') + QFileInfo(userNode.value(mqsContextPath).toString()).fileName();
    user[mqsWellKnownUserNode] = userNode;
    for (const QString& collection : {mqsMaterialCollection, mqsTemplateCollection}) {
        QJsonArray elements = user.value(collection).toArray();
        for (int index = 0; index < elements.size(); ++index) {
            QJsonObject element = elements.at(index).toObject();
            element[mqsContextPath] = folder + QLatin1Char('/') + element.value(mqsContextFile).toString();
            elements[index] = element;
        }
        if (user.contains(collection))
            user[collection] = elements;
    }
}

// --- One user of a folder ----------------------------------------------------------

bool DataStoreParser::restoreUser(QString qsRootFolder, QString qsUserNode)
{
    if (mbDebug)
        qDebug("Import user %s from %s", qUtf8Printable(qsUserNode), qUtf8Printable(qsRootFolder));
    if (qsUserNode.isEmpty()) {
        reportImport(false, kUserImportCode, __LINE__, qsRootFolder, QStringLiteral("import failed - empty user node"));
        return false;
    }
    if (isReservedFolder(qsUserNode)) {
        reportImport(false, kUserImportCode, __LINE__, qsUserNode, QStringLiteral("import (for user) not allowed"));
        return false;
    }
    if (!acceptPathName(qsRootFolder, qsUserNode) || !enterRestoredUser(qsRootFolder, qsUserNode)) {
        reportImport(true, kUserImportCode, __LINE__, qsRootFolder, QStringLiteral("import failed ") + qsUserNode);
        return false;
    }
    return true;
}

// A listed code replaces its user, protected by the snapshot; an unlisted
// one adds the user. Either way the user joins the data root and "ul".
bool DataStoreParser::enterRestoredUser(const QString& qsRootFolder, const QString& qsUserNode)
{
    QJsonObject restored;
    OZRISortedList restoredList(QStringLiteral("ul_temp"), mpEventLog, this);
    parseUserFolders(restored, restoredList, qsRootFolder, qsUserNode, false);
    restoredList.reorder();
    if (restoredList.mqslOrder.size() != 1 || !validateUserTree(restored) || !restored.contains(qsUserNode))
        return false;
    const QString code = restoredList.mqslOrder.first();
    const bool replace = mUserList.find(code, true) != nullptr;
    if (replace && (!mArchive.createRecoveryFile() || !removeUser(code))) {
        if (mArchive.hasRecoveryFile())
            rollBackUserRoot();
        return false;
    }
    const QString folder = mqsUserFolder + QLatin1Char('/') + qsUserNode;
    const bool hadFolder = QFileInfo::exists(folder);
    bool entered = false;
    if (mUserList.findNode(qsUserNode)) {
        report(true, __LINE__, code, QStringLiteral("duplicate folder ") + qsUserNode);
    } else if (writeRestoredUser(restored, restoredList, code)) {
        mRootData[qsUserNode] = restored.value(qsUserNode);
        entered = addUserToList(mUserList, mRootData.value(qsUserNode).toObject(), qsUserNode);
        if (!entered)
            mRootData.remove(qsUserNode);
    }
    if (!entered && !mUserList.findNode(qsUserNode))
        report(true, __LINE__, qsUserNode, QStringLiteral("missed to add ") + code);
    if (entered) {
        mUserList.reorder();
        emit xUserNames();
        if (replace)
            mArchive.removeRecoveryFile();
        return true;
    }
    if (replace)
        rollBackUserRoot();
    else if (!hadFolder)
        RemoveTree(folder);
    return false;
}
