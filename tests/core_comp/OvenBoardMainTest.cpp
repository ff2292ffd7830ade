#include "core_comp/OvenBoardMain.h"

#include "core_comp/OvenBoardSignals.h"
#include "platform/Clock.h"
#include "platform/SystemPaths.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/HangBound.h"
#include "tests/support/TempDir.h"
#include "tests/support/board/BoardFolders.h"
#include "tests/support/board/FakeCoreParts.h"
#include "tests/support/board/SimOvenBoard.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

using boardtest::SimOvenBoard;

namespace {

const int kChildTimeoutMs = testsupport::hangBoundMs();
const int kAcceptMs = testsupport::hangBoundMs();
// The update wait's step of oven time.
const std::uint64_t kUpdateWaitStepMs = 1000;
// A board built by mistake ends its child with this code.
const int kRunnerCreated = 77;

int runWith(const std::vector<std::string>& arguments, const OZR_BRX2::OvenBoardRunnerFactory& factory)
{
    std::vector<const char*> argv{"ovenboard"};
    for (const std::string& argument : arguments)
        argv.push_back(argument.c_str());
    return OZR_BRX2::runOvenBoard(static_cast<int>(argv.size()), argv.data(), factory);
}

// A factory for runs that must end before the board is built.
OZR_BRX2::OvenBoardRunner noRunner(const OZR_BRX2::CProgram::Parts&)
{
    std::_Exit(kRunnerCreated);
}

std::vector<std::string> folderOptions()
{
    return {"--system=/system", "--runtime=/ovendata", "--app-ro=/etc", "--console-log=/data"};
}

// Runs the board's program in a child with its folders below a temporary
// root that holds the files the preparation writes.
platform::ProcessResult runBelowRoot(const std::vector<std::string>& arguments,
                                     const std::function<void(testsupport::TempDir&)>& prepare = {})
{
    return testsupport::ChildProcess::run(
        [&] {
            testsupport::TempDir dir;
            testsupport::makeBoardFolders(dir);
            if (prepare)
                prepare(dir);
            platform::SystemPaths::setRoot(dir.path());
            return runWith(arguments, noRunner);
        },
        kChildTimeoutMs);
}

// The process clock of the simulated oven, installed over it while it
// exists, that tells when the thread that made it has begun the update wait:
// a step of that wait's length once an update was requested.
class UpdateWaitWatch : public platform::Clock
{
public:
    UpdateWaitWatch()
        : mInner(platform::Clock::instance())
        , mWaiter(std::this_thread::get_id())
    {
        platform::Clock::setInstance(this);
    }
    ~UpdateWaitWatch() override { platform::Clock::setInstance(&mInner); }

    std::uint64_t nowMs() const override { return mInner.nowMs(); }
    void sleepMs(std::uint64_t ms) const override
    {
        if (ms == kUpdateWaitStepMs && std::this_thread::get_id() == mWaiter &&
            OZR_BRX2::OvenBoardSignals::isUpdateRequested())
            mWaiting = true;
        mInner.sleepMs(ms);
    }

    // Waits (the bound only guards against a hang) until the update wait has
    // begun.
    bool waitForUpdateWait() const
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(testsupport::hangBoundMs());
        while (!mWaiting.load() && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return mWaiting.load();
    }

private:
    platform::Clock& mInner;
    const std::thread::id mWaiter;
    mutable std::atomic<bool> mWaiting{false};
};

// Runs the board's program on the simulated oven with a recording runner;
// the action runs on a thread of its own once the board has connected to
// the panel.
platform::ProcessResult runOnSimulatedOven(const std::function<void(const UpdateWaitWatch&)>& whenConnected)
{
    return testsupport::ChildProcess::run(
        [&] {
            SimOvenBoard::Options options;
            options.timeScale = 20.0;
            SimOvenBoard rig(options);
            const UpdateWaitWatch watch;
            std::thread action([&] {
                if (rig.peer.acceptBoard(kAcceptMs))
                    whenConnected(watch);
            });
            std::vector<std::string> arguments = folderOptions();
            arguments.push_back("--addr=127.0.0.1");
            arguments.push_back("--port=" + std::to_string(rig.peer.port()));
            arguments.push_back("--pace=1");
            const int result = runWith(arguments, [&rig](const OZR_BRX2::CProgram::Parts&) {
                return OZR_BRX2::OvenBoardRunner{
                    std::make_unique<coretest::FakeCoreParts::ProgramRunner>(rig.fakes.log), {}};
            });
            action.join();
            return result;
        },
        kChildTimeoutMs);
}

// Position of the text in the output, npos when missing.
std::size_t find(const platform::ProcessResult& result, const char* text)
{
    return result.output.toStdString().find(text);
}

} // namespace

