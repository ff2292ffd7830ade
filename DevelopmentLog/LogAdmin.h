#pragma once

#include <QDir>
#include <QFileInfoList>

#include <string>

// Housekeeping of numbered log and process-data files: clean-up of the oldest
// files, finding the newest ones and their upload to the panel.
class LogAdmin
{
public:
    LogAdmin() = delete;

    static constexpr char mcharDelimiter = '/';

    // Starts "/usr/bin/ftpput -uroot <host> <file> <folder>/<file>" in the
    // background as user root; nobody waits for the transfer. An empty host
    // uploads nothing.
    static void uploadFile(const std::string& host, const std::string& folder, const std::string& fileName);

    // Removes the oldest files whose names start with prefix and end with
    // suffix until keep of them remain; subfolders are cleaned the same way
    // unless flat is set. A missing folder is created.
    static void cleanupFiles(const std::string& folder, const char* prefix, const char* suffix, bool flat, int keep);

    // The newest matching file for index 0 (or above); index -n skips the n
    // newest ones.
    static bool findFile(const std::string& folder, const char* prefix, const char* suffix, std::string& name,
                         int index);

private:
    static bool prepareFolder(const QString& folder);
    static void cleanupFolder(const QString& folder, const char* prefix, const char* suffix, bool flat, int keep);
    static QFileInfoList listFolder(const QString& folder, QDir::SortFlags sorting);
    static bool matches(const QFileInfo& entry, const char* prefix, const char* suffix);
    static void reportFatal(unsigned line);
};
