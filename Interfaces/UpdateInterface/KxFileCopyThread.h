#pragma once

#include <QString>
#include <QStringList>
#include <QThread>

// Copies the files of a folder (no folders, no hidden files) into another
// folder on its own thread and reports its progress in percent: 100*k/n
// after the k-th of n files, then, after "sync", 100 again; 100 alone for an
// empty folder; -1 when a file could not be copied, which ends the job.
class KxFileCopyThread : public QThread
{
    Q_OBJECT

public:
    explicit KxFileCopyThread(QObject* parent = nullptr);

    // Stores the job and starts the thread; whether it already runs is the
    // caller's to check. Both folders end with '/'.
    void start(QString sourceFolder, QString targetFolder, QStringList nameFilters);

signals:
    void updateProgress(int progress);

protected:
    void run() override;

private:
    bool copyFile(const QString& name) const;

    QString m_sourceFolder;
    QString m_targetFolder;
    QStringList m_nameFilters;
};
