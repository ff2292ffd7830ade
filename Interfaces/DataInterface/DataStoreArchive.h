#pragma once

#include "SystemAccess/FSLib/GlobalProtection.h"
#include "SystemAccess/FSLib/IArchiveOwner.h"

#include <QChar>
#include <QDir>
#include <QList>
#include <QPair>
#include <QString>
#include <QThread>

class ArchiveOut;
class EventLog;

// The panel's tar jobs over the data store's folders: recovery snapshots and
// their restores, exchange packages staged for import, folder exports and
// the full backup, plus removing and copying folder trees. A job writes an
// archive from (source path, name in the archive) items or extracts an
// archive into a destination folder. Jobs run synchronously in the caller's
// thread, which is always the GUI thread: the object's own thread is never
// started, and a job operation returns the job's result. Refusals and
// missing files go to the shared EventLog with code 28; the steps go to the
// debug log. The data folder and the second folder are the data store's
// strings, read afresh at every use.
class DataStoreArchive : public QThread, public IArchiveOwner
{
    Q_OBJECT
    Q_PROPERTY(QString currentArchive READ currentArchive NOTIFY xCurrentArchive)
    Q_PROPERTY(QString currentFileName READ currentFileName NOTIFY xCurrentFileName)
    Q_PROPERTY(bool direction READ direction NOTIFY xDirection)
    Q_PROPERTY(bool running READ running NOTIFY xRunning)
    Q_PROPERTY(double progress READ progress NOTIFY xProgress)

public:
    DataStoreArchive(EventLog* log, QChar separator, const QString* dataFolder, const QString* secondFolder,
                     QObject* parent);
    ~DataStoreArchive() override;

    const QString& currentArchive() const { return mqsCurrentArchive; }
    const QString& currentFileName() const { return mqsCurrentFileName; }
    bool direction() const { return mbDirection; }
    bool running() const { return mbRunning; }
    double progress() const { return mdProgress; }

    // Called by the tar writer and reader per entry; nothing to do.
    void onEntry(const char* path) override;
    // Writes the name of a job item to the debug log.
    void onText(const QString& name) override;

    // Recovery snapshots. The checks leave the snapshot's path in the
    // current archive.
    bool hasRecoveryFile();
    bool hasDesktopRecoveryFile(const QString& folder);
    // The snapshot of every user folder, written into the data folder.
    bool createRecoveryFile();
    void removeRecoveryFile();
    // Extract the snapshot of folder into the data folder, and the desktop
    // snapshot of folder into destination; nothing is removed first.
    bool restoreUserFolder(const QString& folder);
    bool restoreDesktopFolder(const QString& folder, const QString& destination);

    // Stages an exchange package below destFolder (default: the staging
    // root) in a folder named by the package's base name. The first flag set
    // chooses the suffixes allowed; none: a user package.
    bool handleUserImport(const QString& path, bool isDesktop, const QString& destFolder, bool isDesktopLink,
                          bool isBin, bool isUserDesktop);
    // Extracts a settings backup of any suffix into destFolder (default: the
    // staging root).
    bool handleBackupImport(const QString& path, const QString& destFolder);
    // Removes the staging root with everything in it; false when it is
    // missing or cannot be removed.
    bool clearUnTarUserDestination();

    // Archives the plain files of root/subFolder flat, or without subFolder
    // every folder of root (and with includeFiles every file) under its name.
    // root: sourceRoot, else the data folder.
    bool exportFolder(const QString& archivePath, const QString& subFolder, bool includeFiles,
                      const QString& sourceRoot);
    // Every folder of the data folder, then every file of the second folder.
    bool fullBackup(const QString& archivePath);

    // Removal of a file or an empty folder, and of folder trees; hidden
    // entries and symbolic links are never removed, so a folder holding any
    // stays.
    void purgeFile(const QString& path);
    void purgeFolder(const QString& path);
    // Every folder of the data folder (or of folder); its files stay.
    void purgeDataSubfolders();
    void purgeSubfolders(const QString& folder);
    void purgeEmptyDataSubfolders();

    // Copies a folder tree, hidden entries included and symbolic links
    // followed; existing files are replaced only with overwrite. True when
    // everything was copied.
    bool copyFolder(const QString& source, const QString& destination, bool overwrite);

    // The limits of a desktop exchange package, checked on its listing
    // before anything of it is extracted; well above real desktops.
    static constexpr int mciPackageEntryLimit = 8192;
    static constexpr qint64 mciPackageByteLimit = 256LL * 1024 * 1024;
    static constexpr qint64 mciPackageMemberLimit = 64LL * 1024 * 1024;

    static const QString mcqsRecoveryFileName;
    static const QString mcqsDesktopRecoveryFileName;
    static const QString mcqsTmpExt;
    // The staging root of imports; mapped through platform::SystemPaths at
    // every use.
    static const QString unTarUserDestination;
    // unTarUserDestination as the platform maps it.
    static QString stagingRoot();

signals:
    void xCurrentArchive();
    void xCurrentFileName();
    void xDirection();
    void xRunning();
    void xProgress();

protected:
    // The job that the direction names, over the job list.
    void run() override;

private:
    using JobList = QList<QPair<QString, QString>>;
    // A folder on the way of a copy, by device and inode.
    using FolderId = QPair<quint64, quint64>;

    bool startJob(const QString& keyText, const QString& archivePath);
    bool checkedFile(const QString& path);
    void reportError(int line, const QString& key, const QString& hint);
    bool runJob(bool direction);
    bool runExtraction(const QString& destination);
    bool archiveJob();
    void writeItem(ArchiveOut& writer, const QString& source, const QString& name);
    bool finishArchive(bool failed, const QString& temporaryPath);
    void removeTemporary(const QByteArray& temporary) const;
    bool renameTemporary(const QByteArray& temporary) const;
    bool extractJob();
    void queueListing(const QString& folder, QDir::Filters filters);
    QString joined(const QString& folder, const QString& name) const;
    QString recoveryFilePath() const;
    bool copyTree(const QString& source, const QString& destination, bool overwrite, QList<FolderId>& way);
    bool copyFiles(const QString& source, const QString& destination, bool overwrite);

    EventLog* mpEventLog;
    GlobalProtection m_protection;
    bool mbDebug;
    QChar mqcSeparator;
    const QString* mpqsDataFolder;
    const QString* mpqsSecondFolder;
    QString mqsCurrentArchive;
    QString mqsCurrentFileName;
    bool mbDirection;
    bool mbRunning;
    bool mbResult;
    bool mbJobActive;
    double mdProgress;
    JobList mJobList;
};
