// A program copied from a material of one user into a material of another:
// added under a code made unique or replacing the program of the code, the
// source user taken from "ul" or from a desktop's folder, and the refusals;
// the lists stay as they are and no signal is emitted.

#include "Interfaces/DataInterface/DataStoreParser.h"

#include "tests/Interfaces/DataInterface/SampleStore.h"
#include "tests/Interfaces/DataInterface/StoreFiles.h"
#include "tests/Interfaces/DataInterface/StoreSignalRecorder.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QQmlEngine>
#include <QVariantMap>

namespace {

using datastoretest::SampleStore;
using datastoretest::storeEntry;
using datastoretest::StoreRoot;
using datastoretest::StoreSignalRecorder;
using datastoretest::valueAt;
using testsupport::ExpectedEntry;

class DataStoreParserProgramCopyTest : public ::testing::Test
{
protected:
    // Selects Labor and Layering so the name lists checked later describe them; reports of loading
    // and selection are discarded.
    void SetUp() override
    {
        ASSERT_TRUE(sample.load());
        ASSERT_TRUE(store().setSelectedUser(QStringLiteral("Labor")));
        ASSERT_TRUE(store().setSelectedMaterial(QStringLiteral("Layering")));
        sample.takeEntries();
    }

    DataStoreParser& store() { return sample.store(); }
    // Program [index] of the user's material of the code.
    QJsonObject program(const QString& node, const QString& material, int index)
    {
        // The node names the tree key (OZRI's is "Ozri"), materialIndex turns the material code
        // into its array position, and the path then runs through List and Program to the given
        // index.
        const QJsonObject user = sample.user(node);
        return valueAt(user, {"_MaterialCollection", QString::number(datastoretest::materialIndex(user, material)),
                              "List", "Program", QString::number(index)})
            .toObject();
    }
    QByteArray layeringFile() const
    {
        // Raw bytes of the destination material's file, to tell whether a copy reached the disk.
        return sample.root.dir.read(StoreRoot::mcqsUsers + QStringLiteral("/Labor/Layering.xml"));
    }
    // OZRI's Ceramic program into Labor's Layering.
    bool copyFromCeramic(const QString& program, const QString& newProgram, bool replace)
    {
        // The folder argument is empty here, so OZRI is looked up among the store's loaded users.
        return store().copyProgramToUser(QStringLiteral("OZRI"), QStringLiteral("Ceramic"), program,
                                         QStringLiteral("Labor"), QStringLiteral("Layering"), newProgram, QString(),
                                         QString(), replace);
    }
    // A desktop's folder holding copies of Labor's files under other codes.
    QString desktopWithUsers(const QStringList& codes)
    {
        // For each code, copies Labor's User.xml with its Code attribute rewritten, plus Labor's
        // Layering.xml, into one/<code>/; "Lab2" gives one/Lab2/User.xml with Code="Lab2", and the
        // returned folder is the desktop "one" holding them all.
        for (const QString& code : codes) {
            const QString base = StoreRoot::mcqsDesktops + QStringLiteral("/one/") + code + QLatin1Char('/');
            const QString labor = StoreRoot::mcqsUsers + QStringLiteral("/Labor/");
            QByteArray user = sample.root.dir.read(labor + QStringLiteral("User.xml"));
            user.replace("Code=\"Labor\"", "Code=\"" + code.toUtf8() + "\"");
            EXPECT_TRUE(sample.root.write(base + QStringLiteral("User.xml"), user));
            EXPECT_TRUE(sample.root.write(base + QStringLiteral("Layering.xml"),
                                          sample.root.dir.read(labor + QStringLiteral("Layering.xml"))));
        }
        return sample.root.path(StoreRoot::mcqsDesktops + QStringLiteral("/one"));
    }

