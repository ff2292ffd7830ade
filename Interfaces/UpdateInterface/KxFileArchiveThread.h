#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QThread>

class ArchiveOut;

// The items of an archive: (source path, name inside the archive), in
// archive order.
typedef QList<QPair<QString, QString>> T_TAR_LIST;

// Writes one tar archive from a list of items on its own thread and reports
// its progress in percent: 100*k/(n+1) after the k-th of n items, then 100
// when the archive is complete or -1 when it failed. The archive is written
// under the final path + ".tmp" and renamed at the end.
class KxFileArchiveThread : public QThread
{
    Q_OBJECT

public:
    static const QString s_tmpExt;

    explicit KxFileArchiveThread(QObject* parent = nullptr);

public slots:
    // Refused with a log line while the thread runs; otherwise stores the
    // job and starts the thread.
    void start(QString archivePath, T_TAR_LIST tarList);

signals:
    void updateProgress(int progress);

protected:
    void run() override;

private:
    bool writeItems(ArchiveOut& archive);
    bool finishArchive(const QString& temporaryPath, bool failed);

    QString m_archivePath;
    T_TAR_LIST m_tarList;
};
