#pragma once

#include "panel/network/WpaInterface.h"
#include "tests/support/FakeWpaDaemon.h"
#include "tests/support/TempDir.h"

#include <QString>

#include <memory>

#include <gtest/gtest.h>

// A control client and the fake daemon at the panel's control path
// "/run/wpa_supplicant/wlan0" below a temporary root, which is the root of
// platform::SystemPaths while a test runs. The client is made in SetUp and
// is not open yet.
class WpaFakeDaemonBench : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // The control path below the root.
    static QString controlPath();
    bool openClient();
    // The library's client sockets of this process in a folder.
    static QStringList clientSockets(const QString& folder);

    testsupport::TempDir mDir;
    QString mRoot;
    std::unique_ptr<testsupport::FakeWpaDaemon> mDaemon;
    std::unique_ptr<WpaInterface> mClient;
};