TEST(OvenBoardMainTest, VersionPrintsBothRevisionsAndExitsWithOne)
{
    struct Case
    {
        QByteArray revisionFile; // empty: none
        const char* bspLine;
    };
    const std::vector<Case> cases = {
        {QByteArray(), "OMB BSP: 00.00.123\n"},
        {"01.02.345\n", "OMB BSP: 01.02.345\n"},
        {"7", "OMB BSP: 00.00.7\n"},
    };
    for (const Case& testCase : cases) {
        const platform::ProcessResult result = runBelowRoot({"--version"}, [&](testsupport::TempDir& dir) {
            if (!testCase.revisionFile.isEmpty())
                dir.write(QStringLiteral("etc/revision"), testCase.revisionFile);
        });
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.output.toStdString(),
                  std::string("OMB APP: [01.11-b210414.mb] compiled May  5 2021 07:07:10\n") + testCase.bspLine);
    }
}

TEST(OvenBoardMainTest, VersionThenHelpPrintsTheUsageTextAndExitsWithOne)
{
    const platform::ProcessResult result = runBelowRoot({"--version", "--help"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_TRUE(result.output.startsWith("OZRI OVEN MAINBOARD APP\n"));
    EXPECT_FALSE(result.output.contains("OMB APP"));
}

TEST(OvenBoardMainTest, AMalformedUserFileEndsWithExitOne)
{
    std::vector<std::string> arguments = folderOptions();
    arguments.push_back("--port=4711");
    const platform::ProcessResult result = runBelowRoot(arguments, [](testsupport::TempDir& dir) {
        dir.write(QStringLiteral("system/user.xml"), "<?xml version=\"1.0\"?>\n<User><Config>\n");
    });
    EXPECT_EQ(result.exitCode, 1) << result.output.constData() << result.errors.constData();
    EXPECT_TRUE(result.errors.contains("FATAL ERROR # 39 @ module_if/sysconfig"));
    EXPECT_NE(find(result, "OMB APPLICATION _EXT_DEVELOPMENT_LOG (dedicated target)\n"), std::string::npos);
    EXPECT_NE(find(result, "\tConfiguration           /system\n"), std::string::npos);
    EXPECT_NE(find(result, "\tFirmware                /data/firmware\n"), std::string::npos);
    EXPECT_NE(find(result, "\tIP port                 4711\n"), std::string::npos);
    EXPECT_NE(find(result, "\tExtended data log       LOG OFF\n"), std::string::npos);
    EXPECT_EQ(find(result, "OMB SW REVISION"), std::string::npos);
}

TEST(OvenBoardMainTest, SigtermWhileConnectedEndsWithZeroAndNoUpdateWait)
{
    const platform::ProcessResult result = runOnSimulatedOven([](const UpdateWaitWatch&) { ::kill(::getpid(), SIGTERM); });
    EXPECT_EQ(result.exitCode, 0) << result.output.constData() << result.errors.constData();
    EXPECT_NE(find(result, "OMB SW REVISION: 00.00.123\n"), std::string::npos);
    const std::size_t terminated = find(result, "TERMINATED FROM CONSOLE!\n");
    const std::size_t exited = find(result, "//Core application exited with 0\n");
    const std::size_t cleanup = find(result, "CLEANUP\n");
    const std::size_t finished = find(result, "FINISHED\n");
    ASSERT_NE(terminated, std::string::npos);
    EXPECT_LT(terminated, exited);
    EXPECT_LT(exited, cleanup);
    EXPECT_LT(cleanup, finished);
    EXPECT_NE(finished, std::string::npos);
    EXPECT_EQ(find(result, "=== UPDATE"), std::string::npos) << result.output.constData();
}

// The update request waits, in one-second steps of oven time, until SIGCONT,
// which comes once the wait has begun.
TEST(OvenBoardMainTest, SighupWaitsForSigcontBeforeItEndsWithZero)
{
    const platform::ProcessResult result = runOnSimulatedOven([](const UpdateWaitWatch& watch) {
        ::kill(::getpid(), SIGHUP);
        watch.waitForUpdateWait();
        ::kill(::getpid(), SIGCONT);
    });
    EXPECT_EQ(result.exitCode, 0) << result.output.constData() << result.errors.constData();
    const std::size_t finished = find(result, "FINISHED\n");
    const std::size_t update = find(result, "=== UPDATE REQUEST DETECTED ===\n");
    const std::size_t wait = find(result, "=== UPDATE === WAIT BEFORE EXIT...\n");
    const std::size_t resumed = find(result, "=== CONTINUE REQUEST DETECTED ===\n");
    ASSERT_NE(resumed, std::string::npos);
    EXPECT_LT(finished, update);
    EXPECT_LT(update, wait);
    EXPECT_LT(wait, resumed);
}
