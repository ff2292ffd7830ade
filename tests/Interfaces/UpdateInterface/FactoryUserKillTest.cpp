// Start-ups that replace a large factory user, killed with SIGKILL at random
// moments: a child process starts the data store and the update service over
// a user root holding the package, and is killed. After every kill a fresh
// start-up ends with "OZRI" present, with the content of the package (the
// one that was waiting, or applied already), with no "OZRI_old" listed, no
// saved copy and no package left. The child is forked from the test's
// store, whose schemas are loaded already; the start-up after the last
// kill is a whole fresh one. The packages alternate between a large
// factory user and the sample's, so that every round replaces one by the
// other.

#include "Interfaces/DataInterface/DataStoreParser.h"
#include "tests/Interfaces/UpdateInterface/FactoryUserBench.h"
#include "SystemAccess/FSLib/PersistentFileLayer.h"
#include "tests/support/ChildProcess.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <csignal>
#include <random>
#include <unistd.h>

namespace {

using updatetest::FactoryUserBench;

void discardMessages(QtMsgType, const QMessageLogContext&, const QString&) {}

constexpr int kExtraMaterials = 4;

QStringList largeMaterials()
{
    QStringList materials{"Ceramic", "Metal"};
    for (int i = 0; i < kExtraMaterials; ++i)
        materials.append(QStringLiteral("Large%1").arg(i, 2, 10, QLatin1Char('0')));
    materials.sort();
    return materials;
}

const QStringList kSampleMaterials{"Ceramic", "Metal"};

// The start-up's steps for the user root on the bench's store, whose
// schemas are loaded: the repair of interrupted saves, the recovery of an
// interrupted restore, the load of the user folders.
void loadUserRoot(FactoryUserBench& bench)
{
    PersistentFileLayer(bench.usersPath(), QLatin1Char('/')).RemoveAll();
    bench.store().desasterRecovery();
    bench.store().parseDataFolder(bench.usersPath(), false);
}

// The start-up in the child: it tells when the users are loaded, then runs
// the update service's start.
int startUp(FactoryUserBench& bench, const QString& running)
{
    qInstallMessageHandler(discardMessages);
    loadUserRoot(bench);
    QFile(running).open(QIODevice::WriteOnly);
    UpdateHelper helper(&bench.engine, &bench.store(), bench.access->getDesktopAdmin());
    return 0;
}

TEST(FactoryUserKillTest, KilledUpdatesLeaveTheFactoryUserWholeAndThePackageWaitingOrApplied)
{
    FactoryUserBench bench;
    const QString large = bench.root.path("large.2kxu");
    const QString sample = bench.root.path("sample.2kxu");
    ASSERT_TRUE(bench.makePackage([](DataStoreParser& store) {
        for (int i = 0; i < kExtraMaterials; ++i) {
            ASSERT_TRUE(store.copyMaterialToUserInternal("OZRI", "Ceramic", "OZRI",
                                                         QStringLiteral("Large%1").arg(i, 2, 10, QLatin1Char('0')),
                                                         QString()));
        }
    }));
    ASSERT_TRUE(QFile::rename(bench.usersPath("Ozri.2kxu"), large));
    ASSERT_TRUE(bench.makePackage([](DataStoreParser&) {}));
    ASSERT_TRUE(QFile::rename(bench.usersPath("Ozri.2kxu"), sample));
    ASSERT_TRUE(bench.startUp());
    qInstallMessageHandler(discardMessages);

    const QString running = bench.root.path("startup.running");
    const unsigned seed = std::random_device()();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);

    // The first round runs to its end and measures the update and, from the
    // moment the saved copy appears, the replacement. The kills of the other
    // rounds fall at random: in the rounds that replace the sample by the
    // large user, within the replacement's measured time after the saved
    // copy appeared, a time that shrinks after a kill that came too late;
    // in the others anywhere in the update, around an aim that shrinks
    // after a kill that came too late (the package applied) and grows after
    // one that came before the replacement began. Six kills at least, more
    // (up to 29) until three of them came during the replacement.
    qint64 aimUs = 0;
    qint64 replacementUs = 0;
    int withinReplacement = 0;
    int applied = 0;
    const int rounds = 7;
    const int maxRounds = 30;
    const QString savedCopy = bench.usersPath("Ozri_old.2kxu");
    for (int round = 0; round < rounds || (withinReplacement < 3 && round < maxRounds); ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const bool toLarge = round % 2 == 0;
        ASSERT_TRUE(QFile::copy(toLarge ? large : sample, bench.usersPath("Ozri.2kxu")));
        bench.helper.reset();
        QFile::remove(running);
        testsupport::ChildProcess child([&] { return startUp(bench, running); });
        for (int waited = 0; waited < 60000 && !QFile::exists(running); ++waited)
            ::usleep(1000);
        ASSERT_TRUE(QFile::exists(running));
        QElapsedTimer timer;
        timer.start();
        if (round == 0) {
            while (!QFile::exists(savedCopy) && timer.elapsed() < 120000)
                ::usleep(200);
            const qint64 replacementStartUs = timer.nsecsElapsed() / 1000;
            ASSERT_EQ(child.wait(120000).exitCode, 0);
            aimUs = timer.nsecsElapsed() / 2000;
            replacementUs = std::max<qint64>(timer.nsecsElapsed() / 1000 - replacementStartUs, 1000);
        } else if (toLarge) {
            while (!QFile::exists(savedCopy) && timer.elapsed() < 120000)
                ::usleep(200);
            ::usleep(static_cast<useconds_t>(std::uniform_int_distribution<qint64>(0, replacementUs)(random)));
            child.kill(SIGKILL);
        } else {
            ::usleep(static_cast<useconds_t>(std::uniform_int_distribution<qint64>(aimUs / 2, aimUs * 3 / 2)(random)));
            child.kill(SIGKILL);
        }
        const bool waiting = QFile::exists(bench.usersPath("Ozri.2kxu"));
        const bool replacing = QFile::exists(bench.usersPath("Ozri_old.2kxu"));
        if (waiting && replacing)
            ++withinReplacement;
        if (!waiting && round > 0)
            ++applied;
        if (!waiting && toLarge && round > 0)
            replacementUs = std::max<qint64>(replacementUs * 4 / 5, 1000);
        if (!waiting && !toLarge)
            aimUs = aimUs * 4 / 5;
        else if (waiting && !replacing && !toLarge)
            aimUs = aimUs * 5 / 4;

        loadUserRoot(bench);
        bench.helper = std::make_unique<UpdateHelper>(&bench.engine, &bench.store(), bench.access->getDesktopAdmin());
        EXPECT_EQ(bench.materialsOf("OZRI"), toLarge ? largeMaterials() : kSampleMaterials);
        EXPECT_FALSE(bench.store().getUserNames().contains("OZRI_old"));
        EXPECT_FALSE(QFile::exists(bench.usersPath("Ozri.2kxu")));
        EXPECT_FALSE(QFile::exists(bench.usersPath("Ozri_old.2kxu")));
        EXPECT_EQ(bench.store().getUserNames().size(), 2);
    }
    EXPECT_GE(withinReplacement, 3) << applied << " kills came after the update";

    // A whole fresh start-up loads the same factory user.
    const QStringList last = bench.materialsOf("OZRI");
    ASSERT_TRUE(bench.startUp());
    EXPECT_EQ(bench.materialsOf("OZRI"), last);
}

} // namespace
