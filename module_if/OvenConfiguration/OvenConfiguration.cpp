/*
 * Keeps the oven's six configuration groups and their files behind one process-wide instance
 * guarded by a recursive mutex. The constructor fills every group with defaults. initFiles sets
 * the file paths that the factory, run-time, extended run-time, user and revision retrieve and
 * save methods use, and rewrites missing or unwritable files from those defaults. Each retrieve
 * reads a file into a tree, takes over only the group's root element and lets the group copy it
 * into its slots. Each save lets the group serialise its slots into its tree and writes the tree
 * atomically. The control-unit file is chosen by the factory group's oven type.
 */
#include "module_if/OvenConfiguration/OvenConfiguration.h"

#include "DevelopmentLog/ConsolePrintOut.h"
#include "SystemAccess/FSLib/AtomicFileHelpers.h"
#include "module_if/OvenConfiguration/SimpleJSON.h"
#include "module_if/OvenConfiguration/SimpleXTags.h"
#include "module_if/OvenType.h"
#include "platform/SystemPaths.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QtDebug>

#include <cstdio>
#include <cstdlib>

namespace {

// Room for the text of one configuration file, so that it is built with one
// allocation.
constexpr int kTextReserve = 65536;

} // namespace

const QString OvenConfiguration::mqsFactoryConfig = QStringLiteral("factory");
const QString OvenConfiguration::mqsRunTimeOperation = QStringLiteral("rto");
const QString OvenConfiguration::mqsExtRunTimeOperation = QStringLiteral("extRto");
const QString OvenConfiguration::mqsUserConfig = QStringLiteral("user");
const QString OvenConfiguration::mqsCUConfig =
    QLatin1String(OZR_BRX2::OvenType::controlUnitBaseName(OZR_BRX2::OvenType::ControlUnitFile::Standard));
const QString OvenConfiguration::mqsCUConfigPlorinax =
    QLatin1String(OZR_BRX2::OvenType::controlUnitBaseName(OZR_BRX2::OvenType::ControlUnitFile::Plorinax));
const QString OvenConfiguration::mqsCUConfigBrenvex =
    QLatin1String(OZR_BRX2::OvenType::controlUnitBaseName(OZR_BRX2::OvenType::ControlUnitFile::Brenvex));
const QString OvenConfiguration::mqsCUConfigTopazGlow =
    QLatin1String(OZR_BRX2::OvenType::controlUnitBaseName(OZR_BRX2::OvenType::ControlUnitFile::TopazGlow));
const QString OvenConfiguration::mqsRevConfig = QStringLiteral("revision");

// Set once by getSingleton and never released.
OvenConfiguration* OvenConfiguration::mopSingleton = nullptr;

OvenConfiguration::OvenConfiguration()
    : mPathSeparator(QLatin1Char('/'))
    , mFactory(this)
    , mOp(this)
    , mExtOp(this)
    , mUser(this)
    , mCU(this)
    , mRev(this)
{
    // Each group holds its defaults before any file is read, so initFiles can write missing files
    // from them.
    mFactory.writeDefaults();
    mOp.writeDefaults();
    mExtOp.writeDefaults();
    mUser.writeDefaults();
    mCU.writeDefaults();
    mRev.writeDefaults();
}

OvenConfiguration* OvenConfiguration::getSingleton()
{
    // call_once creates the instance exactly once, even when several threads ask first.
    static std::once_flag created;
    std::call_once(created, [] { mopSingleton = create(); });
    return mopSingleton;
}

OvenConfiguration* OvenConfiguration::create()
{
    try {
        return new OvenConfiguration();
    } catch (...) {
        ConsolePrintOut::printWarning("FATAL: OvenConfiguration() constructor has failed!\n");
        // A failed construction ends the process, so getSingleton never returns null.
        std::exit(1);
    }
}

void OvenConfiguration::initFiles()
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    // The folders are read from mSettings at this point; changing them later does not move these
    // paths.
    mFactoryFilePath = filePath(mSettings.mSystemFolder, mqsFactoryConfig);
    mRunTimeFilePath = filePath(mSettings.mRunTimeFolder, mqsRunTimeOperation);
    mExtRunTimeFilePath = filePath(mSettings.mRunTimeFolder, mqsExtRunTimeOperation);
    mUserFilePath = filePath(mSettings.mSystemFolder, mqsUserConfig);
    mRevFilePath = filePath(mSettings.mFirmwareFolder, mqsRevConfig);

    // Nothing runs that could be saving these files yet: what a killed save
    // left beside an intact file goes.
    for (const QString* path : {&mFactoryFilePath, &mRunTimeFilePath, &mUserFilePath})
        RepairAtomicLeftover(*path);

    // Only a file that is missing, is not a regular file, or is not writable is rewritten, from
    // the slots its group holds now; the revision and control-unit files are not checked.
    restoreIfUnwritable(mFactoryFilePath, "WARNING: Restoring standard factory configuration file '%s'\n",
                        &OvenConfiguration::saveFactoryConfig);
    restoreIfUnwritable(mRunTimeFilePath, "WARNING: Restoring standard operational configuration file '%s'\n",
                        &OvenConfiguration::saveRunTimeOperation);
    restoreIfUnwritable(mExtRunTimeFilePath,
                        "WARNING: Restoring standard extended operational configuration file '%s'\n",
                        &OvenConfiguration::saveExtRunTimeOperation);
    restoreIfUnwritable(mUserFilePath, "WARNING: Restoring standard user configuration file '%s'\n",
                        &OvenConfiguration::saveUserConfig);
}

