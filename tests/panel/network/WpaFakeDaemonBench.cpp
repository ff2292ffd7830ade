/*
 * The bench for the client against the fake daemon. SetUp builds the folders under the temporary
 * root, points SystemPaths at that root, starts the daemon at the mapped control path and makes an
 * unopened client. TearDown undoes this in reverse, client first, then resets the root so other
 * tests see unmapped paths.
 */
#include "tests/panel/network/WpaFakeDaemonBench.h"

#include "platform/SystemPaths.h"

#include <QDir>

#include <unistd.h>

void WpaFakeDaemonBench::SetUp()
{
    mRoot = mDir.filePath(QStringLiteral("root"));
    ASSERT_TRUE(QDir().mkpath(mRoot + QStringLiteral("/tmp")));
    ASSERT_TRUE(QDir().mkpath(mRoot + QStringLiteral("/run/wpa_supplicant")));
    platform::SystemPaths::setRoot(mRoot);
    mDaemon = std::make_unique<testsupport::FakeWpaDaemon>(controlPath());
    ASSERT_TRUE(mDaemon->isListening());
    mClient = std::make_unique<WpaInterface>();
}

void WpaFakeDaemonBench::TearDown()
{
    mClient.reset();
    mDaemon.reset();
    platform::SystemPaths::setRoot(QString());
}

QString WpaFakeDaemonBench::controlPath()
{
    return platform::SystemPaths::map(QStringLiteral("/run/wpa_supplicant/wlan0"));
}

bool WpaFakeDaemonBench::openClient()
{
    return mClient->init(controlPath());
}

QStringList WpaFakeDaemonBench::clientSockets(const QString& folder)
{
    // Matches the client socket names the library creates for this process's id. QDir::System is
    // needed because sockets are not regular files.
    const QString pattern = QStringLiteral("wpa_ctrl_%1-*").arg(::getpid());
    return QDir(folder).entryList(QStringList(pattern), QDir::System | QDir::Files | QDir::Hidden);
}
