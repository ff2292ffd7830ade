/*
 * Ties a download's private folder to a line in a record file in the working folder. The
 * constructor makes the folder through QTemporaryDir and appends its path to the record. The
 * destructor removes the folder and then its line. removeLeftovers clears what an earlier run left
 * named. Every change reads the whole record, edits the list and saves it again atomically.
 */
#include "panel/devices/DownloadFolderRecord.h"

#include "SystemAccess/FSLib/AtomicFileHelpers.h"
#include "SystemAccess/FSLib/RegularFileRead.h"
#include "SystemAccess/FSLib/TreeRemoval.h"
#include "panel/devices/ImageTransferToolRun.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {
// The record in the working folder: the private folders of the downloads
// under way, an absolute path a line, percent-encoded so that a line break
// in a folder's name cannot split its line.
const char* const mcszRecordName = ".downloads-in-progress";
// Far more lines than downloads can run at once.
const qint64 mciRecordLimit = 1 << 20;
const char mccLineEnd = '\n';
// toPercentEncoding leaves '/' as it is, so lines stay readable as paths, while a newline in a
// name becomes %0A.
const char* const mcszUnencoded = "/";
} // namespace

DownloadFolderRecord::DownloadFolderRecord(const QString& destinationFile)
    : m_record(recordPath(QDir::currentPath()))
    , m_folder(ImageTransferToolRun::privateFolderTemplate(QFileInfo(destinationFile).absolutePath(),
                                                           ImageTransferToolRun::Purpose::Download))
    , m_recorded(false)
{
    // A folder that was not made adds no line, and m_recorded stays false.
    if (m_folder.isValid())
        m_recorded = saveRecord(m_record, readRecord(m_record) << m_folder.path());
}

DownloadFolderRecord::~DownloadFolderRecord()
{
    // The line is dropped only when the folder went and this object had saved the line, so a
    // folder that could not be removed stays named for removeLeftovers.
    if (!m_folder.remove() || !m_recorded)
        return;
    QStringList folders = readRecord(m_record);
    folders.removeAll(m_folder.path());
    saveRecord(m_record, folders);
}

bool DownloadFolderRecord::removeLeftovers(const QString& workingFolder)
{
    const QString record = recordPath(workingFolder);
    bool removed = RepairAtomicLeftover(record);
    for (const QString& folder : readRecord(record)) {
        // RemoveTree runs before the && test, so each entry is tried even after an earlier
        // failure.
        if (isDownloadFolder(folder))
            removed = RemoveTree(folder) && removed;
    }
    removed = RemoveTree(record) && removed;
    // Both the record and any file with the atomic save's temporary suffix are removed.
    return RemoveTree(record + QLatin1String(GetAtomicTmpSuffix())) && removed;
}

QString DownloadFolderRecord::recordPath(const QString& workingFolder)
{
    return QDir(workingFolder).filePath(QLatin1String(mcszRecordName));
}

QStringList DownloadFolderRecord::readRecord(const QString& record)
{
    QByteArray content;
    // Any result but Read, such as a missing record, gives an empty list.
    if (RegularFileRead::read(record, mciRecordLimit, content) != RegularFileRead::Read)
        return {};
    QStringList folders;
    // Empty pieces, such as the one after the final newline, are skipped.
    for (const QByteArray& line : content.split(mccLineEnd)) {
        if (!line.isEmpty())
            folders << QFile::decodeName(QByteArray::fromPercentEncoding(line));
    }
    return folders;
}

// An empty record is no file at all.
bool DownloadFolderRecord::saveRecord(const QString& record, const QStringList& folders)
{
    if (folders.isEmpty())
        return RemoveTree(record);
    QByteArray content;
    for (const QString& folder : folders)
        content += QFile::encodeName(folder).toPercentEncoding(mcszUnencoded) + mccLineEnd;
    return SaveFileAtomicHelper(record, content.constData(), content.size(), false) == 0;
}

bool DownloadFolderRecord::isDownloadFolder(const QString& path)
{
    // The cleanPath comparison refuses paths that are not already plain: "/a/../b" cleans to "/b"
    // and is left alone.
    return QDir::isAbsolutePath(path) && QDir::cleanPath(path) == path &&
           ImageTransferToolRun::isPrivateFolderName(QFileInfo(path).fileName(),
                                                     ImageTransferToolRun::Purpose::Download);
}