// save is one of the save methods, called on this instance through the member pointer.
void OvenConfiguration::restoreIfUnwritable(const QString& path, const char* message, bool (OvenConfiguration::*save)())
{
    if (isWritableFile(path))
        return;
    ConsolePrintOut::printInfo(message, qUtf8Printable(path));
    (this->*save)();
}

QString OvenConfiguration::filePath(const std::string& folder, const QString& baseName) const
{
    // Folder, separator, base name and the XML extension, then mapped: folder "/cfg" and base
    // "user" give "/cfg/user" plus the extension before SystemPaths::map.
    return platform::SystemPaths::map(QString::fromLocal8Bit(folder.c_str()) + mPathSeparator + baseName +
                                      SimpleXTags::mqsWellKnownXmlExtension);
}

bool OvenConfiguration::retrieveFactoryConfig()
{
    return retrieveGroup(mFactoryFilePath, mFactory, AutoGenIf_Factory::mqsKeyFactory);
}

bool OvenConfiguration::retrieveRunTimeOperation()
{
    return retrieveGroup(mRunTimeFilePath, mOp, AutoGenIf_Op::mqsKeyOp);
}

bool OvenConfiguration::retrieveExtRunTimeOperation()
{
    return retrieveGroup(mExtRunTimeFilePath, mExtOp, AutoGenIf_ExtOp::mqsKeyExtOp);
}

bool OvenConfiguration::retrieveUserConfig()
{
    return retrieveGroup(mUserFilePath, mUser, AutoGenIf_User::mqsKeyUser);
}

bool OvenConfiguration::retrieveCUConfig()
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    // The oven type comes from the factory slots, so retrieveFactoryConfig has to run first to
    // pick the right file; before it, the default type decides.
    const int ovenType = mFactory.mIdentType.value;
    std::printf("ovenType %i \n", ovenType);
    // The path is stored, so saveCUConfig writes to the file that the last retrieveCUConfig chose.
    mCUFilePath = filePath(mSettings.mAppReadOnlyFolder, controlUnitBaseName(ovenType));
    std::printf("regulator file: %s \n", qUtf8Printable(mCUFilePath));
    return retrieveGroup(mCUFilePath, mCU, AutoGenIf_CU::mqsKeyCU);
}

const QString& OvenConfiguration::controlUnitBaseName(int ovenType)
{
    switch (OZR_BRX2::OvenType::controlUnitFile(ovenType)) {
    case OZR_BRX2::OvenType::ControlUnitFile::TopazGlow:
        return mqsCUConfigTopazGlow;
    case OZR_BRX2::OvenType::ControlUnitFile::Brenvex:
        return mqsCUConfigBrenvex;
    case OZR_BRX2::OvenType::ControlUnitFile::Plorinax:
        return mqsCUConfigPlorinax;
    case OZR_BRX2::OvenType::ControlUnitFile::Standard:
        break;
    }
    // Standard, and any value no case names, use the standard name.
    return mqsCUConfig;
}

bool OvenConfiguration::retrieveRevConfig()
{
    return retrieveGroup(mRevFilePath, mRev, AutoGenIf_Rev::mqsKeyRev);
}

bool OvenConfiguration::retrieveAll()
{
    bool all = retrieveFactoryConfig();
    // Each retrieve stands before &&, so one failed group does not skip the later ones; the result
    // is true only when all six succeed.
    all = retrieveRunTimeOperation() && all;
    all = retrieveExtRunTimeOperation() && all;
    all = retrieveUserConfig() && all;
    all = retrieveCUConfig() && all;
    all = retrieveRevConfig() && all;
    return all;
}

bool OvenConfiguration::saveFactoryConfig()
{
    return saveGroup(mFactoryFilePath, mFactory);
}

bool OvenConfiguration::saveRunTimeOperation()
{
    return saveGroup(mRunTimeFilePath, mOp);
}

bool OvenConfiguration::saveExtRunTimeOperation()
{
    return saveGroup(mExtRunTimeFilePath, mExtOp);
}

bool OvenConfiguration::saveUserConfig()
{
    return saveGroup(mUserFilePath, mUser);
}

bool OvenConfiguration::saveCUConfig()
{
    return saveGroup(mCUFilePath, mCU);
}

bool OvenConfiguration::saveRevConfig()
{
    return saveGroup(mRevFilePath, mRev);
}

