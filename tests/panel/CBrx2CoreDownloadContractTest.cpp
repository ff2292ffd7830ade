// The program download against the real ovenboard-sim program: what the
// connection sends is what the board accepts, and the board's reply is
// what the connection records.

#include "panel/CBrx2Core.h"

#include "panel/oven/OvenBrandAdditionalInfos.h"
#include "tests/panel/LinkBench.h"
#include "tests/support/BoardSim.h"
#include "tests/support/HangBound.h"
#include "tests/support/StdStreamCapture.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QString>

#include <string>
#include <unistd.h>
#include <vector>

using OZR_BRX2::BurnTaskData;
using OZR_BRX2::DownloadReply;
using testsupport::BoardSim;
using testsupport::StdStreamCapture;
using testsupport::TempDir;

namespace {

// Real-time limits that only guard against a hang; the tests end as soon as
// their conditions hold.
const int kConnectMs = testsupport::hangBoundMs();
const int kReadyMs = testsupport::hangBoundMs();
const int kConsoleMs = testsupport::hangBoundMs();
const int kStopMs = testsupport::hangBoundMs();

const std::uint8_t kStateReady = 0;

// A single firing of the default program: ten sections, the unexecuted
// ones with time 0.
const char* const kSingleFiring =
    "{execute=1,start_temp=500,stop_temp=500,time=120,lift=25,vacuum=0,section=0,phase=predry_lift1}"
    "{execute=1,start_temp=500,stop_temp=500,time=120,lift=44,vacuum=0,section=1,phase=predry_lift2}"
    "{execute=1,start_temp=500,stop_temp=500,time=120,lift=62,vacuum=0,section=2,phase=predry_lift3}"
    "{execute=0,start_temp=100,stop_temp=100,time=0,lift=100,vacuum=100,section=3,phase=predry_vac}"
    "{execute=0,start_temp=500,stop_temp=500,time=0,lift=100,vacuum=0,section=4,phase=heat_prevac}"
    "{execute=1,start_temp=500,stop_temp=860,time=360,lift=100,vacuum=100,section=5,phase=heat_vac}"
    "{execute=0,start_temp=860,stop_temp=900,time=0,lift=100,vacuum=0,section=6,phase=heat}"
    "{execute=0,start_temp=900,stop_temp=900,time=0,lift=100,vacuum=100,section=7,phase=brand_vac}"
    "{execute=1,start_temp=900,stop_temp=900,time=180,lift=100,vacuum=0,section=8,phase=brand}"
    "{execute=0,start_temp=200,stop_temp=200,time=0,lift=75,vacuum=0,section=9,phase=cooldown}";

struct SinterSection
{
    bool execute;
    int start;
    int stop;
    int time;
    int lift;
    const char* phase;
};

// The default sinter program: pre-drying (sections 0 and 1), three heating
// steps with their holds, three cooling steps.
std::string sinterText(bool preDrying)
{
    const std::vector<SinterSection> sections = {
        {preDrying, 100, 150, preDrying ? 180 : 0, 0, "heat"},
        {preDrying, 150, 150, preDrying ? 1200 : 0, 50, "brand"},
        {true, preDrying ? 150 : 200, 700, 500, 100, "heat"},
        {true, 700, 700, 120, 100, "plateau"},
        {true, 700, 1300, 600, 100, "heat"},
        {true, 1300, 1300, 120, 100, "plateau"},
        {true, 1300, 1530, 345, 100, "heat"},
        {true, 1530, 1530, 1500, 100, "brand"},
        {false, 1530, 1000, 0, 80, "cooldown_grad"},
        {true, 1000, 1000, 0, 80, "cooldown_hold"},
        {false, 1000, 700, 0, 60, "cooldown_grad"},
        {true, 700, 700, 0, 60, "cooldown_hold"},
        {false, 700, 700, 0, 40, "cooldown_grad"},
        {true, 700, 700, 0, 40, "cooldown_hold"},
    };
    std::string text;
    for (std::size_t i = 0; i < sections.size(); ++i) {
        const SinterSection& s = sections[i];
        text += "{execute=" + std::to_string(s.execute ? 1 : 0) + ",start_temp=" + std::to_string(s.start) +
                ",stop_temp=" + std::to_string(s.stop) + ",time=" + std::to_string(s.time) +
                ",lift=" + std::to_string(s.lift) + (i >= 2 ? ",turbo=0" : "") + ",section=" + std::to_string(i) +
                ",phase=" + s.phase + "}";
    }
    return text;
}

std::string tail(const BoardSim& sim)
{
    return sim.console().right(3000).toStdString();
}

// The phase types the board's console shows for the phases of its latest
// download, by name.
std::vector<std::string> loggedPhaseTypes(const QByteArray& console)
{
    const int last = console.lastIndexOf("//Sig_InitBurn");
    const QString download = QString::fromUtf8(console.mid(last));
    static const QRegularExpression phaseLine(QStringLiteral("phase\\s+= (\\d+) '([^']*)'"));
    std::vector<std::string> types;
    auto matches = phaseLine.globalMatch(download);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        types.push_back((match.captured(1) + " " + match.captured(2)).toStdString());
    }
    return types;
}

} // namespace

