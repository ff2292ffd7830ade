/*
 * Tests how the client reads and rewrites the boot file, interfaces.custom, under a temporary
 * root. start() writes the file and constructs the client, which reads it. A switch at boot then
 * rewrites the file, and the tests compare it byte for byte and query getEnabled. The table cases
 * show the rewrite rules: lines before the first stanza are dropped, each stanza is followed by a
 * blank line, and stanzas are written in name order. Separate tests cover logging, the
 * missing-stanza case and failed saves that must leave both the file and the in-memory state
 * unchanged.
 */
#include "panel/network/WpaInterface.h"

#include "platform/SystemPaths.h"
#include "tests/support/QtMessageCapture.h"
#include "tests/support/TempDir.h"

#include <QDir>

#include <functional>
#include <memory>

#include <gtest/gtest.h>

namespace {
// Relative to the temporary folder. With SystemPaths rooted at "root", the client sees it as
// "/data/interfaces.custom".
const char* const kFile = "root/data/interfaces.custom";

// The comment line stands in front of the first stanza. It is dropped on rewrite and logged as
// ignored.
const char* const kLoAndWlan = "# interfaces of the panel\n"
                               "auto lo\n"
                               "iface lo inet loopback\n"
                               "\n"
                               "auto wlan0\n"
                               "iface wlan0 inet dhcp\n"
                               "    wpa-conf /etc/wpa_supplicant.conf\n";

class WpaInterfaceBootFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QDir().mkpath(mDir.filePath(QStringLiteral("root/data"))));
        platform::SystemPaths::setRoot(mDir.filePath(QStringLiteral("root")));
    }
    void TearDown() override
    {
        mClient.reset();
        platform::SystemPaths::setRoot(QString());
    }

    // Writes the file (none for a null content) and makes the client, which
    // reads it.
    void start(const QByteArray& content)
    {
        // A null content means no file at all. An empty, non-null content would still write an
        // empty file.
        if (!content.isNull()) {
            ASSERT_TRUE(mDir.write(QString::fromLatin1(kFile), content));
        }
        // The constructor reads the file, so the file must be in place first.
        mClient = std::make_unique<WpaInterface>();
    }
    QByteArray file() const { return mDir.read(QString::fromLatin1(kFile)); }

    testsupport::TempDir mDir;
    std::unique_ptr<WpaInterface> mClient;
};

// One switch at boot: the starting content, getEnabled("wlan0") before the switch, the switch
// itself, its expected result, and the exact file afterwards.
struct BootCase
{
    const char* name;
    QByteArray content;
    bool enabledBefore;
    std::function<bool(WpaInterface&)> change;
    bool result;
    QByteArray written;
};

bool enableWlan(WpaInterface& client)
{
    return client.setEnabled(QStringLiteral("wlan0"), true);
}

bool disableWlan(WpaInterface& client)
{
    return client.setEnabled(QStringLiteral("wlan0"), false);
}
} // namespace

// The file as written after one switch, byte for byte.
TEST_F(WpaInterfaceBootFileTest, SwitchesRewriteTheFile)
{
    // Traced: "auto  wlan0" with two blanks is not seen as an auto line, so it is kept and a new
    // "auto wlan0" goes in front. A repeated wlan0 stanza replaces the earlier one. Disabling the
    // absent "lo" still succeeds and sorts eth0 before wlan0. "# comment" lines are dropped but a
    // blank-only line survives. Enabling without a stanza fails and leaves the file untouched.
    const BootCase cases[] = {
        {"lo and wlan0 stanzas, switched off", kLoAndWlan, true, disableWlan, true,
         "auto lo\niface lo inet loopback\n\niface wlan0 inet dhcp\n    wpa-conf /etc/wpa_supplicant.conf\n\n"},
        {"lo and wlan0 stanzas, switched on", kLoAndWlan, true, enableWlan, true,
         "auto lo\niface lo inet loopback\n\nauto wlan0\niface wlan0 inet dhcp\n"
         "    wpa-conf /etc/wpa_supplicant.conf\n\n"},
        {"name order", "auto wlan0\niface wlan0 inet dhcp\nauto eth0\niface eth0 inet static\n", true,
         [](WpaInterface& c) { return c.disableAtBoot(QStringLiteral("lo")); }, true,
         "auto eth0\niface eth0 inet static\n\nauto wlan0\niface wlan0 inet dhcp\n\n"},
        {"inserted auto line", "iface wlan0 inet dhcp\n  # indented comment\n  wireless-mode managed\n", false,
         enableWlan, true, "auto wlan0\niface wlan0 inet dhcp\n  # indented comment\n  wireless-mode managed\n\n"},
        {"line with two blanks", "auto  wlan0\niface wlan0 inet dhcp\n", false, enableWlan, true,
         "auto wlan0\nauto  wlan0\niface wlan0 inet dhcp\n\n"},
        {"iface line of wlan0.5", "auto wlan0\niface wlan0 inet dhcp\niface wlan0.5 inet static\n", true, disableWlan,
         true, "iface wlan0 inet dhcp\niface wlan0.5 inet static\n\n"},
        {"repeated auto line", "auto wlan0\niface wlan0 inet dhcp\n\nauto wlan0\niface wlan0 inet manual\n", true,
         disableWlan, true, "iface wlan0 inet manual\n\n"},
        {"no stanza, switched on", "auto lo\niface lo inet loopback\n", false, enableWlan, false,
         "auto lo\niface lo inet loopback\n"},
        {"no stanza, switched off", "auto lo\niface lo inet loopback\n", false, disableWlan, true,
         "auto lo\niface lo inet loopback\n\n"},
        {"no file, switched off", QByteArray(), false, disableWlan, true, ""},
        {"blank line inside a stanza", "auto wlan0\n   \n# comment\niface wlan0 inet dhcp\n", true, enableWlan, true,
         "auto wlan0\n   \niface wlan0 inet dhcp\n\n"},
    };
    for (const BootCase& c : cases) {
        // Clears the last case's file, so a null-content case really starts without one.
        QFile::remove(mDir.filePath(QString::fromLatin1(kFile)));
        start(c.content);
        EXPECT_EQ(mClient->getEnabled(QStringLiteral("wlan0")), c.enabledBefore) << c.name;
        EXPECT_EQ(c.change(*mClient), c.result) << c.name;
        EXPECT_EQ(file(), c.written) << c.name;
        // After a successful switch, the state must match the written file. After a failure, it
        // stays as before.
        EXPECT_EQ(mClient->getEnabled(QStringLiteral("wlan0")), c.result ? c.written.contains("auto wlan0\n") : c.enabledBefore)
            << c.name;
    }
}

