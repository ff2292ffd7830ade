#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

namespace testsupport {

// A fresh folder below the system's temporary folder, removed with its
// contents when the object goes out of scope.
class TempDir
{
public:
    TempDir();

    QString path() const;
    // path() + "/" + relative
    QString filePath(const QString& relative) const;
    QByteArray localPath(const QString& relative) const;

    // Writes a file (creating missing folders) and reads one back.
    bool write(const QString& relative, const QByteArray& content) const;
    QByteArray read(const QString& relative) const;
    bool exists(const QString& relative) const;

private:
    QTemporaryDir m_dir;
};

} // namespace testsupport
