// Staging and parsing of the exchange packages read back: the package is
// copied in once, from one descriptor (PackageCopy); the copy is listed and
// refused before anything is extracted when it holds a link, a special
// entry, a path leaving its folder or more than the limits allow; it is
// then extracted into an emptied folder named after its base, below a
// folder of its kind inside the staging root, and its "Desktop.xml" is read
// and validated.

#include "Interfaces/DataInterface/DesktopAdmin.h"

#include "DataKeeping/Access/EventLog.h"
#include "DataKeeping/Access/XConstraintRule.h"
#include "Interfaces/DataInterface/DataStoreArchive.h"
#include "Interfaces/DataInterface/DataStoreParser.h"
#include "Interfaces/DataInterface/PackageCopy.h"
#include "SystemAccess/FSLib/ArchiveListing.h"
#include "SystemAccess/FSLib/PlainName.h"

#include <QDir>
#include <QFileInfo>

namespace {

const int kDesktopCode = 36;
const int kImportCode = 27;

// The folder of the package kind below the staging root. Its name holds a
// dot, which no base does, so that no package of another kind and no user
// package staged by the data store shares it.
QString kindFolder(int kind)
{
    static const QString names[] = {QStringLiteral("2kxd.stage"), QStringLiteral("2kxdl.stage"),
                                    QStringLiteral("2kxud.stage")};
    return DataStoreArchive::stagingRoot() + QLatin1Char('/') + names[kind];
}

QString baseOf(const QString& path)
{
    return QFileInfo(path).fileName().section(QLatin1Char('.'), 0, 0);
}

} // namespace

// Step S1: a package that cannot be copied in, is refused on its listing or
// cannot be extracted stages nothing. The listing and the extraction read
// the one copy of the package. A package of another kind goes to the
// archive service as it is, which refuses it by its suffix without opening
// it.
bool DesktopAdmin::stagePackage(const QString& path, PackageKind kind, QString& folder, const QString& source)
{
    const QString destination = kindFolder(static_cast<int>(kind));
    folder = destination + QLatin1Char('/') + baseOf(path);
    bool staged = false;
    if (!packageSuffixes(kind).contains(QFileInfo(path).suffix())) {
        staged = extractPackage(path, kind, destination);
    } else {
        const PackageCopy copy(path, PackageCopy::fileLimit(DataStoreArchive::mciPackageByteLimit,
                                                            DataStoreArchive::mciPackageEntryLimit));
        staged = packageListingAccepted(copy.path(), path, source) && extractPackage(copy.path(), kind, destination);
    }
    if (!staged)
        reportAs(source, false, kImportCode, __LINE__, path, QStringLiteral("import failed - not able to import file"));
    return staged;
}

// The suffixes, after the last dot of the file name, of the package kind.
QStringList DesktopAdmin::packageSuffixes(PackageKind kind)
{
    switch (kind) {
    case PackageKind::Desktop:
        return {QStringLiteral("2kxd"), QStringLiteral("2kxd2")};
    case PackageKind::DesktopLink:
        return {QStringLiteral("2kxdl")};
    case PackageKind::UserAndDesktops:
        return {QStringLiteral("2kxud")};
    }
    return {};
}

bool DesktopAdmin::extractPackage(const QString& package, PackageKind kind, const QString& destination)
{
    return mpDataStore->getDataStoreArchive()->handleUserImport(package, kind == PackageKind::Desktop, destination,
                                                                kind == PackageKind::DesktopLink, false,
                                                                kind == PackageKind::UserAndDesktops);
}

// Step S2: a base that is not one plain path component counts as empty;
// the staging root goes.
bool DesktopAdmin::stagedBaseAccepted(const QString& path, const QString& source)
{
    if (isPlainName(baseOf(path)))
        return true;
    reportAs(source, false, kImportCode, __LINE__, userAndDesktopPath,
             QStringLiteral("import failed - empty desktop node"));
    removeStagingRoot();
    return false;
}

// The copy of the package at path; none (a package that is no regular
// file within the limit) cannot be read.
bool DesktopAdmin::packageListingAccepted(const QString& copy, const QString& path, const QString& source)
{
    const ArchiveListing::Limits limits{DataStoreArchive::mciPackageEntryLimit, DataStoreArchive::mciPackageByteLimit,
                                        DataStoreArchive::mciPackageMemberLimit};
    ArchiveListing listing;
    const QString refusal = !copy.isEmpty() && listing.read(copy, limits.entries)
                                ? listing.refusal(limits)
                                : QStringLiteral("package cannot be read");
    if (refusal.isEmpty())
        return true;
    reportAs(source, false, kImportCode, __LINE__, path, refusal);
    return false;
}

// Steps S1 to S6.
DesktopAdmin::StageResult DesktopAdmin::stageDesktopPackage(const QString& path, PackageKind kind,
                                                            StagedPackage& staged, const QString& source)
{
    if (!stagePackage(path, kind, staged.folder, source))
        return StageResult::Failed;
    staged.base = baseOf(path);
    if (!stagedBaseAccepted(path, source))
        return StageResult::Failed;
    if (mbDebug && kind == PackageKind::Desktop)
        qDebug("Parsing @ '%s'", qUtf8Printable(staged.folder));
    return parseStagedDesktop(staged, source) ? StageResult::Staged : StageResult::NotAcceptable;
}

// Steps S4 to S6: the staged "Desktop.xml" must give exactly one desktop
// that the data store's validation accepts.
bool DesktopAdmin::parseStagedDesktop(StagedPackage& staged, const QString& source)
{
    const QDir folder(staged.folder);
    if (!QFileInfo(folder.filePath(mcqsWellKnownDesktopXml)).isFile())
        return false;
    QJsonObject document;
    XConstraintRule rule;
    mpDataStore->engine()->importXmlFile(document, folder.absolutePath(), mcqsWellKnownDesktopXml, rule, QString());
    OZRISortedList parsed(QStringLiteral("ul_temp"), mpEventLog, this);
    if (!addDesktopToList(parsed, document, staged.base))
        reportAs(source, true, kDesktopCode, __LINE__, staged.base, QStringLiteral("missed to add"));
    parsed.reorder();
    if (parsed.mqslOrder.size() != 1 || !mpDataStore->validateDesktop(document))
        return false;
    staged.code = parsed.mqslOrder.first();
    staged.document = document;
    return true;
}

QString DesktopAdmin::readDesktopPackage(const QString& path, const QString& reportSource)
{
    StagedPackage staged;
    return stageDesktopPackage(path, PackageKind::Desktop, staged, reportSource) == StageResult::Staged ? staged.code
                                                                                                        : QString();
}
