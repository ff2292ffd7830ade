#pragma once

#include <QObject>
#include <QString>

// One entry of a folder listing for QML: its path and whether it is a
// folder.
class FileCluster : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isDirectory READ getIsDirectory NOTIFY isDirectoryChanged)
    Q_PROPERTY(QString path READ getPath NOTIFY pathChanged)

public:
    explicit FileCluster(QObject* parent = nullptr);

    Q_INVOKABLE bool getIsDirectory();
    Q_INVOKABLE QString getPath();
    Q_INVOKABLE void setIsDirectory(bool newIsDirectory);
    Q_INVOKABLE void setPath(QString newPath);

signals:
    void isDirectoryChanged();
    void pathChanged();

private:
    QString m_path;
    bool m_isDirectory = false;
};
