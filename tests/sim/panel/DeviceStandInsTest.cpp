#include "platform/ProcessRunner.h"
#include "platform/SystemPaths.h"
#include "sim/panel/SimPanelPlatform.h"
#include "tests/support/HangBound.h"
#include "tests/support/PanelPlatformRoot.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

// The stand-ins of the panel's device tools: the time set, the hardware
// clock and the two flash-repair scripts record their calls and exit as the
// devices scenario says; wget is the host's.

namespace {

using testsupport::PanelPlatformRoot;

int runTool(const char* systemPath, const QStringList& arguments = {})
{
    return platform::ProcessRunner::run(platform::SystemPaths::map(QLatin1String(systemPath)), arguments,
                                        testsupport::hangBoundMs())
        .exitCode;
}

TEST(DeviceStandInsTest, ToolsExitAsTheScenarioSays)
{
    const PanelPlatformRoot root;
    ASSERT_TRUE(root.isLaidOut());
    const struct
    {
        const char* tool;
        QStringList arguments;
        const char* failure; // the scenario word that fails the tool
    } cases[] = {
        {"/usr/sbin/ntpdate", {"pool.ntp.org"}, "fail:ntpdate"},
        {"/usr/bin/fixJffs2.sh", {}, "fail:fixJffs2.sh"},
        {"/usr/bin/fixJffs2CopyBackup.sh", {}, "fail:fixJffs2CopyBackup.sh"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.tool);
        ASSERT_TRUE(root.platform().setDevicesScenario({}));
        EXPECT_EQ(runTool(test.tool, test.arguments), 0);
        ASSERT_TRUE(root.platform().setDevicesScenario({QLatin1String(test.failure)}));
        EXPECT_EQ(runTool(test.tool, test.arguments), 1);
        const QString line = (QStringList{QLatin1String(test.tool)} + test.arguments).join(QLatin1Char(' '));
        EXPECT_EQ(root.logLines().filter(line).size(), 2) << root.logLines().join('|').toStdString();
    }
    EXPECT_EQ(runTool("/sbin/hwclock", {"--systohc"}), 0);
    EXPECT_EQ(root.logLines().last(), QStringLiteral("/sbin/hwclock --systohc"));
}

// The repair leaves no marker behind, also when it fails; the copy-back
// removes the marker of an interrupted repair.
TEST(DeviceStandInsTest, RepairScriptsRemoveTheMarker)
{
    const PanelPlatformRoot root;
    ASSERT_TRUE(root.isLaidOut());
    const QString marker = root.path(QLatin1String(sim::SimPanelPlatform::mcszFixMarker));
    ASSERT_TRUE(root.platform().setDevicesScenario({QStringLiteral("fail:fixJffs2.sh")}));
    EXPECT_EQ(runTool("/usr/bin/fixJffs2.sh"), 1);
    EXPECT_TRUE(QFileInfo(root.path(QStringLiteral("/data"))).isDir());
    EXPECT_FALSE(QFileInfo::exists(marker));
    ASSERT_TRUE(root.dir().write(QStringLiteral("root/data/jffs2FixInProgress"), ""));
    EXPECT_EQ(runTool("/usr/bin/fixJffs2CopyBackup.sh"), 0);
    EXPECT_FALSE(QFileInfo::exists(marker));
}

TEST(DeviceStandInsTest, UnknownScenarioWordChangesNothing)
{
    const PanelPlatformRoot root;
    ASSERT_TRUE(root.isLaidOut());
    ASSERT_TRUE(root.platform().setDevicesScenario({QStringLiteral("fail:ntpdate")}));
    for (const char* word : {"fail:hwclock", "read-only:/media/sda", "read-only:", "crash:ntpdate"})
        EXPECT_FALSE(root.platform().setDevicesScenario({QStringLiteral("read-only:/media/mmc"), QLatin1String(word)}))
            << word;
    EXPECT_EQ(runTool("/usr/sbin/ntpdate"), 1);
}

// The stand-in runs the host's wget with options of its own; downloads
// with it are the files service's tests.
TEST(DeviceStandInsTest, WgetIsTheHostsWget)
{
    const PanelPlatformRoot root;
    ASSERT_TRUE(root.isLaidOut());
    const platform::ProcessResult result =
        platform::ProcessRunner::run(platform::SystemPaths::map(QStringLiteral("/usr/bin/wget")),
                                     {QStringLiteral("--version")}, testsupport::hangBoundMs());
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_TRUE(result.output.startsWith("GNU Wget")) << result.output.toStdString();
}

} // namespace
