// Saves of the data store killed at random moments: a child process with a
// store over a user root repeats edits and saves (a user file, the selected
// program's material file, a whole user with its material and template
// files, a new material, a program copy, a user's new code), each save
// carrying a higher version, and is killed with SIGKILL at a random moment
// within the time of some rounds of saves, as long as one round took in a
// saver run to its end before. After every kill a
// fresh store's start-up on the same root loads without an error, its data
// passes the schema check, every file holds a complete version no older
// than the last finished save, and the only temporary files left are those
// of new files whose first save was interrupted.

#include "Interfaces/DataInterface/DataStoreParser.h"

#include "DataKeeping/Access/EventLog.h"
#include "Interfaces/DataInterface/PresentationProperties.h"
#include "SystemAccess/FSLib/AtomicFileHelpers.h"
#include "tests/Interfaces/DataInterface/SampleStore.h"
#include "tests/Interfaces/DataInterface/TreeEdit.h"
#include "tests/support/ChildProcess.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QQmlEngine>

#include <csignal>
#include <limits>
#include <random>
#include <unistd.h>

namespace {

using datastoretest::SampleStore;
using datastoretest::StoreRoot;
using datastoretest::treeValue;

// The program's burn duration carries the version above this base; the
// sample's own value lies below it.
constexpr int kDurationBase = 1000;

void discardMessages(QtMsgType, const QMessageLogContext&, const QString&) {}

int indexOfMaterial(const QJsonObject& user, const QString& code)
{
    const QJsonArray materials = user.value("_MaterialCollection").toArray();
    for (int index = 0; index < materials.size(); ++index) {
        if (treeValue(materials.at(index), {"Description", "Identification", "Code"}).toString() == code)
            return index;
    }
    return -1;
}

// The versions of the files the saver edits, as a store loaded them: the
// user file's background text, the material file's burn duration and the
// number in the reserved user's code.
struct Versions
{
    int user = -1;
    int program = -1;
    int reserved = -1;
};

const QString kReservedCode = QStringLiteral("Factory");

Versions versionsOf(const QJsonObject& root)
{
    const QJsonObject labor = root.value("Labor").toObject();
    const int zirconia = indexOfMaterial(labor, "Zirconia");
    const QJsonValue duration = treeValue(labor, {"_MaterialCollection", QString::number(zirconia), "List", "Program",
                                                  "0", "Sinter", "Process", "Phase1", "Burn", "Duration"});
    Versions versions;
    versions.user = treeValue(labor, {"User", "Presentation", "Background"}).toString().toInt();
    versions.program = std::max(0, duration.toInt() - kDurationBase);
    const QString reserved = treeValue(root.value("Ozri"), {"User", "Identification", "Code"}).toString();
    versions.reserved = reserved.startsWith(kReservedCode) ? reserved.mid(kReservedCode.size()).toInt() : 0;
    return versions;
}

// The saver: loads the store over the root, tells that it runs, then edits
// and saves with ever higher versions, recording each finished round, for
// the given number of rounds.
int saveRounds(const StoreRoot& root, const QString& running, const QString& finished, int rounds)
{
    qInstallMessageHandler(discardMessages);
    EventLog log(false);
    DataStoreParser store(&log, nullptr);
    if (!store.loadModel(root.path(StoreRoot::mcqsSchemes)))
        return 2;
    store.parseDataFolder(root.path(StoreRoot::mcqsUsers), false);
    if (!store.setSelectedUser("Labor") || !store.setSelectedMaterial("Zirconia") ||
        !store.setSelectedProgram("Classic") || !store.getCurrentSinterCurve())
        return 3;
    int version = versionsOf(QJsonObject::fromVariantMap(store.getRootData())).user;
    QString reserved = store.getUserPropertiesByNode(QStringLiteral("Ozri"))->getCode();
    QFile(running).open(QIODevice::WriteOnly);
    for (int round = 0; round < rounds; ++round) {
        ++version;
        store.getCurrentUser()->setUserPresentationBackground(QString::number(version));
        store.getCurrentUser()->boxOutOfClassMemberToDataObject();
        store.saveUser("Labor");
        store.getCurrentSinterCurve()->setMaterialListProgramSinterProcessPhase1BurnDuration(kDurationBase + version);
        store.getCurrentSinterCurve()->boxOutOfClassMemberToDataObject();
        store.saveSelectedProgram();
        store.saveUserInternal(reserved);
        store.createMaterial("Labor", QStringLiteral("K%1").arg(version));
        store.copyProgram("Labor", "Zirconia", "Classic", QStringLiteral("C%1").arg(version));
        store.renameUser(kReservedCode + QString::number(version), reserved);
        reserved = kReservedCode + QString::number(version);
        const QByteArray done = QByteArray::number(version);
        SaveFileAtomicHelper(finished, done.constData(), done.size(), false);
        log.clear();
    }
    return 0;
}

// Waits until the saver tells that it runs.
bool waitUntilRunning(const QString& running)
{
    for (int waited = 0; waited < 60000 && !QFile::exists(running); ++waited)
        ::usleep(1000);
    return QFile::exists(running);
}

int finishedVersion(const QString& finished)
{
    QFile done(finished);
    return done.open(QIODevice::ReadOnly) ? done.readAll().toInt() : 0;
}

// The tree with a template code for every material that has none. A
// material made at the presets carries the empty template code, which the
// schema refuses; the check looks past that.
QJsonObject withTemplateCodes(QJsonObject root)
{
    for (auto user = root.begin(); user != root.end(); ++user) {
        QJsonObject object = user.value().toObject();
        QJsonArray materials = object.value("_MaterialCollection").toArray();
        for (int index = 0; index < materials.size(); ++index) {
            QJsonObject material = materials.at(index).toObject();
            QJsonObject description = material.value("Description").toObject();
            if (description.value("TemplateCode").toString().isEmpty())
                description["TemplateCode"] = QStringLiteral("Veneer");
            material["Description"] = description;
            materials[index] = material;
        }
        object["_MaterialCollection"] = materials;
        user.value() = object;
    }
    return root;
}

// The temporary files below folder whose own file exists: a save of an
// existing file that left its temporary file behind.
QStringList temporaryFilesBesideTheirFiles(const QString& folder)
{
    QStringList files;
    QDirIterator it(folder, {QStringLiteral("*.tmp")}, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        if (QFile::exists(file.chopped(4)))
            files.append(file);
    }
    return files;
}

TEST(DataStoreSaveKillTest, KilledSavesLeaveCompleteFilesThatTheStartUpLoads)
{
    QQmlEngine engine;
    SampleStore sample(&engine);
    ASSERT_TRUE(QDir().mkpath(sample.root.path("ovendata/log")));
    const QString running = sample.root.path("saver.running");
    const QString finished = sample.root.path("saver.finished");

    // One round of saves in a saver like the killed ones, timed from its
    // start to its end.
    testsupport::ChildProcess timed([&] { return saveRounds(sample.root, running, finished, 1); });
    ASSERT_TRUE(waitUntilRunning(running));
    QElapsedTimer roundTime;
    roundTime.start();
    ASSERT_TRUE(timed.wait(600000).succeeded());
    const qint64 roundUs = roundTime.nsecsElapsed() / 1000;
    const int measured = finishedVersion(finished);
    ASSERT_GT(measured, 0);

    const unsigned seed = std::random_device()();
    SCOPED_TRACE("seed " + std::to_string(seed) + ", round of saves " + std::to_string(roundUs) + " us");
    std::mt19937 random(seed);
    // A kill comes within the window, at first four rounds' time: on
    // average about one and a half rounds finish before it. A kill before
    // which no round finished doubles the window (up to sixty-four rounds'
    // time), so that a machine that has become slower than at the
    // measurement still lets rounds finish between the kills.
    qint64 windowUs = 4 * roundUs;
    const qint64 maxWindowUs = 64 * roundUs;

    // Ten kills at least; more, until more rounds of saves finished than
    // there were kills, so that the kills did not all hit the start of the
    // loop.
    const int rounds = 10;
    const int maxRounds = 40;
    int highest = 0;
    for (int round = 0; round < rounds || (highest - measured <= rounds && round < maxRounds); ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        QFile::remove(running);
        testsupport::ChildProcess saver(
            [&] { return saveRounds(sample.root, running, finished, std::numeric_limits<int>::max()); });
        const int finishedBefore = finishedVersion(finished);
        ASSERT_TRUE(waitUntilRunning(running));
        ::usleep(static_cast<useconds_t>(std::uniform_int_distribution<qint64>(0, windowUs)(random)));
        saver.kill(SIGKILL);
        const int lastFinished = finishedVersion(finished);
        SCOPED_TRACE("window " + std::to_string(windowUs) + " us");
        if (lastFinished == finishedBefore)
            windowUs = std::min(2 * windowUs, maxWindowUs);

        DataStoreAccess access(&engine);
        ASSERT_TRUE(sample.root.init(access));
        DataStoreParser& store = *access.getDataStoreParser();
        for (const testsupport::ExpectedEntry& entry : datastoretest::dumpedEntries(store.getEventLogAsJson()))
            EXPECT_NE(entry.level, 'E') << entry;
        EXPECT_TRUE(store.validateUserTree(withTemplateCodes(QJsonObject::fromVariantMap(store.getRootData()))));
        EXPECT_EQ(store.getUserNames().size(), 2);
        const Versions versions = versionsOf(QJsonObject::fromVariantMap(store.getRootData()));
        EXPECT_GE(versions.user, lastFinished);
        EXPECT_GE(versions.program, lastFinished);
        EXPECT_GE(versions.reserved, lastFinished);
        EXPECT_EQ(temporaryFilesBesideTheirFiles(sample.userPath(QString())), QStringList());
        highest = std::max(highest, versions.user);
        store.cleanupStoredLog(true);
    }
    // The kills did not all hit the start of the loop.
    EXPECT_GT(highest - measured, rounds);
}

} // namespace
