// Restores of the data store killed at random moments: a child process with
// a store over a user root repeats three restores in turn (all users of a
// backup with three users, the factory users, all users of a backup with
// the sample's two) and is killed with SIGKILL at a random moment within
// the time that one whole turn of the three took in a restorer run to its
// end before. After every kill the user root's part of the start-up (the
// repair of interrupted saves, the recovery of an interrupted restore, the
// load of the user folders) holds
// the complete set of users of the last finished restore or of the one
// that was running: never a mix, never an empty user root. The child is
// forked from the test's store, whose schemas are loaded already; the
// start-up after the last kill is a whole fresh one.

#include "Interfaces/DataInterface/DataStoreParser.h"

#include "SystemAccess/FSLib/AtomicFileHelpers.h"
#include "SystemAccess/FSLib/PersistentFileLayer.h"
#include "tests/Interfaces/DataInterface/SampleStore.h"
#include "tests/Interfaces/DataInterface/StoreRoot.h"
#include "tests/support/ChildProcess.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QQmlEngine>

#include <algorithm>
#include <csignal>
#include <limits>
#include <random>
#include <unistd.h>

namespace {

using datastoretest::SampleStore;
using datastoretest::StoreRoot;

void discardMessages(QtMsgType, const QMessageLogContext&, const QString&) {}

// The users of a store by code, each with its materials.
QStringList usersOf(DataStoreParser& store)
{
    QStringList users;
    for (const QString& code : store.getUserNames()) {
        store.setSelectedUser(code);
        users.append(code + QLatin1Char(':') + store.getMaterialNames().join(QLatin1Char(',')));
    }
    users.sort();
    return users;
}

const QStringList kSampleUsers{"Labor:Layering,Zirconia", "OZRI:Ceramic,Metal"};
const QStringList kBackupUsers{"Anna:", "Labor:Layering", "OZRI:Ceramic,Metal"};
const QStringList kFactoryUsers{"OZRI:Ceramic,Metal"};

// The restores in turn; step n (from 1) is restore (n - 1) % 3.
struct Restores
{
    QString backup;
    QString sample;

    bool run(DataStoreParser& store, int step) const
    {
        switch ((step - 1) % 3) {
        case 0:
            return store.restoreData(backup);
        case 1:
            return store.restoreBaseSettings();
        default:
            return store.restoreData(sample);
        }
    }