bool OvenConfiguration::saveAll()
{
    // Only the factory, run-time and user groups are saved here; the others need their own save
    // calls.
    bool all = saveFactoryConfig();
    all = saveRunTimeOperation() && all;
    all = saveUserConfig() && all;
    return all;
}

std::unique_lock<std::recursive_mutex> OvenConfiguration::lockChanges()
{
    // Lets a caller hold the lock across several calls; the mutex is recursive, so the methods can
    // still lock it inside.
    return std::unique_lock<std::recursive_mutex>(mMutex);
}

// Only the group's own root element is taken from the file, so that a file
// of another group neither passes for this one nor is written back into it.
template <typename Group>
bool OvenConfiguration::retrieveGroup(const QString& path, Group& group, const QString& rootName)
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    QJsonObject file;
    // On a failed read or a missing root, the group keeps its tree and slots unchanged.
    if (!retrieveXML(path, file))
        return false;
    if (!file.contains(rootName)) {
        ConsolePrintOut::printWarning("ERROR: '%s' holds no '%s' configuration!\n", qUtf8Printable(path),
                                      qUtf8Printable(rootName));
        return false;
    }
    // insert replaces an existing root member; other members of the group's tree stay as they
    // were.
    group.mTree.insert(rootName, file.value(rootName));
    group.retrieve();
    return true;
}

template <typename Group> bool OvenConfiguration::saveGroup(const QString& path, Group& group)
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    // serialise brings the slot values into the tree before the whole tree is written.
    group.serialise();
    return saveXML(path, group.mTree);
}

bool OvenConfiguration::retrieveXML(const QString& path, QJsonObject& tree) const
{
    try {
        if (mXContext.retrieveXmlFile(path, tree))
            return true;
    } catch (...) {
        ConsolePrintOut::printWarning("FATAL: retrieveXML('%s') has trown an exception!\n", qUtf8Printable(path));
    }
    // Reached both when the read failed and after an exception, so every failure prints this line.
    ConsolePrintOut::printWarning("FATAL: retrieveXML('%s') has failed!\n", qUtf8Printable(path));
    return false;
}

// A tree that cannot be serialised is not saved: the previous file stays.
bool OvenConfiguration::saveXML(const QString& path, const QJsonObject& tree) const
{
    QString text;
    text.reserve(kTextReserve);
    // The first member's key names the root element, and an empty tree is never written.
    bool saved = !tree.isEmpty() && mXContext.iterateSerialise(text, tree, tree.constBegin().key());
    if (saved) {
        const QByteArray utf8 = text.toUtf8();
        // SaveFileAtomicHelper reports success with 0.
        saved = SaveFileAtomicHelper(path, utf8.constData(), 0, false) == 0;
    }
    if (!saved)
        ConsolePrintOut::printWarning("ERROR: saveXML('%s') has failed!\n", qUtf8Printable(path));
    return saved;
}

// A save interrupted between its rename's two names is repaired first, so
// the file read is the one the last completed save left.
bool OvenConfiguration::retrieveJSON(const QString& path, QJsonObject& tree)
{
    try {
        if (readJsonFile(path, tree))
            return true;
    } catch (...) {
        ConsolePrintOut::printWarning("FATAL: retrieveJSON('%s') has trown an exception!\n", qUtf8Printable(path));
    }
    ConsolePrintOut::printWarning("ERROR: retrieveJSON('%s') has failed!\n", qUtf8Printable(path));
    return false;
}

bool OvenConfiguration::readJsonFile(const QString& path, QJsonObject& tree)
{
    ResolveAtomicConflictHelper(path);
    QByteArray content;
    if (RetrieveFileAtomicHelper(content, path, false) != 0)
        return false;
    QJsonParseError error;
    // Built from the C string, so the text ends at the first zero byte. A parse error returns
    // false and leaves tree unchanged.
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray(content.constData()), &error);
    if (error.error != QJsonParseError::NoError)
        return false;
    // A document whose top level is an array gives an empty object here.
    tree = document.object();
    return true;
}

bool OvenConfiguration::saveJSON(const QString& path, const QJsonObject& tree)
{
    // The same text that dumpJSON prints.
    const QByteArray utf8 = jsonText(tree);
    if (SaveFileAtomicHelper(path, utf8.constData(), 0, false) == 0)
        return true;
    ConsolePrintOut::printWarning("ERROR: saveJSON('%s') has failed!\n", qUtf8Printable(path));
    return false;
}

void OvenConfiguration::dumpJSON(const QJsonObject& tree)
{
    qDebug("%s", jsonText(tree).constData());
}

QByteArray OvenConfiguration::jsonText(const QJsonObject& tree)
{
    QString text;
    text.reserve(kTextReserve);
    SimpleJSON::writeJsonText(text, tree, false);
    return text.toUtf8();
}

// Missing files, directories and read-only files count as not writable, which makes initFiles
// restore them.
bool OvenConfiguration::isWritableFile(const QString& path)
{
    const QFileInfo file(path);
    return file.exists() && file.isFile() && file.isWritable();
}
