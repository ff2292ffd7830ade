/*
 * Supports the archive tests: ArchiveTest builds a DataStoreArchive over its temporary user root
 * and settings folder with its own EventLog, SetUp creates both folders and points the system
 * paths at 'system', and TearDown resets them. GNU tar, found on PATH and run within the hang
 * bound, packs and lists archives, and outside snapshots the rest of the temporary folder so a
 * test can compare it before and after an archive operation.
 */
#include "tests/Interfaces/DataInterface/ArchiveFixture.h"

#include "platform/ProcessRunner.h"
#include "platform/SystemPaths.h"
#include "tests/support/HangBound.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QStandardPaths>

#include <sys/stat.h>
#include <unistd.h>

void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace archivefixture {

const QString kSource = QStringLiteral("Interfaces/DataInterface/DataStoreArchive");

namespace {

const int kTarTimeoutMs = testsupport::hangBoundMs();

platform::ProcessResult runTar(const QStringList& arguments)
{
    return platform::ProcessRunner::run(QStandardPaths::findExecutable("tar"), arguments, kTarTimeoutMs);
}

} // namespace

// Members initialise in declaration order, so dir exists before the paths are taken from it, and
// log, userRoot and settingsFolder exist before archive keeps their addresses.
ArchiveTest::ArchiveTest()
    : userRoot(dir.filePath("user"))
    , settingsFolder(dir.filePath("settings"))
    , log(false)
    , archive(&log, QLatin1Char('/'), &userRoot, &settingsFolder, nullptr)
{}

void ArchiveTest::SetUp()
{
    ASSERT_TRUE(QDir().mkpath(userRoot));
    ASSERT_TRUE(QDir().mkpath(settingsFolder));
    platform::SystemPaths::setRoot(path("system"));
}

void ArchiveTest::TearDown()
{
    platform::SystemPaths::setRoot(QString());
}

bool ArchiveTest::symLink(const QString& target, const QString& relative) const
{
    return ::symlink(QFile::encodeName(target).constData(), dir.localPath(relative).constData()) == 0;
}

QStringList ArchiveTest::tarEntries(const QString& relative) const
{
    const platform::ProcessResult result = runTar({"-tf", path(relative)});
    // A single 'tar failed' entry makes any comparison with expected names fail visibly.
    if (!result.succeeded())
        return {QStringLiteral("tar failed")};
    return QString::fromUtf8(result.output).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

bool ArchiveTest::tarPack(const QString& archiveRelative, const QString& folderRelative,
                          const QStringList& entries) const
{
    QDir().mkpath(QFileInfo(path(archiveRelative)).absolutePath());
    // -C makes the stored entries relative to the folder.
    const QStringList arguments = QStringList{"-cf", path(archiveRelative), "-C", path(folderRelative)} + entries;
    return runTar(arguments).succeeded();
}

QMap<QString, QString> ArchiveTest::outside(const QString& destination) const
{
    QMap<QString, QString> state;
    QDirIterator it(dir.path(), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString entry = it.next();
        // The '/' check skips 'dest/x' but not a sibling such as 'dest2'.
        if (entry == destination || entry.startsWith(destination + '/'))
            continue;
        struct stat status;
        ::lstat(QFile::encodeName(entry).constData(), &status);
        QFile file(entry);
        const QByteArray content =
            S_ISLNK(status.st_mode)
                ? QFile::encodeName(QFile::symLinkTarget(entry))
                : (S_ISREG(status.st_mode) && file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray());
        // Mode in octal, link count and content: a plain rw-r--r-- file holding 'a' reads '100644
        // 1 a'.
        state.insert(entry, QString("%1 %2 %3").arg(status.st_mode, 0, 8).arg(status.st_nlink).arg(QString(content)));
    }
    return state;
}

} // namespace archivefixture
