// The intake of the previous product generation's export files: the old
// file's ISO 8859-1 text copied as UTF-8 into the staging folder, converted
// into a JSON tree and imported by its kind as a new user, a material of
// the selected user or a program of the selected material, which is then
// saved. Every intake builds its own conversion, which reads the
// translation catalogues anew. Only a regular file within the per-file
// limit is taken in, and an intake that fails leaves no copy behind.

#include "Interfaces/DataInterface/DataStoreParser.h"

#include "DataKeeping/Access/EventLog.h"
#include "Interfaces/DataInterface/BackwardsCompatibilityImport.h"
#include "Interfaces/DataInterface/ImportLimits.h"
#include "Interfaces/DataInterface/PresentationProperties.h"
#include "SystemAccess/FSLib/AtomicFileHelpers.h"
#include "SystemAccess/FSLib/RegularFileRead.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegExp>
#include <QTextStream>

#include <vector>

namespace {

constexpr int kFileCode = 28;

using Patterns = std::vector<QRegExp>;

Patterns compiled(std::initializer_list<const char*> patterns)
{
    Patterns result;
    for (const char* pattern : patterns)
        result.emplace_back(QString::fromLatin1(pattern), Qt::CaseSensitive, QRegExp::Wildcard);
    return result;
}

bool matchesAny(const Patterns& patterns, const QString& name)
{
    for (const QRegExp& pattern : patterns) {
        if (pattern.exactMatch(name))
            return true;
    }
    return false;
}

// The re-encoded copy of one intake: unless the intake keeps it, it goes
// again, and so does the staging folder when the intake made it.
class StagedCopy
{
public:
    StagedCopy()
        : mbHadStaging(QFileInfo::exists(DataStoreArchive::stagingRoot()))
    {}
    StagedCopy(const StagedCopy&) = delete;
    StagedCopy& operator=(const StagedCopy&) = delete;
    ~StagedCopy()
    {
        if (mbKept || mqsPath.isEmpty())
            return;
        QFile::remove(mqsPath);
        if (!mbHadStaging)
            QDir().rmdir(DataStoreArchive::stagingRoot());
    }

    void setPath(const QString& path) { mqsPath = path; }
    bool keepOn(bool success)
    {
        mbKept = success;
        return success;
    }

private:
    const bool mbHadStaging;
    QString mqsPath;
    bool mbKept = false;
};

} // namespace

bool DataStoreParser::isOldFile(QString qsOldXmlFile)
{
    static const Patterns patterns = compiled({"*.kxu", "*.kxm", "*.kxp", "*.kxp2", "*.kxpp", "*.kxps", "*.kxpz"});
    return matchesAny(patterns, qsOldXmlFile);
}

bool DataStoreParser::importOld(QString qsOldXmlFile)
{
    return importOldInternal(qsOldXmlFile, mqsUserFolder);
}

bool DataStoreParser::importOldInternal(const QString& oldFile, const QString& userRoot)
{
    static const Patterns user = compiled({"*.kxu"});
    static const Patterns material = compiled({"*.kxm"});
    static const Patterns programs = compiled({"*.kxp", "*.kxp2", "*.kxpp", "*.kxps", "*.kxpz"});
    // The file is read whole before any parse.
    if (!acceptableImportFile(oldFile, kFileCode))
        return false;
    StagedCopy staged;
    const QString copy = reencodeOldFile(oldFile);
    staged.setPath(copy);
    if (matchesAny(user, copy)) {
        BackwardsCompatibilityImport conversion(this, this, mpEventLog);
        return staged.keepOn(conversion.importUser(userRoot, conversion.convert(copy)));
    }
    const PresentationProperties* userEntry = mUserList.find(mUserList.mqsSelectedKey, true);
    if (mUserList.mqsSelectedKey.isEmpty() || !userEntry) {
        report(false, __LINE__, copy, QStringLiteral("no selected user"));
        return false;
    }
    const QString node = userEntry->getNode();
    if (matchesAny(material, copy)) {
        BackwardsCompatibilityImport conversion(this, this, mpEventLog);
        QJsonObject userDoc = mRootData.value(node).toObject();
        if (!conversion.importMaterial(mMaterialList, userDoc, userRoot, node, conversion.convert(copy), -1))
            return false;
        return staged.keepOn(saveOldImport(userDoc, *userEntry));
    }
    const PresentationProperties* materialEntry = mMaterialList.find(mMaterialList.mqsSelectedKey, true);
    if (mMaterialList.mqsSelectedKey.isEmpty() || !materialEntry) {
        report(false, __LINE__, copy, QStringLiteral("no selected material"));
        return false;
    }
    if (matchesAny(programs, copy)) {
        BackwardsCompatibilityImport conversion(this, this, mpEventLog);
        QJsonObject userDoc = mRootData.value(node).toObject();
        if (!conversion.importProgram(mProgramList, userDoc, node, materialEntry->getLevelAIndex(),
                                      conversion.convert(copy), -1))
            return false;
        return staged.keepOn(saveOldImport(userDoc, *userEntry));
    }
    report(false, __LINE__, copy, QStringLiteral("invalid file name"));
    return false;
}

// The changed user goes into the data root; its user file is saved at its
// recorded path, then the whole user into the user root, or into the
// selected desktop's folder for a user shown from a desktop.
bool DataStoreParser::saveOldImport(const QJsonObject& userDoc, const PresentationProperties& userEntry)
{
    const QString code = userEntry.getCode();
    mRootData[userEntry.getNode()] = userDoc;
    saveUser(code);
    QString folder = materialSaveRoot(&userEntry, code);
    if (folder.isEmpty())
        folder = mqsUserFolder;
    return exportUserInternal(folder, code, mRootData, mUserList, false, false, QString());
}

QString DataStoreParser::reencodeOldFile(const QString& oldFile)
{
    const QString staging = DataStoreArchive::stagingRoot();
    QDir().mkpath(staging);
    const QString path = staging + QLatin1Char('/') + QStringLiteral("tempUser.") + QFileInfo(oldFile).completeSuffix();
    // A new file of its own: whatever stood at the name (an earlier copy,
    // a link, a pipe) is replaced as an entry, never written through.
    QFile target(path);
    if (!OpenFreshFile(target, QIODevice::Text))
        return path;
    QTextStream out(&target);
    out.setCodec("UTF-8");
    // Only a regular file within the limit is read; anything else gives a
    // copy without lines.
    QByteArray content;
    if (RegularFileRead::read(oldFile, ImportLimits::mciFileBytes, content) == RegularFileRead::Read) {
        QTextStream in(&content, QIODevice::ReadOnly | QIODevice::Text);
        in.setCodec("ISO 8859-1");
        QString line;
        while (in.readLineInto(&line))
            out << line << '\n';
    }
    return path;
}