TEST_F(WpaInterfaceBootFileTest, LinesInFrontOfTheFirstStanzaAreReported)
{
    testsupport::QtMessageCapture capture;
    start(kLoAndWlan);
    EXPECT_TRUE(capture.has(QStringLiteral("ignoring: \"# interfaces of the panel\"")));
    EXPECT_TRUE(mClient->readConfigFile(mDir.filePath(QString::fromLatin1(kFile))));
    // A missing file makes the read fail.
    EXPECT_FALSE(mClient->readConfigFile(mDir.filePath(QStringLiteral("missing"))));
    // The failed read must not clear the stanzas read before it.
    EXPECT_TRUE(mClient->getEnabled(QStringLiteral("wlan0"))) << "a failed read keeps the stanzas";
}

TEST_F(WpaInterfaceBootFileTest, SwitchingOnWithoutStanzaWritesNothing)
{
    start(QByteArray());
    testsupport::QtMessageCapture capture;
    // With no wlan0 stanza there is nothing to switch on, so no file is created.
    EXPECT_FALSE(mClient->enableAtBoot(QStringLiteral("wlan0")));
    EXPECT_FALSE(mDir.exists(QString::fromLatin1(kFile)));
    EXPECT_TRUE(capture.has(QStringLiteral("WpaInterface:: \"enableAtBoot\" no enty found")));
}

// A failed save leaves the old file and the stanzas in memory as they were.
TEST_F(WpaInterfaceBootFileTest, FailedSaveKeepsTheOldFile)
{
    start(kLoAndWlan);
    const QString path = mDir.filePath(QString::fromLatin1(kFile));
    // A folder at the ".tmp" path blocks the temporary file the save goes through.
    ASSERT_TRUE(QDir().mkpath(path + QStringLiteral(".tmp")));
    EXPECT_FALSE(mClient->disableAtBoot(QStringLiteral("wlan0")));
    EXPECT_EQ(file(), QByteArray(kLoAndWlan));
    EXPECT_TRUE(mClient->getEnabled(QStringLiteral("wlan0")));

    ASSERT_TRUE(QDir(path + QStringLiteral(".tmp")).removeRecursively());
    ASSERT_TRUE(mClient->disableAtBoot(QStringLiteral("wlan0")));
    ASSERT_TRUE(QFile::remove(path));
    // The second half: with a folder where the file should be, enabling must fail without touching
    // the folder or leaving a ".tmp" behind.
    ASSERT_TRUE(QDir().mkpath(path + QStringLiteral("/keep")));
    EXPECT_FALSE(mClient->enableAtBoot(QStringLiteral("wlan0"))) << "a folder in place of the file";
    EXPECT_TRUE(QFileInfo(path + QStringLiteral("/keep")).isDir());
    EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral(".tmp")));
    // The state stays as the earlier successful disable left it.
    EXPECT_FALSE(mClient->getEnabled(QStringLiteral("wlan0")));
}

TEST_F(WpaInterfaceBootFileTest, DisableLogsTheRemovedLine)
{
    // An auto line that names two interfaces. The log must name the whole line.
    start("auto wlan0 wlan1\niface wlan0 inet dhcp\n");
    testsupport::QtMessageCapture capture;
    EXPECT_TRUE(mClient->getEnabled(QStringLiteral("wlan0")));
    EXPECT_TRUE(mClient->disableAtBoot(QStringLiteral("wlan0")));
    EXPECT_TRUE(capture.has(QStringLiteral("WpaInterface:: \"disableAtBoot\" remove \"auto wlan0 wlan1\"")))
        << capture.messages().join('\n').toStdString();
}