    // The users on the disk after step (0: the sample's start).
    static QStringList usersAfter(int step)
    {
        if (step == 0)
            return kSampleUsers;
        static const QStringList* const sets[] = {&kBackupUsers, &kFactoryUsers, &kSampleUsers};
        return *sets[(step - 1) % 3];
    }
};

int finishedSteps(const QString& finished)
{
    QFile done(finished);
    return done.open(QIODevice::ReadOnly) ? done.readAll().toInt() : 0;
}

// The restorer: tells that it runs, then restores in turn from the step
// after the last finished one up to the last step, recording each finished
// step.
int restoreUpTo(DataStoreParser& store, const Restores& restores, const QString& running, const QString& finished,
                int lastStep)
{
    qInstallMessageHandler(discardMessages);
    QFile(running).open(QIODevice::WriteOnly);
    for (int step = finishedSteps(finished) + 1; step <= lastStep; ++step) {
        if (!restores.run(store, step))
            return 3;
        const QByteArray done = QByteArray::number(step);
        SaveFileAtomicHelper(finished, done.constData(), done.size(), false);
        store.cleanupStoredLog(true);
    }
    return 0;
}

// Waits until the restorer tells that it runs.
bool waitUntilRunning(const QString& running)
{
    for (int waited = 0; waited < 60000 && !QFile::exists(running); ++waited)
        ::usleep(1000);
    return QFile::exists(running);
}

// The start-up's steps for the user root, on a store with its schemas.
QStringList usersAfterStartUp(DataStoreParser& store, const QString& users)
{
    PersistentFileLayer(users, QLatin1Char('/')).RemoveAll();
    store.desasterRecovery();
    store.parseDataFolder(users, false);
    return usersOf(store);
}

TEST(DataStoreRestoreKillTest, KilledRestoresLeaveTheOldOrTheNewUsersWhole)
{
    QQmlEngine engine;
    SampleStore sample(&engine);
    ASSERT_TRUE(sample.load());
    DataStoreParser& store = sample.store();
    DataStoreArchive& archive = *store.getDataStoreArchive();
    const QString users = sample.userPath(QString());
    Restores restores{sample.root.path("backup"), sample.root.path("sample")};
    ASSERT_TRUE(archive.copyFolder(users, restores.sample, false));
    ASSERT_TRUE(archive.copyFolder(users, restores.backup, false));
    ASSERT_TRUE(QFile::remove(restores.backup + "/Labor/Zirconia.xml"));
    ASSERT_TRUE(sample.root.writeUser("../../backup/Anna", "Anna"));
    const QString factory = sample.root.path("factory");
    ASSERT_TRUE(archive.copyFolder(users, factory, false));
    ASSERT_TRUE(QDir(factory + "/Labor").removeRecursively());
    ASSERT_TRUE(archive.exportFolder(sample.root.path(StoreRoot::mcqsSchemes + "/@recovery.tar"), QString(), false,
                                     factory));

    const QString running = sample.root.path("restorer.running");
    const QString finished = sample.root.path("restorer.finished");
    // One whole turn in a restorer like the killed ones, timed from its
    // start to its end; it ends with the sample's users, as they began.
    const int turn = 3;
    testsupport::ChildProcess timed([&] { return restoreUpTo(store, restores, running, finished, turn); });
    ASSERT_TRUE(waitUntilRunning(running));
    QElapsedTimer turnTime;
    turnTime.start();
    ASSERT_TRUE(timed.wait(600000).succeeded());
    const qint64 turnUs = turnTime.nsecsElapsed() / 1000;
    ASSERT_EQ(finishedSteps(finished), turn);
    ASSERT_EQ(usersAfterStartUp(store, users), Restores::usersAfter(turn));

    const unsigned seed = std::random_device()();
    SCOPED_TRACE("seed " + std::to_string(seed) + ", turn " + std::to_string(turnUs) + " us");
    std::mt19937 random(seed);
    // A kill comes within the window, at first one turn's time: on average
    // about one restore finishes before it. A round in which no restore
    // finished doubles the window (up to sixteen turns), so that a machine
    // that has become slower than at the measurement still lets restores
    // finish between the kills.
    qint64 windowUs = turnUs;
    const qint64 maxWindowUs = 16 * turnUs;

    // Eight kills at least; more, until more than half of them came after
    // a finished restore, so that the kills did not all hit the start of
    // the loop.
    const int rounds = 8;
    const int maxRounds = 32;
    auto killedSteps = [&] { return finishedSteps(finished) - turn; };
    QStringList loaded;
    for (int round = 0; round < rounds || (killedSteps() <= rounds / 2 && round < maxRounds); ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        QFile::remove(running);
        testsupport::ChildProcess restorer(
            [&] { return restoreUpTo(store, restores, running, finished, std::numeric_limits<int>::max()); });
        const int stepsBefore = finishedSteps(finished);
        ASSERT_TRUE(waitUntilRunning(running));
        ::usleep(static_cast<useconds_t>(std::uniform_int_distribution<qint64>(0, windowUs)(random)));
        restorer.kill(SIGKILL);
        const int steps = finishedSteps(finished);
        SCOPED_TRACE("finished steps " + std::to_string(steps) + ", window " + std::to_string(windowUs) + " us");
        if (steps == stepsBefore)
            windowUs = std::min(2 * windowUs, maxWindowUs);

        loaded = usersAfterStartUp(store, users);
        EXPECT_TRUE(loaded == Restores::usersAfter(steps) || loaded == Restores::usersAfter(steps + 1))
            << loaded.join(QLatin1Char(' ')).toStdString();
        EXPECT_FALSE(QFile::exists(sample.userPath(QStringLiteral("@recovery.tar"))));
    }
    EXPECT_GT(killedSteps(), rounds / 2);

    DataStoreAccess fresh(&engine);
    ASSERT_TRUE(sample.root.init(fresh));
    EXPECT_EQ(usersOf(*fresh.getDataStoreParser()), loaded);
}

} // namespace
