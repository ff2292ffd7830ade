#pragma once

#include "SystemAccess/FSLib/GlobalProtection.h"

#include <QByteArray>
#include <QChar>
#include <QHash>
#include <QObject>
#include <QString>

// One folder tree of atomically saved files. Construction repairs what
// interrupted saves left behind (stale <name>.tmp files); afterwards the
// layer offers QML a handle-based file interface whose writes go into
// <name>.tmp and replace <name> when the handle is closed.
class PersistentFileLayer : public QObject
{
    Q_OBJECT

public:
    struct InternalDescriptor
    {
        int descriptor;    // the open file; also the handle's number
        QString name;      // relative to the folder
        QByteArray buffer; // data of the last read, or written data not yet in the file
        bool write;
        bool atomic; // writing goes into the temporary file
        bool failed; // a write failed: closing must not replace the file
    };

    PersistentFileLayer(const QString& folder, QChar separator, QObject* parent = nullptr);
    ~PersistentFileLayer() override;

    // The recovery scan of one folder and everything below it.
    void WalkThrough(const QString& folder);
    // Repairs <folder>/<name> against its temporary file. False only when a
    // temporary file sharing the target's inode could not be removed.
    bool ProcessDesasterRecovery(const QString& folder, const QString& name);

    // Drops every open handle; unfinished atomic writes leave their targets
    // as they were.
    void RemoveAll();
    // Closes one descriptor and removes the name's temporary file.
    void Remove(int handle, const QString& name);

    int Open(const QString& name, bool append, bool write, bool atomic);
    void TestHandles();

    // Makes the class known to QML as an uncreatable type.
    static void RegisterType();
    static int m_iPFLType;

    Q_INVOKABLE int openFileAppend(const QString& qShortFileName);
    Q_INVOKABLE int openFileWrite(const QString& qShortFileName);
    Q_INVOKABLE int openFileRead(const QString& qShortFileName);
    Q_INVOKABLE bool closeFileHandle(int iHandle);
    Q_INVOKABLE bool writeToFile(int iHandle, const QString& qstr);
    Q_INVOKABLE int readFromFile(int iHandle, int iSize);
    Q_INVOKABLE QString getReadResult(int iHandle);
    Q_INVOKABLE qlonglong getFileSize(int iHandle);
    Q_INVOKABLE qlonglong getFileSize(const QString& qShortFileName);
    Q_INVOKABLE void justSync();

private:
    QString targetPath(const QString& name) const;
    QString temporaryPath(const QString& name) const;

    int openAtomic(const QString& name, bool append);
    int copyTarget(const QString& name, int destination);
    InternalDescriptor* find(int iHandle);
    bool appendToBuffer(InternalDescriptor& file, const QByteArray& data);
    bool flushBuffer(InternalDescriptor& file);
    int closeDescriptor(const InternalDescriptor& file);
    bool forget(int handle, const QString& name, const char* handleTag);

    GlobalProtection m_protection;
    QHash<int, InternalDescriptor> m_handles;
    QHash<QString, int> m_names;
    QString m_folder;
    QString m_tmpSuffix;
    QChar m_separator;
};
