#include "DevelopmentLog/ConsoleLogControl.h"

#include "platform/ProcessRunner.h"
#include "platform/SystemPaths.h"
#include "tests/support/StdStreamCapture.h"
#include "tests/support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

extern char** environ;

namespace {

const char* const mcszPython = "/usr/bin/python3";
const char* const mcszBusybox = "/bin/busybox";

// An FTP server on 127.0.0.1 with a free port, serving a folder to the user
// root with any password. It writes its port into a file once it listens.
const char* const mcszServerScript = R"(
import sys
from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer

class RootAuthorizer(DummyAuthorizer):
    def validate_authentication(self, username, password, handler):
        if not self.has_user(username):
            raise Exception("unknown user")

home, port_file = sys.argv[1], sys.argv[2]
authorizer = RootAuthorizer()
authorizer.add_user("root", "", home, perm="elradfmw")
FTPHandler.authorizer = authorizer
server = FTPServer(("127.0.0.1", 0), FTPHandler)
with open(port_file + ".tmp", "w") as f:
    f.write(str(server.socket.getsockname()[1]))
import os
os.rename(port_file + ".tmp", port_file)
server.serve_forever()
)";

// Runs the FTP server for the life of the object.
class LoopbackFtpServer
{
public:
    explicit LoopbackFtpServer(const testsupport::TempDir& dir)
        : mDir(dir)
        , mPid(-1)
    {
        dir.write("server.py", mcszServerScript);
        QDir().mkpath(dir.filePath("ftproot"));
        const QByteArray script = dir.localPath("server.py");
        const QByteArray home = dir.localPath("ftproot");
        const QByteArray portFile = dir.localPath("port");
        char* const argv[] = {const_cast<char*>(mcszPython), const_cast<char*>(script.constData()),
                              const_cast<char*>(home.constData()), const_cast<char*>(portFile.constData()), nullptr};
        const QByteArray log = dir.localPath("server.log");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.constData(), O_WRONLY | O_CREAT, 0644);
        posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
        if (posix_spawn(&mPid, mcszPython, &actions, nullptr, argv, environ) != 0)
            mPid = -1;
        posix_spawn_file_actions_destroy(&actions);
    }

    ~LoopbackFtpServer()
    {
        if (mPid <= 0)
            return;
        ::kill(mPid, SIGTERM);
        int status = 0;
        ::waitpid(mPid, &status, 0);
    }

    // The port once the server listens; 0 when it did not come up.
    int waitForPort() const
    {
        for (int waited = 0; mPid > 0 && waited < 10000; waited += 20) {
            const QByteArray port = mDir.read("port");
            if (!port.isEmpty())
                return port.toInt();
            QThread::msleep(20);
        }
        return 0;
    }

private:
    const testsupport::TempDir& mDir;
    pid_t mPid;
};

QByteArray waitForFile(const QString& path, qint64 size)
{
    for (int waited = 0; waited < 10000; waited += 20) {
        if (QFileInfo(path).size() == size) {
            QFile file(path);
            if (file.open(QIODevice::ReadOnly))
                return file.readAll();
        }
        QThread::msleep(20);
    }
    return QByteArray();
}

} // namespace

// The rotation hands the closed console log to busybox's ftpput, which
// uploads it to a real FTP server on the loopback interface.
TEST(FtpUploadTest, RotatedLogReachesTheFtpServer)
{
    ASSERT_TRUE(QFileInfo(mcszBusybox).isExecutable()) << "needs the Debian package busybox (ftpput)";
    ASSERT_TRUE(platform::ProcessRunner::run(mcszPython, {"-c", "import pyftpdlib"}).succeeded())
        << "needs the Debian package python3-pyftpdlib";

    testsupport::TempDir dir;
    LoopbackFtpServer server(dir);
    const int port = server.waitForPort();
    ASSERT_GT(port, 0) << "the FTP server did not start: " << dir.read("server.log").constData();

    // The board's tool talks to port 21; the test's tool adds the port.
    dir.write("root/usr/bin/ftpput",
              QStringLiteral("#!/bin/sh\nexec %1 ftpput -P %2 \"$@\"\n").arg(mcszBusybox).arg(port).toUtf8());
    QFile::setPermissions(dir.filePath("root/usr/bin/ftpput"), QFile::ReadOwner | QFile::ExeOwner);
    platform::SystemPaths::setRoot(dir.filePath("root"));
    QDir().mkpath(dir.filePath("logs"));

    ConsoleLogControl log(dir.filePath("logs").toStdString(), "console", ".log", 3, "127.0.0.1");
    log.open();
    const QByteArray content("=000001.000 first line\n=000001.001 second line\n");
    log.write(content.constData(), content.size());
    testsupport::StdStreamCapture out(STDOUT_FILENO);
    log.reopen();
    log.close();
    out.text();
    platform::SystemPaths::setRoot(QString());

    EXPECT_EQ(waitForFile(dir.filePath("ftproot/console_3_0.log"), content.size()), content)
        << dir.read("server.log").constData();
}
