// The file transfer of one connection into the real ovenboard-sim program:
// an update file arrives whole, under its name, with its mode, and the
// board has removed the older update files.

#include "panel/CBrx2Core.h"

#include "tests/panel/LinkBench.h"
#include "tests/support/BoardSim.h"
#include "tests/support/HangBound.h"
#include "tests/support/StdStreamCapture.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>

#include <string>
#include <sys/stat.h>
#include <unistd.h>

using testsupport::BoardSim;
using testsupport::StdStreamCapture;
using testsupport::TempDir;

namespace {

// Real-time limits that only guard against a hang; the test ends as soon as
// its conditions hold.
const int kConnectMs = testsupport::hangBoundMs();
const int kReadyMs = testsupport::hangBoundMs();
const int kTransferMs = testsupport::hangBoundMs();
const int kStopMs = testsupport::hangBoundMs();

const std::uint8_t kStateReady = 0;
const char* const kUpdateName = "update-mainboard-v1.2.3-factory-brenvex.bin";

// The board answers within the production wait; only the pause before the
// file is shrunk.
CoreLinkTiming transferTiming()
{
    CoreLinkTiming timing = LinkBench::shrunkTiming();
    timing.sendWaitStepMs = CoreLinkTiming().sendWaitStepMs;
    timing.transferPauseMs = 100;
    return timing;
}

// About a megabyte of bytes that do not repeat at the chunk size.
QByteArray updateImage()
{
    QByteArray bytes(1000003, '\0');
    std::uint32_t value = 12345;
    for (char& byte : bytes) {
        value = value * 1103515245u + 12345u;
        byte = static_cast<char>(value >> 24);
    }
    return bytes;
}

std::string tail(const BoardSim& sim)
{
    return sim.console().right(3000).toStdString();
}

} // namespace

TEST(CIoHandlerContract, AnUpdateFileArrivesWholeOnTheBoard)
{
    LinkBench bench(transferTiming());
    TempDir root;
    TempDir local;
    BoardSim sim(root.path());
    ASSERT_TRUE(sim.start(BoardSim::Setup(), bench.port()));
    CoreComManager::Connection core;
    ASSERT_TRUE(LinkBench::waitUntil([&] { return (core = bench.manager().getCore(0)) != nullptr; }, kConnectMs))
        << tail(sim);
    ASSERT_TRUE(LinkBench::waitUntil([&] { return core->GetCoreState() == kStateReady; }, kReadyMs)) << tail(sim);

    ASSERT_TRUE(root.write(QStringLiteral("data/update-mainboard-v1.2.2-factory-brenvex.bin"), "old"));
    ASSERT_TRUE(root.write(QStringLiteral("data/update-mainboard-v0.9.bin"), "older"));
    ASSERT_TRUE(root.write(QStringLiteral("data/notes.txt"), "kept"));
    const QByteArray image = updateImage();
    ASSERT_TRUE(local.write(QString::fromLatin1(kUpdateName), image));
    ASSERT_EQ(::chmod(local.localPath(QString::fromLatin1(kUpdateName)).constData(), 0754), 0);

    {
        StdStreamCapture out(STDOUT_FILENO);
        StdStreamCapture err(STDERR_FILENO);
        core->TransferFiles(local.filePath(QString::fromLatin1(kUpdateName)).toStdString(), "/data");
        ASSERT_TRUE(LinkBench::waitUntil(
            [&] { return core->GetTransferProgress() == 1000 || core->GetTransferFailed() != 0; }, kTransferMs));
    }
    EXPECT_EQ(core->GetTransferFailed(), 0) << tail(sim);
    EXPECT_EQ(core->GetTransferProgress(), 1000);

    const QString arrived = QStringLiteral("data/") + QString::fromLatin1(kUpdateName);
    EXPECT_TRUE(root.read(arrived) == image);
    struct stat status
    {
    };
    ASSERT_EQ(::stat(root.localPath(arrived).constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0754u);
    EXPECT_FALSE(root.exists(arrived + QStringLiteral(".part")));
    EXPECT_FALSE(root.exists(QStringLiteral("data/update-mainboard-v1.2.2-factory-brenvex.bin")));
    EXPECT_FALSE(root.exists(QStringLiteral("data/update-mainboard-v0.9.bin")));
    EXPECT_EQ(root.read(QStringLiteral("data/notes.txt")), "kept");

    core.reset();
    EXPECT_EQ(sim.stop(kStopMs), 0) << tail(sim);
}
