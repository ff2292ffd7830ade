/*
 * Manages numbered files in log folders. cleanupFiles checks or creates the folder through
 * prepareFolder, then cleanupFolder counts the matching files, deletes the oldest beyond keep and
 * recurses into subfolders. findFile walks a newest-first listing and returns the requested match,
 * and uploadFile starts the upload tool detached. Every listing goes through listFolder and every
 * name test through matches. Each failure is printed as a fatal warning numbered by the reporting
 * line.
 */
#include "DevelopmentLog/LogAdmin.h"

#include "DevelopmentLog/ConsolePrintOut.h"
#include "platform/ProcessRunner.h"
#include "platform/SystemPaths.h"

#include <QFile>
#include <QRegularExpression>

namespace {
const char* const mcszSourcePath = "DevelopmentLog/LogAdmin";
const char* const mcszUploadTool = "/usr/bin/ftpput";

QString fromStd(const std::string& text)
{
    return QString::fromStdString(text);
}
} // namespace

void LogAdmin::uploadFile(const std::string& host, const std::string& folder, const std::string& fileName)
{
    if (host.empty())
        return;
    // An argument vector, not a shell line: file names come from folders that
    // a peer can write to.
    const QString tool = platform::SystemPaths::map(QString::fromLatin1(mcszUploadTool));
    const QStringList arguments{QStringLiteral("-uroot"), fromStd(host), fromStd(fileName),
                                fromStd(folder + mcharDelimiter + fileName)};
    // The joined line only feeds the log message; the process receives the argument list
    // unchanged.
    const QByteArray command = (QStringList(tool) + arguments).join(QLatin1Char(' ')).toLocal8Bit();
    ConsolePrintOut::printInfo("'ftpput' (via system call): '%s'\n%s\n", fileName.c_str(), command.constData());
    platform::ProcessRunner::startDetached(tool, arguments);
}

void LogAdmin::cleanupFiles(const std::string& folder, const char* prefix, const char* suffix, bool flat, int keep)
{
    const QString path = fromStd(folder);
    if (prepareFolder(path))
        cleanupFolder(path, prefix, suffix, flat, keep);
}

bool LogAdmin::findFile(const std::string& folder, const char* prefix, const char* suffix, std::string& name, int index)
{
    name.clear();
    const QString path = fromStd(folder);
    if (!QFileInfo(path).isDir()) {
        reportFatal(__LINE__);
        ConsolePrintOut::printWarning("ERROR: Folder '%s' is missing!\n", folder.c_str());
        return false;
    }
    // QDir::Time lists the newest entries first; a negative index skips that many matches (e.g. -2
    // returns the third newest), and a positive index acts as 0.
    int skip = index < 0 ? -index : 0;
    for (const QFileInfo& entry : listFolder(path, QDir::Time)) {
        if (!entry.isFile() || !matches(entry, prefix, suffix) || skip-- > 0)
            continue;
        name = entry.fileName().toStdString();
        return true;
    }
    return false;
}

// True when the folder exists and may be cleaned; a missing one is created
// (and then holds nothing to clean).
bool LogAdmin::prepareFolder(const QString& folder)
{
    const QFileInfo info(folder);
    const QByteArray local = folder.toLocal8Bit();
    if (!info.exists()) {
        // mkpath also creates missing parent folders; the existence check after it reports a
        // folder that is still missing either way.
        if (!QDir().mkpath(info.absoluteFilePath())) {
            reportFatal(__LINE__);
            ConsolePrintOut::printWarning("ERROR: Creating folder '%s'...\n", local.constData());
        }
        if (!QFileInfo::exists(folder)) {
            reportFatal(__LINE__);
            ConsolePrintOut::printWarning("ERROR: Folder '%s' is missing!\n", local.constData());
        }
        return false;
    }
    if (!info.isDir()) {
        reportFatal(__LINE__);
        ConsolePrintOut::printWarning("ERROR: Parsing '%s'...\n", local.constData());
        return false;
    }
    return true;
}

void LogAdmin::cleanupFolder(const QString& folder, const char* prefix, const char* suffix, bool flat, int keep)
{
    // Oldest first, so the loop below removes the oldest matches; with a negative keep the order
    // does not matter, as every match is removed.
    const QDir::SortFlags sorting = keep < 0 ? QDir::SortFlags(QDir::Type) : QDir::Time | QDir::Reversed;
    const QFileInfoList entries = listFolder(folder, sorting);
    int count = 0;
    // Subfolders are cleaned first; only the matching files of this folder are counted.
    for (const QFileInfo& entry : entries) {
        if (entry.isDir() && !flat)
            cleanupFolder(entry.absoluteFilePath(), prefix, suffix, false, keep);
        else if (entry.isFile() && matches(entry, prefix, suffix))
            ++count;
    }
    // Example: five matches with keep 2 lose the three oldest. A failed removal still lowers the
    // count, so no further file is taken in its place.
    for (auto entry = entries.cbegin(); entry != entries.cend() && count > keep; ++entry) {
        if (!entry->isFile() || !matches(*entry, prefix, suffix))
            continue;
        const QByteArray path = entry->absoluteFilePath().toLocal8Bit();
        ConsolePrintOut::printInfo("CLEANUP: Removed '%s'\n", path.constData());
        if (!QFile::remove(entry->absoluteFilePath()))
            ConsolePrintOut::printWarning("ERROR: Failed while removing '%s'\n", path.constData());
        --count;
    }
}

QFileInfoList LogAdmin::listFolder(const QString& folder, QDir::SortFlags sorting)
{
    // Symbolic links are not listed, so they are neither followed nor removed.
    return QDir(folder).entryInfoList(QDir::Dirs | QDir::Files | QDir::NoSymLinks | QDir::NoDotAndDotDot, sorting);
}

// The prefix is a pattern anchored at the start of the name; the suffix one
// anchored at its end, whose first character is taken literally.
bool LogAdmin::matches(const QFileInfo& entry, const char* prefix, const char* suffix)
{
    const QString name = entry.fileName();
    // The prefix is used as a regular expression as given; e.g. "console" matches console_3_0.log.
    if (prefix && *prefix && !name.contains(QRegularExpression(QLatin1Char('^') + QString::fromUtf8(prefix))))
        return false;
    if (!suffix || !*suffix)
        return true;
    const QString pattern = QString::fromUtf8(suffix);
    // Example: suffix ".log" becomes the pattern \.log$.
    return name.contains(
        QRegularExpression(QRegularExpression::escape(pattern.left(1)) + pattern.mid(1) + QLatin1Char('$')));
}

void LogAdmin::reportFatal(unsigned line)
{
    // Each fault of this file carries its reporting line as the fatal number.
    ConsolePrintOut::printFatal(line, mcszSourcePath);
}