    QQmlEngine engine;
    SampleStore sample{&engine};
};

TEST_F(DataStoreParserProgramCopyTest, WithoutReplaceTheCopyGetsAUniqueCodeAfterTheOthers)
{
    StoreSignalRecorder recorder(store());
    // Copies Ceramic's Dentin under the same code, without replace.
    ASSERT_TRUE(copyFromCeramic(QStringLiteral("Dentin"), QStringLiteral("Dentin"), false));

    // Layering already holds two programs, so the copy is appended at index 2; the source is
    // Ceramic's index 1, both of the Double kind.
    const QJsonObject copy = program(QStringLiteral("Labor"), QStringLiteral("Layering"), 2).value("Double").toObject();
    const QJsonObject source = program(QStringLiteral("Ozri"), QStringLiteral("Ceramic"), 1).value("Double").toObject();
    // Dentin is taken in Layering, so the code gets "_1" appended, and the order follows the two
    // existing programs as 3.
    EXPECT_EQ(valueAt(copy, {"Identification", "Code"}), QJsonValue("Dentin_1"));
    EXPECT_EQ(valueAt(copy, {"Presentation", "Order"}), QJsonValue(3));
    // Process and Loc are carried over unchanged.
    EXPECT_EQ(copy.value("Process"), source.value("Process"));
    EXPECT_EQ(valueAt(copy, {"Identification", "Loc"}), valueAt(source, {"Identification", "Loc"}));
    EXPECT_EQ(store().getLastProgramCode(), QStringLiteral("Dentin_1"));
    // The file on disk already carries the new code.
    EXPECT_TRUE(layeringFile().contains("Code=\"Dentin_1\""));
    // No signal fires and the name lists stay as they were: the program list does not gain
    // Dentin_1.
    EXPECT_TRUE(recorder.fired.isEmpty());
    EXPECT_EQ(store().getProgramNames(), (QStringList{"Wash", "Dentin"}));
    EXPECT_EQ(store().getMaterialNames(), (QStringList{"Layering", "Zirconia"}));
    EXPECT_EQ(store().getUserNames(), (QStringList{"Labor", "OZRI"}));
}

TEST_F(DataStoreParserProgramCopyTest, WithReplaceTheProgramOfTheCodeIsOverwrittenInPlace)
{
    // Glaze, Ceramic's first program, replaces Layering's Dentin.
    ASSERT_TRUE(copyFromCeramic(QStringLiteral("Glaze"), QStringLiteral("Dentin"), true));

    const QJsonObject replaced = program(QStringLiteral("Labor"), QStringLiteral("Layering"), 1);
    // The slot at index 1 now holds a Single program named Dentin, keeps Dentin's order 2 and
    // takes Glaze's process.
    ASSERT_TRUE(replaced.contains("Single"));
    EXPECT_EQ(valueAt(replaced, {"Single", "Identification", "Code"}), QJsonValue("Dentin"));
    EXPECT_EQ(valueAt(replaced, {"Single", "Presentation", "Order"}), QJsonValue(2));
    EXPECT_EQ(valueAt(replaced, {"Single", "Process"}),
              valueAt(program(QStringLiteral("Ozri"), QStringLiteral("Ceramic"), 0), {"Single", "Process"}));
    // Nothing is appended behind it.
    EXPECT_TRUE(program(QStringLiteral("Labor"), QStringLiteral("Layering"), 2).isEmpty());
    EXPECT_EQ(store().getLastProgramCode(), QStringLiteral("Dentin"));
}

TEST_F(DataStoreParserProgramCopyTest, ASourceUserComesFromADesktopFolderThatHoldsItAlone)
{
    // A desktop folder holding only Lab2, a copy of Labor under another code.
    const QString folder = desktopWithUsers({QStringLiteral("Lab2")});
    // With the folder given, Lab2 is read from it although the store has no such user, and Wash
    // lands as the second program of OZRI's Metal.
    ASSERT_TRUE(store().copyProgramToUser(QStringLiteral("Lab2"), QStringLiteral("Layering"), QStringLiteral("Wash"),
                                          QStringLiteral("OZRI"), QStringLiteral("Metal"), QStringLiteral("Wash"),
                                          QString(), folder, false));
    EXPECT_EQ(
        valueAt(program(QStringLiteral("Ozri"), QStringLiteral("Metal"), 1), {"Single", "Identification", "Code"}),
        QJsonValue("Wash"));
    // The desktop user is not added to the store's user list.
    EXPECT_EQ(store().getUserNames(), (QStringList{"Labor", "OZRI"}));
}

struct CopyCase
{
    const char* name;
    QStringList desktopUsers;
    QStringList codes; // source user, material, program, destination user, material, new program
    bool replace;
    // The log entries the refusal is expected to leave, compared in order.
    QList<ExpectedEntry> reports;
};

class DataStoreParserProgramCopyCaseTest : public DataStoreParserProgramCopyTest,
                                           public ::testing::WithParamInterface<CopyCase>
{
};

TEST_P(DataStoreParserProgramCopyCaseTest, RefusesWithItsReportAndWritesNothing)
{
    // An empty desktop list means no folder, so the source user is looked up in the store.
    const QString folder = GetParam().desktopUsers.isEmpty() ? QString() : desktopWithUsers(GetParam().desktopUsers);
    // Drops reports from building the desktop folder so only the refusal's report is compared.
    sample.takeEntries();
    // Snapshots of the user files, the destination file and the tree, each compared afterwards to
    // show a refusal writes nothing.
    const QStringList before = datastoretest::filesBelow(sample.userPath(QString()));
    const QByteArray file = layeringFile();
    const QVariantMap data = store().getRootData();
    const QStringList c = GetParam().codes;

    EXPECT_FALSE(store().copyProgramToUser(c.at(0), c.at(1), c.at(2), c.at(3), c.at(4), c.at(5), QString(), folder,
                                           GetParam().replace));

    EXPECT_EQ(sample.takeEntries(), GetParam().reports);
    EXPECT_EQ(datastoretest::filesBelow(sample.userPath(QString())), before);
    EXPECT_EQ(layeringFile(), file);
    EXPECT_EQ(store().getRootData(), data);
    // A refused copy leaves no last program code.
    EXPECT_EQ(store().getLastProgramCode(), QString());
}

// Empty program or new codes are reported as invalid; unknown source user, source material and
// destination material each name the missing code; replacing a code Layering lacks is refused; a
// desktop folder holding two users, or one user coded otherwise, is refused as a missing source
// user.
INSTANTIATE_TEST_SUITE_P(Cases, DataStoreParserProgramCopyCaseTest,
                         ::testing::Values(CopyCase{"EmptyProgram",
                                                    {},
                                                    {"OZRI", "Ceramic", "", "Labor", "Layering", "P"},
                                                    false,
                                                    {storeEntry('E', "invalid", "programcode is empty")}},
                                           CopyCase{"EmptyNewCode",
                                                    {},
                                                    {"OZRI", "Ceramic", "Glaze", "Labor", "Layering", ""},
                                                    false,
                                                    {storeEntry('E', "invalid", "new program code is empty")}},
                                           CopyCase{"UnknownSourceUser",
                                                    {},
                                                    {"Nobody", "Ceramic", "Glaze", "Labor", "Layering", "P"},
                                                    false,
                                                    {storeEntry('E', "Nobody", "missed user code key")}},
                                           CopyCase{"UnknownDestinationUser",
                                                    {},
                                                    {"OZRI", "Ceramic", "Glaze", "Nobody", "Layering", "P"},
                                                    false,
                                                    {storeEntry('E', "Nobody", "missed desktop user code key")}},
                                           CopyCase{"UnknownSourceMaterial",
                                                    {},
                                                    {"OZRI", "None", "Glaze", "Labor", "Layering", "P"},
                                                    false,
                                                    {storeEntry('E', "None", "missed material code key")}},
                                           CopyCase{"DestinationLacksTheMaterial",
                                                    {},
                                                    {"OZRI", "Ceramic", "Glaze", "Labor", "Ceramic", "P"},
                                                    false,
                                                    {storeEntry('E', "Ceramic", "missed desktop material code key")}},
                                           CopyCase{"ReplaceWithoutDestinationProgram",
                                                    {},
                                                    {"OZRI", "Ceramic", "Glaze", "Labor", "Layering", "Glaze"},
                                                    true,
                                                    {storeEntry('E', "Glaze", "missed desktop program code key")}},
                                           CopyCase{"TwoUsersInTheDesktopFolder",
                                                    {"Lab2", "Lab3"},
                                                    {"Lab2", "Layering", "Wash", "OZRI", "Metal", "P"},
                                                    false,
                                                    {storeEntry('E', "Lab2", "missed user code key")}},
                                           CopyCase{"TheDesktopsUserHasAnotherCode",
                                                    {"Lab3"},
                                                    {"Lab2", "Layering", "Wash", "OZRI", "Metal", "P"},
                                                    false,
                                                    {storeEntry('E', "Lab2", "missed user code key")}}),
                         [](const ::testing::TestParamInfo<CopyCase>& info) { return std::string(info.param.name); });

} // namespace
