/*
 * Lists and reads the members of a tar package so tests can check what a package holds.
 * openPackage makes a libarchive reader over the package held in memory, and it accepts only the
 * tar format. walk steps through that reader header by header and tells whether it reached a clean
 * end. packageMembers and packageMember pass visitors to walk, and the path overloads first read
 * the whole file into memory. tarMembers asks the tar program instead, with the test hang bound as
 * its timeout.
 */
#include "tests/Interfaces/DataInterface/PackageMembers.h"

#include "platform/ProcessRunner.h"
#include "tests/support/HangBound.h"

#include <QFile>
#include <QStandardPaths>

#include <archive.h>
#include <archive_entry.h>

#include <functional>
#include <memory>

namespace desktoptest {

namespace {

const int kTarTimeoutMs = testsupport::hangBoundMs();

using Reader = std::unique_ptr<archive, decltype(&archive_read_free)>;

Reader openPackage(const QByteArray& package)
{
    Reader reader(archive_read_new(), &archive_read_free);
    archive_read_support_format_tar(reader.get());
    // A failed open leaves an empty reader, which walk reports as an unreadable package.
    if (archive_read_open_memory(reader.get(), package.constData(), size_t(package.size())) != ARCHIVE_OK)
        reader.reset();
    return reader;
}

// Calls visit for every header; false when a header or the end cannot be
// read or visit stops the walk.
bool walk(const QByteArray& package, const std::function<bool(archive*, archive_entry*)>& visit)
{
    Reader reader = openPackage(package);
    if (!reader)
        return false;
    archive_entry* entry = nullptr;
    int status = ARCHIVE_OK;
    while ((status = archive_read_next_header(reader.get(), &entry)) == ARCHIVE_OK) {
        if (!visit(reader.get(), entry))
            return false;
    }
    // A header error ends the loop with a status other than ARCHIVE_EOF, so a package that breaks
    // off partway returns false.
    return status == ARCHIVE_EOF;
}

QByteArray fileContent(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

QStringList packageMembers(const QByteArray& package)
{
    QStringList members;
    const bool read = walk(package, [&members](archive*, archive_entry* entry) {
        members.append(QString::fromUtf8(archive_entry_pathname(entry)));
        return true;
    });
    // Names read before a failure are dropped, and the list becomes the single marker.
    return read ? members : QStringList{QStringLiteral("unreadable")};
}

QStringList packageMembers(const QString& path)
{
    if (!QFile::exists(path))
        return {QStringLiteral("missing")};
    return packageMembers(fileContent(path));
}

QByteArray packageMember(const QString& path, const QString& member)
{
    QByteArray content;
    walk(fileContent(path), [&](archive* reader, archive_entry* entry) {
        if (QString::fromUtf8(archive_entry_pathname(entry)) != member)
            return true;
        content.resize(int(archive_entry_size(entry)));
        archive_read_data(reader, content.data(), size_t(content.size()));
        return false;
    });
    return content;
}

QStringList tarMembers(const QString& path)
{
    const platform::ProcessResult result = platform::ProcessRunner::run(
        QStandardPaths::findExecutable(QStringLiteral("tar")), {"-tf", path}, kTarTimeoutMs);
    if (!result.succeeded())
        return {QStringLiteral("tar failed")};
    // SkipEmptyParts drops the empty piece after the final newline.
    return QString::fromUtf8(result.output).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace desktoptest
