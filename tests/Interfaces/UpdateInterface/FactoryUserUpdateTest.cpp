// The factory-user update at start-up on the real data store over a copy of
// the sample data, with packages that the store's own export made from
// edited copies of the factory user.

#include "Interfaces/DataInterface/DataStoreArchive.h"
#include "Interfaces/DataInterface/DataStoreParser.h"
#include "Interfaces/UpdateInterface/CustomerUpdateInfo.h"
#include "tests/Interfaces/DataInterface/TreeEdit.h"
#include "tests/Interfaces/UpdateInterface/FactoryUserBench.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/HangBound.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlComponent>
#include <QUrl>

#include <sys/stat.h>

namespace {

using datastoretest::setTreeValue;
using updatetest::ChangeItem;
using updatetest::FactoryUserBench;
using updatetest::materialKeys;
using updatetest::programKeys;

// Short names for the type values expected in change items.
constexpr int kMaterial = CustomerUpdateInfo::CUT_Material;
constexpr int kProgram = CustomerUpdateInfo::CUT_Program;

class FactoryUserUpdateTest : public ::testing::Test
{
protected:
    void setProgramValue(DataStoreParser& store, const QString& material, const QString& program,
                         const QStringList& below, const QJsonValue& value)
    {
        // Because the ASSERT sits in a helper, a failure only leaves this helper and does not stop
        // the test.
        const QStringList keys = programKeys(store, material, program, below);
        ASSERT_FALSE(keys.isEmpty());
        setTreeValue(store, keys, value);
    }

