/*
 * Runs the tar jobs of DataStoreArchive and the helpers they share. A job operation calls
 * startJob, fills the job list, then calls runJob, which resets the progress, announces the
 * archive and the direction, and calls run directly in the caller's thread. run picks archiveJob
 * or extractJob by direction and keeps the outcome in mbResult. An archive is written under its
 * path plus ".tmp" and renamed over the target only when the writer reports no failure, with a
 * sync before and after that last step. Each job item is handled inside a GenericProtectedSection
 * on the shared protection object.
 */
#include "Interfaces/DataInterface/DataStoreArchive.h"

#include "DataKeeping/Access/EventLog.h"
#include "SystemAccess/FSLib/ArchiveIn.h"
#include "SystemAccess/FSLib/ArchiveOut.h"
#include "SystemAccess/FSLib/AtomicFileHelpers.h"
#include "SystemAccess/FSLib/DebugDump.h"
#include "SystemAccess/FSLib/GenericProtectedSection.h"
#include "SystemAccess/FSLib/PerformanceDumper.h"
#include "panel/DebugHelper.h"
#include "platform/SystemPaths.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The source text and the code passed with every warning and error that this class adds to the
// EventLog.
const QString kSource = QStringLiteral("Interfaces/DataInterface/DataStoreArchive");
const int kArchiveCode = 28;

// The local 8-bit file name that the C calls, the debug output and the tar reader and writer take.
QByteArray local(const QString& path)
{
    return QFile::encodeName(path);
}

// A regular file or a folder itself, not a symbolic link to one.
bool isFileOrFolder(const QString& path)
{
    // lstat does not follow a final link, and a missing path or any other error also gives false,
    // so writeItem then skips the item.
    struct stat status;
    return ::lstat(local(path).constData(), &status) == 0 && (S_ISREG(status.st_mode) || S_ISDIR(status.st_mode));
}

} // namespace

const QString DataStoreArchive::mcqsRecoveryFileName = QStringLiteral("@recovery.tar");
const QString DataStoreArchive::mcqsDesktopRecoveryFileName = QStringLiteral("@desktopRecovery.tar");
const QString DataStoreArchive::mcqsTmpExt = QStringLiteral(".tmp");
const QString DataStoreArchive::unTarUserDestination = QStringLiteral("/data/tmp");

QString DataStoreArchive::stagingRoot()
{
    return platform::SystemPaths::map(unTarUserDestination);
}

// The two folder pointers are kept, not their texts, so later changes of the data store's strings
// show at the next use; mbDebug is read only once, here.
DataStoreArchive::DataStoreArchive(EventLog* log, QChar separator, const QString* dataFolder,
                                   const QString* secondFolder, QObject* parent)
    : QThread(parent)
    , mpEventLog(log)
    , mbDebug(DebugHelper::instance()->isDebuggingActivated())
    , mqcSeparator(separator)
    , mpqsDataFolder(dataFolder)
    , mpqsSecondFolder(secondFolder)
    , mbDirection(false)
    , mbRunning(false)
    , mbResult(false)
    , mbJobActive(false)
    , mdProgress(0.0)
{}

DataStoreArchive::~DataStoreArchive() = default;

void DataStoreArchive::onEntry(const char*) {}

void DataStoreArchive::onText(const QString& name)
{
    // Written whether or not debugging is active, unlike the steps guarded by mbDebug.
    DebugDumpRaw("+\t%s", local(name).constData());
}

// The common start of every job: refused while a job runs, also when a
// handler of the job's signals starts another one; otherwise an empty job
// list for the archive.
bool DataStoreArchive::startJob(const QString& keyText, const QString& archivePath)
{
    // isRunning is the QThread state, while mbJobActive is set for the whole span of runJob.
    if (isRunning() || mbJobActive) {
        mpEventLog->addWarning(kArchiveCode, kSource, __LINE__, keyText, QStringLiteral("wrong state"));
        return false;
    }
    // The previous job's items stay until the next start; mqsCurrentArchive is set here even when
    // a later file check refuses the job.
    mJobList.clear();
    mqsCurrentArchive = archivePath;
    return true;
}

bool DataStoreArchive::checkedFile(const QString& path)
{
    // isFile follows symbolic links, so a link to a regular file passes; a folder or a missing
    // path is reported with the path as key.
    if (QFileInfo(path).isFile())
        return true;
    reportError(__LINE__, path, QStringLiteral("no such file"));
    return false;
}

void DataStoreArchive::reportError(int line, const QString& key, const QString& hint)
{
    mpEventLog->addError(kArchiveCode, kSource, line, key, hint);
}

bool DataStoreArchive::runJob(bool direction)
{
    // The flag goes up before the signals, so a handler that starts a job is refused by startJob;
    // run is called instead of start, so mbResult is ready when run returns.
    mbJobActive = true;
    emit xCurrentArchive();
    mdProgress = 0.0;
    emit xProgress();
    mbDirection = direction;
    emit xDirection();
    run();
    mbJobActive = false;
    return mbResult;
}

