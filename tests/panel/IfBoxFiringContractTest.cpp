// A Single firing with vacuum on the real ovenboard-sim program while the
// panel's interface-box driver talks to a fake box on a pseudo-terminal:
// the board's wait for the box's wait time is answered through the panel,
// its vacuum request reaches the box and the box's grant reaches the board,
// and the firing goes on.
#include "panel/CoreLinkTiming.h"
#include "panel/KxUpdater.h"
#include "panel/oven/IfBoxCom.h"
#include "platform/SystemPaths.h"
#include "tests/panel/PanelSimBench.h"
#include "tests/support/FakeIfBox.h"
#include "tests/support/HangBound.h"
#include "tests/support/ProgramDocument.h"
#include "tests/support/StdStreamCapture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <string>
#include <unistd.h>
#include <vector>

using testsupport::FakeIfBox;
using testsupport::ProgramDocument;
using testsupport::StdStreamCapture;

namespace {

const int kReadyMs = PanelSimBench::mciWaitMs;
const int kFiringMs = testsupport::hangBoundMs();
// The box is asked for the wait time again on every tenth poll; the panel
// polls four times a second here, so the wait of the first answer ends
// about 2.5 s after it began rather than ten.
const int kPollIntervalMs = 250;
const int kStateRun = 4;
// The first phase of the firing waits for the box, then draws the vacuum.
const int kVacuumPhase = 5;

CoreLinkTiming benchTiming()
{
    CoreLinkTiming timing = PanelSimBench::linkTiming();
    timing.pollIntervalMs = kPollIntervalMs;
    return timing;
}

CoreLinkTiming boxTiming()
{
    CoreLinkTiming timing;
    timing.ifBoxDrainMs = 5;
    timing.ifBoxReplyPauseMs = 1;
    return timing;
}

// The message types of the frames the box received, in order.
std::vector<std::string> receivedTypes(const FakeIfBox& box)
{
    std::vector<std::string> types;
    for (const FakeIfBox::Frame& frame : box.frames())
        if (frame.text.size() > 8 && frame.text.compare(6, 2, "11") != 0)
            types.push_back(frame.text.substr(6, 2));
    return types;
}

void setValue(QJsonObject& process, const QString& group, const QString& key, const QJsonValue& value)
{
    QJsonObject object = process.value(group).toObject();
    object[key] = value;
    process[group] = object;
}

// A Single program at its presets that starts at once from a cold chamber:
// no pre-drying, every start temperature within the board's margin of
// 25 degC, a short vacuum heating and firing.
QVariantMap coldSingleProgram(ProgramDocument& document)
{
    EXPECT_TRUE(document.createAtPresets(QStringLiteral("Single")));
    QJsonObject curve = document.curveNode(QStringLiteral("Single"));
    QJsonObject process = curve.value(QStringLiteral("Process")).toObject();
    for (const char* key : {"Duration", "DurationP1", "DurationP2"})
        setValue(process, QStringLiteral("PreDry"), QLatin1String(key), 0);
    for (const char* key : {"TempP1", "TempP2", "TempP3"})
        setValue(process, QStringLiteral("PreDry"), QLatin1String(key), 30);
    setValue(process, QStringLiteral("Heat"), QStringLiteral("StartTemp"), 30);
    setValue(process, QStringLiteral("Heat"), QStringLiteral("Temp"), 30);
    setValue(process, QStringLiteral("Heat"), QStringLiteral("Gradient"), 60.0);
    setValue(process, QStringLiteral("Heat"), QStringLiteral("VacDuration"), 60);
    setValue(process, QStringLiteral("Heat"), QStringLiteral("Duration"), 60);
    setValue(process, QStringLiteral("Burn"), QStringLiteral("Temp"), 33);
    setValue(process, QStringLiteral("Burn"), QStringLiteral("Duration"), 30);
    curve[QStringLiteral("Process")] = process;
    return {{QStringLiteral("Single"), curve.toVariantMap()}};
}

} // namespace

TEST(IfBoxFiringContractTest, WaitTimeAndVacuumGoThroughTheBoxAndTheFiringGoesOn)
{
    PanelSimBench bench(benchTiming());
    FakeIfBox box;
    // The curve is answered with a wait time of 2 s, its repetition with 0
    // (the wait is over); the vacuum request is granted.
    box.scriptFor("01", {FakeIfBox::Kind::Acknowledge, "0002"});
    box.scriptFor("01", {FakeIfBox::Kind::Acknowledge, "0000"});
    box.scriptFor("02", {FakeIfBox::Kind::Acknowledge, "0030"});
    const QDir root(platform::SystemPaths::root());
    ASSERT_TRUE(root.mkpath(QStringLiteral("dev")));
    ASSERT_TRUE(QFile::link(QString::fromStdString(box.slavePath()), root.filePath(QStringLiteral("dev/ttyACM0"))));
    ASSERT_TRUE(IfBoxCom::CreateInstance(boxTiming()));
    {
        StdStreamCapture out(STDOUT_FILENO);
        ASSERT_EQ(IfBoxCom::GetInstance()->Detect(), 0);
        ASSERT_TRUE(IfBoxCom::GetInstance()->Start());
    }

    // The firing runs on the bench's scale, where the board's wait for the
    // box's wait time spans the panel's polls.
    ASSERT_TRUE(bench.startReady({PanelSimBench::setupAt(0)}, true, kReadyMs)) << bench.consoleTails();
    KxUpdater& facade = bench.facade();
    facade.setIfBoxMode(0, 1);
    ASSERT_TRUE(bench.sim(0).waitForConsole("ENUM_VAC_PRESIOSETIFBOX 1", kReadyMs)) << bench.consoleTails();

    ProgramDocument document;
    const QVariantMap firing = coldSingleProgram(document);
    {
        StdStreamCapture out(STDOUT_FILENO);
        facade.startBrand(0, firing, QStringLiteral("Single"), nullptr);
    }
    ASSERT_TRUE(PanelSimBench::processUntil([&] { return facade.getOvenMainState(0) == kStateRun; }, kReadyMs))
        << bench.consoleTails();

    {
        StdStreamCapture out(STDOUT_FILENO);
        EXPECT_TRUE(
            PanelSimBench::processUntil([&] { return facade.getOvenCurrentPhaseNumber(0) > kVacuumPhase; }, kFiringMs))
            << bench.consoleTails();
    }
    const QByteArray console = bench.sim(0).console();
    EXPECT_TRUE(console.contains("//Wait Time is set: 2 \n")) << bench.consoleTails();
    EXPECT_TRUE(console.contains("//Waiting before Program starts...2 5 \n"));
    EXPECT_TRUE(console.contains("//Start Vacuum received !! \n")) << bench.consoleTails();
    EXPECT_FALSE(console.contains("ERROR_USR_VACUUM_NOT_REACHED"));
    // The curve first, its repetition when the wait is over, then the vacuum
    // request.
    const std::vector<std::string> types = receivedTypes(box);
    ASSERT_GE(types.size(), 3u) << ::testing::PrintToString(types);
    EXPECT_EQ(std::vector<std::string>(types.begin(), types.begin() + 3), (std::vector<std::string>{"01", "01", "02"}));

    EXPECT_EQ(facade.stopBrand(0), 1);
    IfBoxCom::DestroyInstance();
}
