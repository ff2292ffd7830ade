#include "platform/ProcessRunner.h"
#include "platform/SystemPaths.h"
#include "sim/panel/SimPanelPlatform.h"
#include "tests/support/HangBound.h"
#include "tests/support/PanelPlatformRoot.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>

// The stand-ins of the panel's update scripts and power tools: the scripts
// record their arguments quoted and end as the update scenario says,
// leaving the marker of a successful update; poweroff and reboot only
// record.

namespace {

using testsupport::PanelPlatformRoot;

const char* const kScripts[] = {"/usr/bin/start-ozri-update.sh", "/usr/bin/start-ozri-update2.sh"};

int runTool(const QString& systemPath, const QStringList& arguments = {})
{
    return platform::ProcessRunner::run(platform::SystemPaths::map(systemPath), arguments, testsupport::hangBoundMs())
        .exitCode;
}

TEST(UpdateStandInsTest, ScriptsRecordTheirArgumentsAndEndAsTheScenarioSays)
{
    const PanelPlatformRoot root;
    ASSERT_TRUE(root.isLaidOut());
    const QString marker = root.path(QLatin1String(sim::SimPanelPlatform::mcszUpdateMarker));
    // Quoting follows shell rules: an embedded quote becomes '\'', so "it's" logs as 'it'\''s',
    // and a run without arguments logs nothing after the script path.
    const struct
    {
        QStringList scenario;
        QStringList arguments;
        const char* recorded; // the arguments as the log line shows them
        int exitCode;
    } cases[] = {
        {{}, {""}, " ''", 0},
        {{"exit:0"}, {"a b"}, " 'a b'", 0},
        {{"exit:3"}, {"it's"}, " 'it'\\''s'", 3},
        {{"exit:255"}, {}, "", 255},
        {{"exit:1", "exit:2"}, {"x", ""}, " 'x' ''", 1},
    };
    for (const char* script : kScripts) {
        for (const auto& test : cases) {
            SCOPED_TRACE(
                (QString::fromLatin1(script) + QLatin1Char(' ') + test.scenario.join(QLatin1Char(','))).toStdString());
            ASSERT_TRUE(!QFileInfo::exists(marker) || QFile::remove(marker));
            ASSERT_TRUE(root.platform().setUpdateScenario(test.scenario));
            EXPECT_EQ(runTool(QLatin1String(script), test.arguments), test.exitCode);
            EXPECT_EQ(root.logLines().last(), QLatin1String(script) + QLatin1String(test.recorded));
            // The marker exists exactly when the run exits 0, so the exit:3 and exit:255 rows must
            // leave none.
            EXPECT_EQ(QFileInfo(marker).isFile(), test.exitCode == 0);
        }
    }
}

TEST(UpdateStandInsTest, UnknownScenarioWordChangesNothing)
{
    const PanelPlatformRoot root;
    ASSERT_TRUE(root.isLaidOut());
    ASSERT_TRUE(root.platform().setUpdateScenario({QStringLiteral("exit:2")}));
    // Each word is refused even after a valid first one. The later run still exits 2, so no
    // refusal replaced the stored scenario.
    for (const char* word : {"exit:256", "exit:-1", "exit:", "exit:03", "exit: 2", "fail", "exit:1x"})
        EXPECT_FALSE(root.platform().setUpdateScenario({QStringLiteral("exit:0"), QLatin1String(word)})) << word;
    EXPECT_EQ(runTool(QLatin1String(kScripts[0])), 2);
}

TEST(UpdateStandInsTest, PowerToolsOnlyRecord)
{
    const PanelPlatformRoot root;
    ASSERT_TRUE(root.isLaidOut());
    EXPECT_EQ(runTool(QStringLiteral("/sbin/poweroff")), 0);
    EXPECT_EQ(runTool(QStringLiteral("/sbin/reboot"), {QStringLiteral("-f")}), 0);
    EXPECT_EQ(root.logLines(), (QStringList{"poweroff", "reboot -f"}));
}

} // namespace