// An extract job of every entry of the current archive into destination.
bool DataStoreArchive::runExtraction(const QString& destination)
{
    // The first text is the entry selection handed to the reader, the second the destination; an
    // extraction has this one item only.
    mJobList.append(qMakePair(QStringLiteral("*"), destination));
    return runJob(false);
}

void DataStoreArchive::run()
{
    const QByteArray archive = local(mqsCurrentArchive);
    PerformanceDumper timer("@@@ DataStoreArchive::run", archive.constData());
    mbRunning = true;
    emit xRunning();
    // True writes an archive, false extracts; the two xRunning signals bracket the job.
    mbResult = mbDirection ? archiveJob() : extractJob();
    mbRunning = false;
    emit xRunning();
}

bool DataStoreArchive::archiveJob()
{
    // Example: the archive /data/u/@recovery.tar is written as /data/u/@recovery.tar.tmp, so a
    // half-written archive never sits at the real name.
    const QString temporaryPath = mqsCurrentArchive + mcqsTmpExt;
    if (mbDebug)
        DebugDumpRaw("Running archive %s...", local(mqsCurrentArchive).constData());
    ArchiveOut writer(this);
    // When Create fails no item is written; Destroy, the sync and finishArchive still run, with
    // failed as the writer reports it.
    if (writer.Create(local(temporaryPath).constData())) {
        for (const auto& item : qAsConst(mJobList))
            writeItem(writer, item.first, item.second);
    }
    // Closing writes the end of the archive: a failure there leaves it
    // incomplete, so the flag is read after it.
    writer.Destroy();
    const bool failed = writer.failed();
    if (mbDebug)
        DebugDumpRaw("Executing sync()...");
    ::sync();
    return finishArchive(failed, temporaryPath);
}

void DataStoreArchive::writeItem(ArchiveOut& writer, const QString& source, const QString& name)
{
    // Each item is appended inside its own protected section on m_protection.
    GenericProtectedSection section(m_protection, __LINE__, __FILE__);
    // An empty name writes no debug line, but the source is still appended with that empty name.
    if (!name.isEmpty())
        onText(name);
    // A missing source or a link is only noted in the debug log; the job goes on with the next
    // item.
    if (isFileOrFolder(source))
        writer.AppendAs(local(source).constData(), local(name).constData());
    else
        DebugDumpRaw("Reference '%s' is missing", local(source).constData());
}

// Puts the finished archive in place, or removes it after a failure; an
// archive that was there before stays as it was in either failure.
bool DataStoreArchive::finishArchive(bool failed, const QString& temporaryPath)
{
    const QByteArray temporary = local(temporaryPath);
    // result stays false after a failure even when the removal works.
    bool result = false;
    if (failed)
        removeTemporary(temporary);
    else
        result = renameTemporary(temporary);
    if (mbDebug)
        DebugDumpRaw("Executing sync()...");
    ::sync();
    return result;
}

void DataStoreArchive::removeTemporary(const QByteArray& temporary) const
{
    if (mbDebug)
        DebugDumpRaw("removing: '%s'", temporary.constData());
    // A removal error is only logged; errno is saved first, before the debug output can change it.
    if (std::remove(temporary.constData()) != 0) {
        const int error = errno;
        DebugDumpRaw("errno %d ('%s') @ remove('%s')", error, std::strerror(error), temporary.constData());
    }
}

// A link or special entry at the archive's name is replaced, never written
// through; after a failed rename the temporary file stays.
bool DataStoreArchive::renameTemporary(const QByteArray& temporary) const
{
    const QByteArray archive = local(mqsCurrentArchive);
    if (mbDebug)
        DebugDumpRaw("renaming: '%s' --> '%s'", temporary.constData(), archive.constData());
    // The rename takes the paths as QStrings; the byte arrays serve only the debug lines.
    if (RenameReplacing(mqsCurrentArchive + mcqsTmpExt, mqsCurrentArchive))
        return true;
    const int error = errno;
    DebugDumpRaw("errno %d ('%s') @ rename('%s', '%s')", error, std::strerror(error), temporary.constData(),
                 archive.constData());
    return false;
}

bool DataStoreArchive::extractJob()
{
    ArchiveIn reader(this);
    // Symbolic links stored in the archive are made again as links.
    reader.setExtractSymLinks(true);
    // Each item reads the entries its first text selects, with an empty second argument, into the
    // folder of its second text; a failed Open skips every item.
    if (reader.Open(local(mqsCurrentArchive).constData())) {
        for (const auto& item : qAsConst(mJobList)) {
            GenericProtectedSection section(m_protection, __LINE__, __FILE__);
            reader.Read(local(item.first).constData(), "", local(item.second).constData());
        }
    }
    reader.Destroy();
    // The result rests on the reader's failure state alone.
    return !reader.failed();
}

QString DataStoreArchive::joined(const QString& folder, const QString& name) const
{
    // Example: folder /data/users, separator '/' and name @recovery.tar give
    // /data/users/@recovery.tar; nothing is trimmed at the joint, so a folder ending in the
    // separator gives a doubled one.
    return folder + mqcSeparator + name;
}
