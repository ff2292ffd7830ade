// Loading of the settings document and the user folders, the replacement
// of whole roots, the schema checks of loaded data and the start-up
// recovery of the user root.

#include "Interfaces/DataInterface/DataStoreParser.h"

#include "DataKeeping/Access/EventLog.h"
#include "DataKeeping/Access/XConstraintRule.h"
#include "Interfaces/DataInterface/OZRISpecConstraints.h"
#include "Interfaces/DataInterface/PresentationProperties.h"
#include "SystemAccess/FSLib/TreeRemoval.h"
#include "panel/devices/BacklightHelper.h"
#include "panel/devices/SoundManager.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRegExp>

#include <algorithm>

namespace {

// Loads the settings document, the user folders and the desktop overlay, replaces whole roots,
// checks loaded data against the validator's schema and recovers the user root from the archive at
// start-up. Each subfolder of a data folder becomes one user object in mRootData, keyed by folder
// name, built from that folder's XML files and entered into mUserList. Findings go to mpEventLog,
// and printDifficulties prints and then clears them after each parse. A normal parseDataFolder
// sets mqsUserFolder, which desasterRecovery needs before it can do anything. An overlay parse
// swaps only the desktop users.
const QString kSource = QStringLiteral("Interfaces/DataInterface/DataStoreParser");
// The code attached to every finding that report() sends to the event log.
const int kStoreCode = 26;
// Attached only to the recovery failure in desasterRecovery.
const int kArchiveCode = 28;

// Regular files only (a FIFO or a device would block the reader); the
// newest first, ties by name.
QFileInfoList userFiles(const QString& path)
{
    QFileInfoList files;
    // The filter leaves out links; the isFile check then drops any listed entry that is not a
    // regular file.
    const QFileInfoList entries = QDir(path).entryInfoList(QDir::Files | QDir::NoSymLinks);
    for (const QFileInfo& entry : entries) {
        if (entry.isFile())
            files.append(entry);
    }
    // Two files with the same modification time keep a fixed order, "a.xml" before "b.xml";
    // otherwise the file changed later comes first.
    std::sort(files.begin(), files.end(), [](const QFileInfo& a, const QFileInfo& b) {
        const QDateTime timeA = a.lastModified();
        const QDateTime timeB = b.lastModified();
        if (timeA != timeB)
            return timeA > timeB;
        return a.fileName() < b.fileName();
    });
    return files;
}

// Real directories only, by name, compared code unit by code unit; none
// for an empty path, which is not the current folder.
QStringList userFolders(const QString& path)
{
    // QDir would treat an empty path as the working folder, so it is caught here before QDir sees
    // it.
    if (path.isEmpty())
        return QStringList();
    QStringList names = QDir(path).entryList(QDir::Dirs | QDir::NoSymLinks | QDir::NoDotAndDotDot);
    // The sort gives users a fixed load order; for example "Bob" comes before "alice" because
    // upper-case code units are smaller.
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

void DataStoreParser::report(bool error, int line, const QString& key, const QString& hint)
{
    // The flag chooses between an error and a warning; both carry the store code, this file's
    // source name, the caller's line, the key and the hint.
    if (error)
        mpEventLog->addError(kStoreCode, kSource, line, key, hint);
    else
        mpEventLog->addWarning(kStoreCode, kSource, line, key, hint);
}

void DataStoreParser::printDifficulties(const QString& what)
{
    // With nothing collected, nothing is printed and the log is left as it is.
    if (mpEventLog->entries().isEmpty())
        return;
    qDebug("Difficulties detected: %s", qUtf8Printable(what));
    mpEventLog->dump();
    // Clearing after the dump means each parse prints only its own findings.
    mpEventLog->clear();
}

void DataStoreParser::parseSettings(const QString& folder, const QString& fileName)
{
    // Both values are stored even when the folder or file turns out to be missing.
    mqsSettingsFolder = folder;
    mqsSettingsFileName = fileName;
    if (mbDebug)
        qDebug("Parsing XML '%s' @ '%s'", qUtf8Printable(fileName), qUtf8Printable(folder));
    const QDir directory(folder);
    // An empty folder is reported as missing, not read as the working folder.
    if (folder.isEmpty() || !directory.exists()) {
        report(true, __LINE__, folder, QStringLiteral("folder is missing"));
    } else if (!QFileInfo(directory.filePath(fileName)).isFile()) {
        report(true, __LINE__, fileName, QStringLiteral("file is missing"));
    } else {
        // The settings use a plain rule, while user files get OZRISpecConstraints in
        // parseUserFiles.
        XConstraintRule rule;
        importXmlFile(mRootSettings, directory.absolutePath(), fileName, rule, mqsMarkKey);
        // The signal is sent only after an import; on a missing folder or file, mRootSettings
        // stays as it was.
        emit xRootSettings();
    }
    printDifficulties(QStringLiteral("'%1' + '%2'").arg(folder, fileName));
}

// The overlay of a desktop's users (keepOthers true) replaces the users of
// the previous overlay and keeps the normal users.
void DataStoreParser::parseDataFolder(const QString& folder, bool keepOthers)
{
    if (mbDebug)
        qDebug("parseDataFolder('%s', %s)", qUtf8Printable(folder), keepOthers ? "true" : "false");
    // Removing the user-copy staging folder before the scan keeps it from being read as a user
    // folder.
    if (!folder.isEmpty())
        RemoveTree(folder + QLatin1Char('/') + mcqsUserCopyStaging);
    if (keepOthers) {
        removeOverlayUsers();
    } else {
        // Only a normal load sets the user root; an overlay keeps the one already set.
        mqsUserFolder = folder;
        mUserList.clear();
        if (mbDebug && !mRootData.isEmpty())
            qDebug("Cleaning up JSON user root object");
        mRootData = QJsonObject();
    }
    // An empty name filter reads every user folder, and the desktop flag follows keepOthers.
    parseUserFolders(mRootData, mUserList, folder, QString(), keepOthers);
    // The list is reordered once, after all users are in, and only then are both signals sent.
    mUserList.reorder();
    emit xUserNames();
    emit xRootData();
}

void DataStoreParser::removeOverlayUsers()
{
    // The selection is cleared first, since the selected user may be an overlay user that is
    // removed below.
    setSelectedUser(QString());
    // The loop runs over a copy of the order, because removals from mUserList may change mqslOrder
    // during the loop.
    const QStringList order = mUserList.mqslOrder;
    for (const QString& key : order) {
        const PresentationProperties* entry = mUserList.find(key, false);
        if (!entry) {
            report(true, __LINE__, key, QStringLiteral("missed to retrieve"));
            continue;
        }
        if (!entry->getFromDesktop())
            continue;
        mRootData.remove(entry->getNode());
        mUserList.remove(key, true, false);
    }
}

void DataStoreParser::parseUserFolders(QJsonObject& target, OZRISortedList& list, const QString& folder,
                                       const QString& onlyThisName, bool desktop)
{
    if (mbDebug)
        qDebug("Parsing @ '%s'", qUtf8Printable(folder));
    // Collects the paths of XML files whose import offered nothing to the rule.
    QStringList refused;
    for (const QString& name : userFolders(folder)) {
        if (!onlyThisName.isEmpty() && name != onlyThisName)
            continue;
        if (mbDebug)
            qDebug("+ DIR: '%s'", qUtf8Printable(name));
        // The data root is keyed by folder name: a desktop's user must not
        // take the place of a user that is there already.
        if (desktop && target.contains(name)) {
            report(true, __LINE__, name, QStringLiteral("folder name held by another user"));
            continue;
        }
        // Each user object starts out holding its own folder name under mqsContextFolder.
        QJsonObject user{{mqsContextFolder, name}};
        parseUserFiles(user, folder, name, desktop, refused);
        // The object stays in the target even when adding it to the list fails.
        target[name] = user;
        if (!addUserToList(list, user, name))
            report(true, __LINE__, name, QStringLiteral("missed to add"));
    }
    // Refused files are reported after the print-and-clear, so those findings stay in the log for
    // the next print.
    printDifficulties(QStringLiteral("'%1'").arg(folder));
    for (const QString& path : refused)
        report(true, __LINE__, path, QStringLiteral("file not read"));
}

void DataStoreParser::parseUserFiles(QJsonObject& userObject, const QString& folder, const QString& subFolder,
                                     bool desktop, QStringList& refused)
{
    // One rule serves all files of a user, and finish() runs once after the last file.
    OZRISpecConstraints rule;
    const QRegExp extension(QStringLiteral("\\.xml$"), Qt::CaseInsensitive);
    const QString path = QDir(folder + QLatin1Char('/') + subFolder).absolutePath();
    for (const QFileInfo& file : userFiles(path)) {
        const QString name = file.fileName();
        // The match ignores case, so "A.XML" is read while "a.xml.bak" is skipped.
        if (extension.indexIn(name) < 0) {
            if (mbDebug)
                qDebug("\t.SKIPPED UNEXPECTED EXTENSION: '%s'", qUtf8Printable(name));
            continue;
        }
        const int offered = rule.offered();
        // Desktop files are imported under the desktop context key, other files under the mark
        // key.
        importXmlFile(userObject, path, name, rule, desktop ? mqsContextDesktop : mqsMarkKey);
        // If the import leaves the rule's offered count unchanged, the file gave nothing and is
        // listed as refused.
        if (rule.offered() == offered)
            refused.append(file.absoluteFilePath());
    }
    // This flag lets addUserToList mark the user as an overlay desktop user.
    if (desktop)
        userObject[mqsContextDesktop] = true;
    rule.finish(userObject);
}

// The temporary object reads the user object itself: without a key prefix
// its keys, which begin with "User", resolve inside it.
bool DataStoreParser::addUserToList(OZRISortedList& list, const QJsonObject& userObject, const QString& node)
{
    // A mutable copy is made because the generated interface takes the object and the node by
    // pointer.
    QJsonObject data = userObject;
    QString nodeRef = node;
    AutoGenIf_User user(&data, this, mpEventLog, &nodeRef, nullptr, false, 0);
    user.boxIntoClassMemberFromDataObject();
    if (userObject.contains(mqsContextDesktop))
        user.setIsOverlayDesktopUser(true);
    // A user is listed only when it has both a context path and an identification code; otherwise
    // it is reported and left out.
    if (!user.getUser_Extended_ContextPath().isEmpty() && !user.getUserIdentificationCode().isEmpty()) {
        // Both codes are looked up by node, which is the user's folder name.
        const bool readOnly = mValidator.mqsetReadOnlyCodes.contains(node);
        const bool hideEnable = !mValidator.mqsetUnhideableCodes.contains(node);
        return list.add(user, readOnly, hideEnable);
    }
    report(true, __LINE__, node, QStringLiteral("failed to retrieve"));
    return false;
}

QVariantMap DataStoreParser::getRootSettings() const
{
    return mRootSettings.toVariantMap();
}

QVariantMap DataStoreParser::getRootData() const
{
    return mRootData.toVariantMap();
}

void DataStoreParser::setRootSettings(QVariantMap qData)
{
    // The old values are captured before the replacement, so the device calls below run only when
    // a value has changed.
    const int brightness = mSettings.getSettingsCurrentDisplayBrightness();
    const int soundLevel = mSettings.getSettingsCurrentSoundLevel();
    mRootSettings = QJsonObject::fromVariantMap(qData);
    mSettings.boxIntoClassMemberFromDataObject();
    if (mSettings.getSettingsCurrentDisplayBrightness() != brightness)
        BacklightHelper::setBrightness(mSettings.getSettingsCurrentDisplayBrightness());
    // Without a sound manager, a changed level is not applied, but the signal is still sent.
    SoundManager* const sound = SoundManager::instance();
    if (sound && mSettings.getSettingsCurrentSoundLevel() != soundLevel)
        sound->setVolume(mSettings.getSettingsCurrentSoundLevel());
    emit xRootSettings();
}

void DataStoreParser::setRootData(QVariantMap qData)
{
    mRootData = QJsonObject::fromVariantMap(qData);
    emit xRootData();
}

bool DataStoreParser::userCheck(const QJsonObject& object)
{
    return validateKey(object, mValidator.root(), mqsWellKnownUserNode);
}

bool DataStoreParser::nodeCheck(const QJsonObject& object, const QString& nodeName, const QString& collectionName,
                                bool reportMissing)
{
    // A single node is checked before the collection; a collection that is empty or not an array
    // counts as valid without a check.
    if (object.contains(nodeName))
        return validateKey(object, mValidator.root(), nodeName);
    if (object.contains(collectionName)) {
        const QJsonValue collection = object.value(collectionName);
        if (collection.isArray() && !collection.toArray().isEmpty())
            return validateKey(object, mValidator.root(), collectionName);
        return true;
    }
    if (!reportMissing)
        return true;
    report(true, __LINE__, nodeName, QStringLiteral("file is empty or corrupted!"));
    return false;
}

bool DataStoreParser::validateSettings()
{
    return validateKey(mRootSettings, mValidator.root(), mqsWellKnownSettingsNode);
}

bool DataStoreParser::validateData()
{
    return validateUserTree(mRootData);
}

// All three checks of a user run, so that every finding is reported.
bool DataStoreParser::validateUserTree(const QJsonObject& users)
{
    bool result = true;
    for (auto user = users.begin(); user != users.end(); ++user) {
        // A non-object entry only gets a warning and does not change the result.
        if (!user.value().isObject()) {
            report(false, __LINE__, user.key(), QStringLiteral("unexpected key in validation"));
            continue;
        }
        const QJsonObject object = user.value().toObject();
        const bool userValid = userCheck(object);
        const bool materialsValid = nodeCheck(object, mqsWellKnownMaterialNode, mqsMaterialCollection, false);
        const bool templatesValid = nodeCheck(object, mqsWellKnownMaterialTemplateNode, mqsTemplateCollection, false);
        result = result && userValid && materialsValid && templatesValid;
    }
    return result;
}

bool DataStoreParser::validateDesktop(QJsonObject& ojDesktop)
{
    return validateKey(ojDesktop, mValidator.root(), mqsWellKnownDesktopNode);
}

// Without a user root there is nothing to look into.
bool DataStoreParser::desasterRecovery()
{
    if (mqsUserFolder.isEmpty() || !mArchive.hasRecoveryFile())
        return false;
    // If restoring fails, the recovery file is kept, so a later call tries again.
    mArchive.purgeDataSubfolders();
    if (mArchive.restoreUserFolder(mqsUserFolder)) {
        mArchive.removeRecoveryFile();
        return true;
    }
    mpEventLog->addError(kArchiveCode, kSource, __LINE__, QStringLiteral("desasterRecovery"),
                         QStringLiteral("desaster recovery failed"));
    return false;
}
