#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// The private folder of one download, made beside its destination, and its
// line in the record of the working folder. A download killed together
// with the panel leaves its folder behind wherever the destination lay;
// the next start-up removes what the record names (removeLeftovers). The
// folder goes before its line, so that a kill never leaves a folder that
// the record has forgotten; only a folder made in the instant before its
// line was saved is not named, and that one is still empty.
class DownloadFolderRecord
{
public:
    // Makes the private folder in the folder of destinationFile and names it
    // in the record of the working folder.
    explicit DownloadFolderRecord(const QString& destinationFile);
    // Removes the folder with what it holds, then its line; the line stays
    // when the folder could not be removed.
    ~DownloadFolderRecord();

    DownloadFolderRecord(const DownloadFolderRecord&) = delete;
    DownloadFolderRecord& operator=(const DownloadFolderRecord&) = delete;

    // The folder was made. A record that cannot be saved (a working folder
    // without room) leaves the download as it was before there was a
    // record: only a kill then leaves the folder behind.
    bool isValid() const { return m_folder.isValid(); }
    QString path() const { return m_folder.path(); }

    // The start-up's part: every entry that the record in workingFolder
    // names goes, as an entry (a link without what it names), when its path
    // is absolute and plain and its name is a private download folder's; a
    // line naming anything else removes nothing. Then the record goes.
    // False when anything could not be removed.
    static bool removeLeftovers(const QString& workingFolder);

private:
    static QString recordPath(const QString& workingFolder);
    static QStringList readRecord(const QString& record);
    static bool saveRecord(const QString& record, const QStringList& folders);
    static bool isDownloadFolder(const QString& path);

    const QString m_record;
    QTemporaryDir m_folder;
    bool m_recorded;
};