    FactoryUserBench bench;
};

TEST_F(FactoryUserUpdateTest, NeverComparedMembersListNothingAndTheFactoryUserIsStillReplaced)
{
    ASSERT_TRUE(bench.makePackage([this](DataStoreParser& store) {
        // All three members are ones the comparison ignores.
        setProgramValue(store, "Ceramic", "Glaze", {"Identification", "Version"}, "1.2.3.4");
        setProgramValue(store, "Ceramic", "Glaze", {"NightBurn"}, true);
        setProgramValue(store, "Ceramic", "Glaze", {"Process", "Burn", "PhaseDuration"}, 77);
    }));
    ASSERT_TRUE(bench.startUp());
    EXPECT_TRUE(bench.changes().isEmpty());
    // Nothing is listed, yet the package's version is installed, so the replacement still took
    // place.
    EXPECT_EQ(bench.factoryValue(programKeys(bench.store(), "Ceramic", "Glaze", {"Identification", "Version"})),
              QJsonValue("1.2.3.4"));
}

TEST_F(FactoryUserUpdateTest, NewMaterialIsOneItemWithoutItsPrograms)
{
    ASSERT_TRUE(bench.makePackage([](DataStoreParser& store) {
        // A copy of Ceramic under a new code gives the package one extra material.
        ASSERT_TRUE(store.copyMaterialToUserInternal("OZRI", "Ceramic", "OZRI", "Porcelain", QString()));
    }));
    ASSERT_TRUE(bench.startUp());
    // A material item has an empty program and modified set to false; Porcelain's programs are not
    // listed on their own.
    EXPECT_EQ(bench.changes(), (QList<ChangeItem>{{kMaterial, "Porcelain", "", false}}));
    EXPECT_EQ(bench.materialsOf("OZRI"), (QStringList{"Ceramic", "Metal", "Porcelain"}));
}

TEST_F(FactoryUserUpdateTest, NewProgramOfAnInstalledMaterialIsNotModified)
{
    ASSERT_TRUE(bench.makePackage([](DataStoreParser& store) {
        // Ceramic has no Oxidation of its own, so the copy reaches the change list as a new
        // program, not a modified one.
        ASSERT_TRUE(store.copyProgramToUser("OZRI", "Metal", "Oxidation", "OZRI", "Ceramic", "Oxidation", QString(),
                                            QString(), false));
    }));
    ASSERT_TRUE(bench.startUp());
    EXPECT_EQ(bench.changes(), (QList<ChangeItem>{{kProgram, "Ceramic", "Oxidation", false}}));
}

TEST_F(FactoryUserUpdateTest, ColourAloneMakesAProgramModified)
{
    ASSERT_TRUE(bench.makePackage([this](DataStoreParser& store) {
        setProgramValue(store, "Ceramic", "Glaze", {"Presentation", "Colour"}, 7);
    }));
    ASSERT_TRUE(bench.startUp());
    EXPECT_EQ(bench.changes(), (QList<ChangeItem>{{kProgram, "Ceramic", "Glaze", true}}));
}

TEST_F(FactoryUserUpdateTest, ProgramOfAnotherKindIsModified)
{
    // Metal's Oxidation comes back as a copy of Ceramic's Dry program.
    ASSERT_TRUE(bench.makePackage([](DataStoreParser& store) {
        // The program keeps Metal's Oxidation code but carries Drying's kind and content.
        ASSERT_TRUE(store.copyProgramToUser("OZRI", "Ceramic", "Drying", "OZRI", "Metal", "Oxidation", QString(),
                                            QString(), true));
    }));
    ASSERT_TRUE(bench.startUp());
    EXPECT_EQ(bench.changes(), (QList<ChangeItem>{{kProgram, "Metal", "Oxidation", true}}));
}

TEST_F(FactoryUserUpdateTest, EveryStartUpEndsWithoutPackageAndStagingAndWithTheUserSelectedBefore)
{
    ASSERT_TRUE(bench.makePackage([this](DataStoreParser& store) {
        setProgramValue(store, "Ceramic", "Glaze", {"Presentation", "Colour"}, 7);
        // Selects another user in the store that makes the package. After start-up, no material or
        // program may be left selected.
        store.setSelectedUser("Labor");
    }));
    // A leftover folder stands for an earlier run's staging; start-up must remove the whole
    // staging root.
    QDir().mkpath(bench.stagingRoot() + "/Left");
    ASSERT_TRUE(bench.startUp());
    EXPECT_FALSE(QFile::exists(bench.usersPath("Ozri.2kxu")));
    EXPECT_FALSE(QFile::exists(bench.usersPath("Ozri_old.2kxu")));
    EXPECT_FALSE(QFileInfo::exists(bench.stagingRoot()));
    EXPECT_EQ(bench.store().getSelectedMaterial(), QString());
    EXPECT_EQ(bench.store().getSelectedProgram(), QString());
    EXPECT_FALSE(bench.store().getUserNames().contains("OZRI_old"));

    // Without a package only the staging root goes.
    QDir().mkpath(bench.stagingRoot() + "/Left");
    // The user list before a start-up with no package; it must come out the same.
    const QStringList users = bench.store().getUserNames();
    ASSERT_TRUE(bench.startUp());
    EXPECT_FALSE(QFileInfo::exists(bench.stagingRoot()));
    EXPECT_EQ(bench.store().getUserNames(), users);
    EXPECT_TRUE(bench.changes().isEmpty());
}

TEST_F(FactoryUserUpdateTest, IdentificationEndsWithTheRememberedUserSelected)
{
    // An empty edit gives a package equal to the installed user.
    ASSERT_TRUE(bench.makePackage([](DataStoreParser&) {}));
    bench.access = std::make_unique<DataStoreAccess>(&bench.engine);
    ASSERT_TRUE(bench.root.init(*bench.access));
    ASSERT_TRUE(bench.store().setSelectedUser("Labor"));
    ASSERT_TRUE(bench.store().setSelectedMaterial("Layering"));
    // The start-up is built by hand so that a user and material can be selected between the load
    // and the helper. The checks right after construction show the update ran in the constructor.
    bench.helper = std::make_unique<UpdateHelper>(&bench.engine, &bench.store(), bench.access->getDesktopAdmin());
    EXPECT_EQ(bench.store().getSelectedUser(), QString("Labor"));
    // The remembered user stays selected, but its material selection is cleared.
    EXPECT_EQ(bench.store().getSelectedMaterial(), QString());
}

TEST_F(FactoryUserUpdateTest, PackageThatIsNoTarIsReportedAndDeleted)
{
    ASSERT_TRUE(bench.makePackage([](DataStoreParser&) {}));
    QFile package(bench.usersPath("Ozri.2kxu"));
    // Replaces the package with plain text that is not a tar archive.
    ASSERT_TRUE(package.open(QIODevice::WriteOnly | QIODevice::Truncate));
    package.write("no archive");
    package.close();
    ASSERT_TRUE(bench.startUp());
    EXPECT_TRUE(bench.changes().isEmpty());
    EXPECT_FALSE(QFile::exists(bench.usersPath("Ozri.2kxu")));
    EXPECT_EQ(bench.materialsOf("OZRI"), (QStringList{"Ceramic", "Metal"}));
    const QJsonObject log = bench.store().getEventLogAsJson();
    // The failure is checked through the event log text.
    EXPECT_TRUE(QJsonDocument(log).toJson().contains("identify failed"));
}

// The states of an interrupted replacement, prepared on disk: the repair at
// the next start brings "OZRI" back and the update runs again.
TEST_F(FactoryUserUpdateTest, InterruptedReplacementsAreRepairedAndTheUpdateRunsAgain)
{
    // Each state adds one step to the previous one: exported, then renameUser, then forced removal
    // of OZRI_old.
    for (const char* state : {"exported", "renamed", "removed"}) {
        SCOPED_TRACE(state);
        ASSERT_TRUE(bench.makePackage([this](DataStoreParser& store) {
            setProgramValue(store, "Ceramic", "Glaze", {"Identification", "Version"}, "9.9.9.9");
        }));
        bench.access = std::make_unique<DataStoreAccess>(&bench.engine);
        ASSERT_TRUE(bench.root.init(*bench.access));
        // Writes the saved copy Ozri_old.2kxu next to the package.
        ASSERT_TRUE(bench.store().exportUser(bench.usersPath(), "OZRI", "Ozri_old"));
        if (QByteArray(state) != "exported") {
            ASSERT_TRUE(bench.store().renameUser("OZRI_old", "OZRI"));
        }
        if (QByteArray(state) == "removed") {
            ASSERT_TRUE(bench.store().removeUserForced("OZRI_old", true));
        }
        // Dropping access makes startUp load what is on disk.
        bench.access.reset();

        ASSERT_TRUE(bench.startUp());
        EXPECT_TRUE(bench.store().getUserNames().contains("OZRI"));
        EXPECT_FALSE(bench.store().getUserNames().contains("OZRI_old"));
        // The edited version shows the package was applied after the repair.
        EXPECT_EQ(bench.factoryValue(programKeys(bench.store(), "Ceramic", "Glaze", {"Identification", "Version"})),
                  QJsonValue("9.9.9.9"));
        EXPECT_FALSE(QFile::exists(bench.usersPath("Ozri_old.2kxu")));
        EXPECT_FALSE(QFile::exists(bench.usersPath("Ozri.2kxu")));
    }
}

// A FIFO in the saved copy's place, with the factory user gone, is no saved
// copy: the start-up neither waits for a writer nor imports anything. A
// start-up that waited would never end; the bound is far above a start-up
// that repairs from a real saved copy, as the child's fork and a starved
// machine may multiply that time.
TEST_F(FactoryUserUpdateTest, SavedCopyThatIsAFifoDoesNotHoldTheStartUp)
{
    // Leaves no factory user behind and drops helper and access, so the next start reads only the
    // disk. The ASSERTs return from the lambda only.
    const auto removeFactoryUser = [this] {
        ASSERT_TRUE(bench.store().renameUser("OZRI_old", "OZRI"));
        ASSERT_TRUE(bench.store().removeUserForced("OZRI_old", true));
        bench.helper.reset();
        bench.access.reset();
    };
    bench.access = std::make_unique<DataStoreAccess>(&bench.engine);
    ASSERT_TRUE(bench.root.init(*bench.access));
    // A real saved copy first, to time a start-up that repairs from it.
    ASSERT_TRUE(bench.store().exportUser(bench.usersPath(), "OZRI", "Ozri_old"));
    removeFactoryUser();
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(bench.startUp());
    // This time feeds the child's bound through hangBoundMs(repairMs).
    const qint64 repairMs = clock.elapsed();
    ASSERT_TRUE(bench.store().getUserNames().contains("OZRI"));

    removeFactoryUser();
    // Opening a FIFO for reading blocks until a writer opens it, so this start-up runs in a child
    // with a time bound.
    ASSERT_EQ(::mkfifo(QFile::encodeName(bench.usersPath("Ozri_old.2kxu")).constData(), 0600), 0);
    // The child returns 0 only if startUp succeeds and OZRI is still absent, showing that nothing
    // was imported.
    const platform::ProcessResult child = testsupport::ChildProcess::run(
        [this] { return bench.startUp() && !bench.store().getUserNames().contains("OZRI") ? 0 : 1; },
        testsupport::hangBoundMs(repairMs));
    EXPECT_FALSE(child.timedOut) << "repair: " << repairMs << " ms";
    EXPECT_TRUE(child.succeeded());
}

// The import of the package fails after the installed factory user was
// removed: the package is broken when its extraction starts.
TEST_F(FactoryUserUpdateTest, FailedImportBringsTheSavedFactoryUserBack)
{
    ASSERT_TRUE(bench.makePackage([](DataStoreParser& store) {
        ASSERT_TRUE(store.copyMaterialToUserInternal("OZRI", "Ceramic", "OZRI", "Porcelain", QString()));
    }));
    bench.access = std::make_unique<DataStoreAccess>(&bench.engine);
    ASSERT_TRUE(bench.root.init(*bench.access));
    bool injected = false;
    // Spoiled once the factory user is gone, before the package is read again.
    QObject::connect(&bench.store(), &DataStoreParser::xUserNames, [&] {
        const QStringList users = bench.store().getUserNames();
        if (injected || users.contains("OZRI") || users.contains("OZRI_old"))
            return;
        injected = true;
        QFile package(bench.usersPath("Ozri.2kxu"));
        package.open(QIODevice::WriteOnly | QIODevice::Truncate);
        package.write("broken");
    });
    // Building the helper runs the update with the hook connected.
    bench.helper = std::make_unique<UpdateHelper>(&bench.engine, &bench.store(), bench.access->getDesktopAdmin());
    // Shows that the update reached the moment with no factory user listed.
    ASSERT_TRUE(injected);
    EXPECT_EQ(bench.materialsOf("OZRI"), (QStringList{"Ceramic", "Metal"}));
    EXPECT_FALSE(bench.store().getUserNames().contains("OZRI_old"));
    EXPECT_TRUE(bench.changes().isEmpty());
    EXPECT_FALSE(QFile::exists(bench.usersPath("Ozri_old.2kxu")));
    EXPECT_FALSE(QFile::exists(bench.usersPath("Ozri.2kxu")));
    // A failed import still leaves no saved copy, no package and no staging root.
    EXPECT_FALSE(QFileInfo::exists(bench.stagingRoot()));

    // The next start finds the factory user as it was.
    ASSERT_TRUE(bench.startUp());
    EXPECT_EQ(bench.materialsOf("OZRI"), (QStringList{"Ceramic", "Metal"}));
}

// A view reads the list after a start-up with a package, and the enum.
TEST_F(FactoryUserUpdateTest, QmlReadsTheChangeList)
{
    ASSERT_TRUE(bench.makePackage([this](DataStoreParser& store) {
        ASSERT_TRUE(store.copyMaterialToUserInternal("OZRI", "Ceramic", "OZRI", "Porcelain", QString()));
        setProgramValue(store, "Ceramic", "Glaze", {"Presentation", "Colour"}, 7);
    }));
    ASSERT_TRUE(bench.startUp());
    // Loaded on the bench's engine, the one the helper was built with.
    QQmlComponent component(&bench.engine,
                            QUrl::fromLocalFile(QStringLiteral(KILN_UPDATE_QML_DIR "/CustomerUpdateChanges.qml")));
    const std::unique_ptr<QObject> view(component.create());
    ASSERT_TRUE(view) << component.errorString().toStdString();
    // The view exposes the item types as numbers: program 1, material 0.
    EXPECT_EQ(view->property("cutProgram").toInt(), 1);
    EXPECT_EQ(view->property("cutMaterial").toInt(), 0);
    EXPECT_EQ(view->property("count").toInt(), 2);
    // The list follows the package's material files, newest first; the
    // export writes them one after another, so Porcelain's time may fall
    // into the next second after Ceramic's.
    QStringList items = view->property("items").toStringList();
    // Sorted, because the order follows file times that may fall in the same second or the next.
    items.sort();
    EXPECT_EQ(items, (QStringList{"0|Porcelain||false", "1|Ceramic|Glaze|true"}));
}

TEST_F(FactoryUserUpdateTest, ApplyOperationsPassTheStoresResultsThrough)
{
    ASSERT_TRUE(bench.startUp());
    // The copy adds Metal to Labor's materials next to Layering and Zirconia.
    EXPECT_TRUE(bench.helper->applyNewMaterial("Metal"));
    EXPECT_EQ(bench.materialsOf("Labor"), (QStringList{"Layering", "Metal", "Zirconia"}));
    // An unknown material code gives false.
    EXPECT_FALSE(bench.helper->applyNewMaterial("NoSuchMaterial"));

    EXPECT_TRUE(bench.helper->applyNewProgram("Metal", "Oxidation", "Labor"));
    EXPECT_FALSE(bench.helper->applyNewProgram("Metal", "NoSuchProgram"));
    EXPECT_TRUE(bench.helper->replaceNewProgram("Metal", "Oxidation"));
    // An unknown user code gives false.
    EXPECT_FALSE(bench.helper->replaceNewProgram("Metal", "Oxidation", "NoSuchUser"));
    ASSERT_TRUE(bench.store().setSelectedUser("Labor"));
    ASSERT_TRUE(bench.store().setSelectedMaterial("Metal"));
    // Selects Labor's Metal so its program count can be read after the apply and replace calls.
    EXPECT_EQ(bench.store().getProgramNames().size(), 2);
}

} // namespace
