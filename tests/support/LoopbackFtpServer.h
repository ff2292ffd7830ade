#pragma once

#include "tests/support/HangBound.h"

#include <QByteArray>
#include <QString>

#include <string>

#include <sys/types.h>

namespace testsupport {

// A real FTP server (python3-pyftpdlib, scripts/loopback-ftp-server.py) on
// 127.0.0.1 with a free port, for the life of the object. It serves a folder
// to the user root with any password; its port file and log lie in a work
// folder.
class LoopbackFtpServer
{
public:
    // Starts the server on the served folder (made when missing);
    // waitForPort() tells whether it came up.
    LoopbackFtpServer(const QString& workFolder, const QString& servedFolder);
    ~LoopbackFtpServer();

    LoopbackFtpServer(const LoopbackFtpServer&) = delete;
    LoopbackFtpServer& operator=(const LoopbackFtpServer&) = delete;

    // Empty when the server and the upload tool can run here, else what is
    // missing (a Debian package).
    static std::string missingPackages();

    // The port once the server listens; 0 when it did not come up within
    // waitMs, a bound against a hang only.
    int waitForPort(int waitMs = hangBoundMs()) const;
    QString uploadFolder() const;
    QByteArray log() const;

    // Writes <root>/usr/bin/ftpput, which runs busybox's ftpput with this
    // server's port, so that a program whose tools are looked up below root
    // uploads here. The server must listen.
    bool installUploadTool(const QString& root) const;

    // The uploaded file as it is now; empty when there is none.
    QByteArray uploaded(const QString& name) const;
    // The uploaded file once it holds size bytes; empty after waitMs, a bound
    // against a hang only.
    QByteArray waitForUpload(const QString& name, qint64 size, int waitMs = hangBoundMs()) const;

private:
    const QString mWorkFolder;
    const QString mServedFolder;
    pid_t mPid;
};

} // namespace testsupport