class CBrx2CoreDownloadContract : public ::testing::Test
{
protected:
    // Starts the sim and waits until the board is READY in slot 0.
    void startReady(const std::string& scenario, int ovenType)
    {
        BoardSim::Setup setup;
        setup.scenario = scenario;
        setup.ovenType = ovenType;
        ASSERT_TRUE(mSim.start(setup, mBench.port()));
        ASSERT_TRUE(LinkBench::waitUntil([&] { return (mCore = mBench.manager().getCore(0)) != nullptr; }, kConnectMs))
            << tail(mSim);
        ASSERT_TRUE(LinkBench::waitUntil([&] { return mCore->GetCoreState() == kStateReady; }, kReadyMs)) << tail(mSim);
    }

    // Sends the download and waits for the board's reply and its console
    // line about the phases it kept.
    DownloadReply download(const std::string& sections, const BurnTaskData::Map& taskData)
    {
        const int before = mSim.console().count("Program contains ");
        {
            StdStreamCapture out(STDOUT_FILENO);
            StdStreamCapture err(STDERR_FILENO);
            mCore->InitBurn(sections, taskData, 0, 0);
        }
        const DownloadReply reply = mCore->WaitForDownloadReply();
        LinkBench::waitUntil([&] { return mSim.console().count("Program contains ") > before; }, kConsoleMs);
        return reply;
    }

    void TearDown() override { EXPECT_EQ(mSim.stop(kStopMs), 0) << tail(mSim); }

    LinkBench mBench;
    TempDir mRoot;
    BoardSim mSim{mRoot.path()};
    CoreComManager::Connection mCore;
};

// A single firing with job data on an ordinary oven: accepted with reply 0,
// all ten phases and the task data kept.
TEST_F(CBrx2CoreDownloadContract, SingleFiringIsAcceptedByAnOrdinaryOven)
{
    startReady("default", 1);
    OvenBrandAdditionalInfos jobData(nullptr);
    jobData.setJobName(QStringLiteral("Crown 11"));
    jobData.setUserName(QStringLiteral("Ann"));
    const DownloadReply reply = download(kSingleFiring, BurnTaskData::fromJobData(&jobData));
    EXPECT_EQ(reply.kind, DownloadReply::Kind::Standard);
    EXPECT_EQ(reply.result, 0);
    EXPECT_TRUE(reply.accepted());
    EXPECT_EQ(mCore->lockedCode(), -1);
    const QByteArray console = mSim.console();
    EXPECT_TRUE(console.contains("Program contains 10 phases")) << tail(mSim);
    EXPECT_TRUE(console.contains("'job_name' = 'Crown 11'")) << tail(mSim);
    EXPECT_TRUE(console.contains("'user_name' = 'Ann'")) << tail(mSim);
    EXPECT_EQ(loggedPhaseTypes(console).size(), 10u);
}

// The sinter program is accepted by a sintering furnace with and without
// pre-drying; a single firing there is refused with 132 at its second
// phase, which has no sintering code.
TEST_F(CBrx2CoreDownloadContract, SinterFiringIsAcceptedByASinteringFurnace)
{
    startReady("sintering", 5);
    for (const bool preDrying : {false, true}) {
        SCOPED_TRACE(preDrying ? "with pre-drying" : "without pre-drying");
        const DownloadReply reply = download(sinterText(preDrying), BurnTaskData::fromJobData(nullptr));
        EXPECT_EQ(reply.kind, DownloadReply::Kind::Standard);
        EXPECT_EQ(reply.result, 0);
        EXPECT_TRUE(mSim.console().contains("Program contains 14 phases")) << tail(mSim);
        // The board numbers the heatings by occurrence, pre-drying or not:
        // the fourth "heat", the last heating, becomes its first cooling
        // ramp's code.
        const std::vector<std::string> expected = {"100 HEATING1",       "108 BRAND",          "103 HEATING2",
                                                   "102 PLATEAU1",       "106 HEATING3",       "105 PLATEAU2",
                                                   "109 COOLDOWN_GRAD1", "108 BRAND",          "109 COOLDOWN_GRAD1",
                                                   "110 COOLDOWN_HOLD1", "111 COOLDOWN_GRAD2", "112 COOLDOWN_HOLD2",
                                                   "113 COOLDOWN_GRAD3", "114 COOLDOWN_HOLD3"};
        EXPECT_EQ(loggedPhaseTypes(mSim.console()), expected);
    }

    const DownloadReply refused = download(kSingleFiring, BurnTaskData::fromJobData(nullptr));
    EXPECT_EQ(refused.kind, DownloadReply::Kind::Standard);
    EXPECT_EQ(refused.result, 132);
    EXPECT_FALSE(refused.accepted());
    EXPECT_EQ(loggedPhaseTypes(mSim.console()).size(), 2u);
}
