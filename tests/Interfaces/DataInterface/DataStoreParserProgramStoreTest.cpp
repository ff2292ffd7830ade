// The data store's stored running programs: the four slots read back from
// their files into program objects of the data classes at start-up and on
// request, and what the oven states read of them.

#include "Interfaces/DataInterface/DataStoreParser.h"

#include "Interfaces/DataInterface/DataStoreAccess.h"
#include "tests/Interfaces/DataInterface/StoreRoot.h"
#include "tests/SystemAccess/FSLib/ReadOnlyFolder.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/HangBound.h"
#include "tests/support/ProgramDocument.h"
#include "tests/support/QtMessageCapture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QQmlEngine>

#include <sys/stat.h>
#include <sys/types.h>

namespace {

using datastoretest::loggedEntries;
using datastoretest::StoreRoot;
using testsupport::ExpectedEntry;
using testsupport::ProgramDocument;

const QString kRetrieve = QStringLiteral("retrieveProgramStoreAt");

ExpectedEntry slotEntry(char level, const QString& hint)
{
    return ExpectedEntry{level, 26, QStringLiteral("Interfaces/DataInterface/DataStoreParser"), kRetrieve, hint};
}

// A report of the program holder when it cannot load the stored curve.
ExpectedEntry holderEntry(int code, const QString& key, const QString& hint)
{
    return ExpectedEntry{'E', code, QStringLiteral("Interfaces/DataInterface/Generated/AutoGenIf_Program"), key, hint};
}

class DataStoreParserProgramStoreTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(root.init(access)); }

    bool store(int position, const QByteArray& text)
    {
        return root.write(ProgramDocument::storedFileRelativePath(position), text);
    }
    // Retrieves the slot and returns the reports it made.
    QList<ExpectedEntry> retrieve(int position, bool expected)
    {
        testsupport::QtMessageCapture capture;
        EXPECT_EQ(parser.retrieveProgramStoreAt(position), expected);
        return loggedEntries(capture.messages());
    }

    StoreRoot root;
    QQmlEngine engine;
    DataStoreAccess access{&engine};
    DataStoreParser& parser = *access.getDataStoreParser();
};

TEST_F(DataStoreParserProgramStoreTest, ReadsAStoredProgramIntoItsSlot)
{
    const QJsonObject curve = ProgramDocument::sampleCurve(380);
    ASSERT_TRUE(store(1, ProgramDocument::storedFileText("Double", curve)));
    EXPECT_TRUE(retrieve(1, true).isEmpty());
    EXPECT_EQ(parser.getStoreCurveNameAt(1), "Double");
    EXPECT_TRUE(parser.isStoreDoubleCurveAt(1));
    AutoGenIf_Double* kind = parser.getStoreDoubleCurveAt(1);
    ASSERT_NE(kind, nullptr);
    // Boxed in: the members hold the file's values, the presets elsewhere.
    EXPECT_EQ(kind->getMaterialListProgramDoubleProcessPreDryTempP1(), 380);
    EXPECT_EQ(kind->getMaterialListProgramDoubleProcessHeatGradient(), 55.5);
    EXPECT_EQ(kind->property("userNode").toString(), ProgramDocument::mcszUserNode);
    EXPECT_EQ(kind->property("materialIndex").toInt(), 0);
    EXPECT_EQ(kind->property("programIndex").toInt(), 0);
    QJsonObject out;
    kind->readCurveObject(out);
    EXPECT_EQ(out, curve);
    EXPECT_FALSE(parser.isStoreSingleCurveAt(1));
    EXPECT_EQ(parser.getStoreSingleCurveAt(1), nullptr);
    EXPECT_EQ(parser.getStoreSinterCurveAt(1), nullptr);
}

// A missing file is an idle oven: no report, the slot stays empty.
TEST_F(DataStoreParserProgramStoreTest, EmptySlots)
{
    EXPECT_EQ(parser.getProgramStoreSize(), 4);
    for (int position = 0; position < 4; ++position) {
        SCOPED_TRACE(position);
        EXPECT_TRUE(retrieve(position, false).isEmpty());
        EXPECT_EQ(parser.getStoreCurveNameAt(position), "");
        EXPECT_FALSE(parser.getStoreCurveNameAt(position).isNull());
        EXPECT_FALSE(parser.isStoreSinterCurveAt(position));
        EXPECT_FALSE(parser.isStoreSingleCurveAt(position));
        EXPECT_FALSE(parser.isStoreDoubleCurveAt(position));
        EXPECT_FALSE(parser.isStoreDryCurveAt(position));
        EXPECT_FALSE(parser.isStorePressCurveAt(position));
        EXPECT_EQ(parser.getStoreSinterCurveAt(position), nullptr);
        EXPECT_EQ(parser.getStoreSingleCurveAt(position), nullptr);
        EXPECT_EQ(parser.getStoreDoubleCurveAt(position), nullptr);
        EXPECT_EQ(parser.getStoreDryCurveAt(position), nullptr);
        EXPECT_EQ(parser.getStorePressCurveAt(position), nullptr);
    }
}

// Each slot keeps its own document: two programs of one user node and one
// kind stay apart.
TEST_F(DataStoreParserProgramStoreTest, SlotsHoldTheirOwnDocuments)
{
    ASSERT_TRUE(store(0, ProgramDocument::storedFileText("Single", ProgramDocument::sampleCurve(410))));
    ASSERT_TRUE(store(3, ProgramDocument::storedFileText("Single", ProgramDocument::sampleCurve(420))));
    parser.retrieveProgramStores();
    ASSERT_NE(parser.getStoreSingleCurveAt(0), nullptr);
    ASSERT_NE(parser.getStoreSingleCurveAt(3), nullptr);
    EXPECT_EQ(parser.getStoreSingleCurveAt(0)->getMaterialListProgramSingleProcessPreDryTempP1(), 410);
    EXPECT_EQ(parser.getStoreSingleCurveAt(3)->getMaterialListProgramSingleProcessPreDryTempP1(), 420);
}

TEST_F(DataStoreParserProgramStoreTest, SlotsOutsideZeroToThreeAreFatalAndChangeNothing)
{
    ASSERT_TRUE(store(2, ProgramDocument::storedFileText("Press", ProgramDocument::sampleCurve(600))));
    ASSERT_TRUE(parser.retrieveProgramStoreAt(2));
    AutoGenIf_Press* const before = parser.getStorePressCurveAt(2);
    ASSERT_TRUE(store(4, ProgramDocument::storedFileText("Single", QJsonObject())));
    for (int position : {-1, 4}) {
        SCOPED_TRACE(position);
        EXPECT_EQ(retrieve(position, false), QList<ExpectedEntry>{slotEntry('E', "FATAL ERROR!")});
        EXPECT_EQ(parser.getStoreCurveNameAt(position), "");
        EXPECT_FALSE(parser.isStoreSingleCurveAt(position));
        EXPECT_EQ(parser.getStoreSingleCurveAt(position), nullptr);
    }
    EXPECT_EQ(parser.getStorePressCurveAt(2), before);
}

struct FileCase
{
    const char* name;
    // Made when the test runs: the test support's texts are not there
    // before.
    QByteArray (*text)();
    bool result;
    bool keepsTheProgram;
    QString curveName;
    QList<ExpectedEntry> entries;
};

class DataStoreParserSlotFileTable : public DataStoreParserProgramStoreTest,
                                     public ::testing::WithParamInterface<FileCase>
{
};

// Slot 2 holds a Sinter program when the file of the case is read. That
// program is marked in memory: a slot that keeps it shows the mark, one that
// read the file again shows the file's value.
TEST_P(DataStoreParserSlotFileTable, ReadsOrRefusesTheFile)
{
    const FileCase& c = GetParam();
    const char* const markedTemperature = "materialListProgramSinterProcessPhase1HeatStartTemp";
    const int mark = 321;
    ASSERT_TRUE(store(2, ProgramDocument::storedFileText("Sinter", ProgramDocument::sampleCurve(100))));
    ASSERT_TRUE(parser.retrieveProgramStoreAt(2));
    AutoGenIf_Sinter* before = parser.getStoreSinterCurveAt(2);
    ASSERT_NE(before, nullptr);
    ASSERT_TRUE(before->setProperty(markedTemperature, mark));
    ASSERT_TRUE(store(2, c.text()));
    EXPECT_EQ(retrieve(2, c.result), c.entries);
    EXPECT_EQ(parser.getStoreCurveNameAt(2), c.curveName);
    EXPECT_EQ(parser.getStoreCurveNameAt(2).isNull(), c.curveName.isNull());
    if (c.keepsTheProgram) {
        EXPECT_EQ(parser.getStoreSinterCurveAt(2), before);
        EXPECT_EQ(before->property(markedTemperature).toInt(), mark);
    } else if (parser.isStoreSinterCurveAt(2)) {
        EXPECT_NE(parser.getStoreSinterCurveAt(2)->property(markedTemperature).toInt(), mark);
    }
}

QByteArray sinterText()
{
    return ProgramDocument::storedFileText("Sinter", ProgramDocument::sampleCurve(100));
}

INSTANTIATE_TEST_SUITE_P(
    Files, DataStoreParserSlotFileTable,
    ::testing::Values(
        FileCase{"MalformedText",
                 [] { return QByteArray("{\"User\": "); },
                 false,
                 true,
                 "Sinter",
                 {slotEntry('W', "unterminated object")}},
        FileCase{"TwoTopLevelKeys",
                 [] { return QByteArray("{\"A\": {}, \"B\": {}}"); },
                 false,
                 false,
                 "",
                 {slotEntry('W', "no error occurred")}},
        FileCase{
            "EmptyObject", [] { return QByteArray("{}"); }, false, false, "", {slotEntry('W', "no error occurred")}},
        FileCase{"UnknownKind",
                 [] { return ProgramDocument::storedFileText("Fast", QJsonObject()); },
                 true,
                 false,
                 QString(),
                 {holderEntry(26, "loadCurve", "invalid program/process node"),
                  holderEntry(24, "mpSubObject", "unassigned member")}},
        FileCase{"TextAfterAZeroByte",
                 [] { return sinterText() + QByteArray(1, '\0') + "garbage"; },
                 true,
                 false,
                 "Sinter",
                 {}}),
    [](const ::testing::TestParamInfo<FileCase>& info) { return std::string(info.param.name); });

// A slot path that is no regular file is never opened: a FIFO would block
// the start-up for good.
TEST_F(DataStoreParserProgramStoreTest, SlotPathsThatAreNoRegularFilesAreNotOpened)
{
    ASSERT_TRUE(QDir().mkpath(root.path(ProgramDocument::storedFileRelativePath(1))));
    ASSERT_EQ(::mkfifo(root.dir.localPath(ProgramDocument::storedFileRelativePath(0)).constData(), 0600), 0);
    EXPECT_EQ(retrieve(0, false), QList<ExpectedEntry>{slotEntry('W', "not a regular file")});
    EXPECT_EQ(retrieve(1, false), QList<ExpectedEntry>{slotEntry('W', "not a regular file")});

    // The whole start-up goes on past the FIFO.
    const platform::ProcessResult run = testsupport::ChildProcess::run(
        [this] {
            QQmlEngine childEngine;
            DataStoreAccess childAccess(&childEngine);
            return root.init(childAccess) ? 0 : 1;
        },
        testsupport::hangBoundMs());
    EXPECT_EQ(run.exitCode, 0) << run.errors.constData();
}

// An unreadable file is reported with the file's error text.
TEST_F(DataStoreParserProgramStoreTest, UnreadableFileIsReported)
{
    const QString file = ProgramDocument::storedFileRelativePath(3);
    ASSERT_TRUE(store(3, ProgramDocument::storedFileText("Dry", ProgramDocument::sampleCurve(100))));
    ASSERT_EQ(::chmod(root.dir.localPath(file).constData(), 0), 0);
    const platform::ProcessResult run = readonlyfolder::run(
        root.dir, QStringLiteral("ovendata/log"), [this] { return parser.retrieveProgramStoreAt(3) ? 1 : 0; });
    if (run.exitCode == readonlyfolder::kCannotDropRights)
        GTEST_SKIP() << "cannot give up the root rights";
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(QString::fromLocal8Bit(run.errors).contains(QStringLiteral("[W] Permission denied\n")))
        << run.errors.constData();
}

// A kind object without its heating gradients: the precalculation that
// the slot's box-in runs derives a gradient from its duration while the
// duration is still the preset, so a program at its presets with a changed
// temperature comes back with new gradients.
QJsonObject withoutGradients(QJsonObject object)
{
    object.remove(QStringLiteral("Gradient"));
    for (auto member = object.begin(); member != object.end(); ++member) {
        if (member.value().isObject())
            member.value() = withoutGradients(member.value().toObject());
    }
    return object;
}

// A whole program of each kind, written as the data store writes a stored
// file (the engine's JSON text with blanks), comes back with every value
// but the derived gradients.
TEST_F(DataStoreParserProgramStoreTest, WholeProgramOfEachKindComesBackFromItsFile)
{
    const struct
    {
        const char* kind;
        const char* path;
    } cases[] = {{"Double", "Process/Burn/Temp"},
                 {"Dry", "Process/Burn/Temp"},
                 {"Press", "Process/Burn/Temp"},
                 {"Single", "Process/Burn/Temp"},
                 {"Sinter", "Process/Phase1/Burn/Temp"}};
    for (const auto& test : cases) {
        SCOPED_TRACE(test.kind);
        ProgramDocument document;
        ASSERT_TRUE(document.isLoaded());
        ASSERT_TRUE(document.createAtPresets(test.kind));
        const QString kind = QLatin1String(test.kind);
        QObject* curve = document.program().property(qPrintable(QStringLiteral("curve") + kind)).value<QObject*>();
        ASSERT_NE(curve, nullptr);
        const QString path = QLatin1String(test.path);
        const QString temperature = QStringLiteral("materialListProgram") + kind + QString(path).remove('/');
        ASSERT_TRUE(curve->setProperty(qPrintable(temperature), 321));
        ASSERT_TRUE(document.program().boxOutOfClassMemberToDataObject());
        QString text;
        document.parser().jsonToText(text, document.tree(), false);
        ASSERT_TRUE(store(2, text.toUtf8()));

        // The Sinter precalculation compares with the code of the program it
        // saw last, process-wide.
        identificationCodeOld.clear();
        ASSERT_TRUE(parser.retrieveProgramStoreAt(2));
        EXPECT_EQ(parser.getStoreCurveNameAt(2), kind);
        QJsonObject out;
        if (AutoGenIf_Double* stored = parser.getStoreDoubleCurveAt(2))
            stored->readCurveObject(out);
        else if (AutoGenIf_Dry* stored = parser.getStoreDryCurveAt(2))
            stored->readCurveObject(out);
        else if (AutoGenIf_Press* stored = parser.getStorePressCurveAt(2))
            stored->readCurveObject(out);
        else if (AutoGenIf_Single* stored = parser.getStoreSingleCurveAt(2))
            stored->readCurveObject(out);
        else if (AutoGenIf_Sinter* stored = parser.getStoreSinterCurveAt(2))
            stored->readCurveObject(out);
        EXPECT_EQ(withoutGradients(out), withoutGradients(document.curveNode(kind)));
        QJsonValue value = out;
        for (const QString& key : path.split('/'))
            value = value.toObject().value(key);
        EXPECT_EQ(value.toInt(), 321);
    }
}

// The start-up reads every slot file of the root's "/ovendata/log/".
TEST(DataStoreProgramStoreStartUp, StartUpReadsTheSlots)
{
    StoreRoot root;
    ASSERT_TRUE(root.write(ProgramDocument::storedFileRelativePath(3),
                           ProgramDocument::storedFileText("Press", ProgramDocument::sampleCurve(700))));
    QQmlEngine engine;
    DataStoreAccess access(&engine);
    ASSERT_TRUE(root.init(access));
    AutoGenIf_Press* press = access.getDataStoreParser()->getStorePressCurveAt(3);
    ASSERT_NE(press, nullptr);
    EXPECT_EQ(press->getMaterialListProgramPressProcessHeatStartTemp(), 700);
    // Its writes go through the loaded schemas.
    press->setMaterialListProgramPressProcessBurnTemp(915);
    EXPECT_TRUE(press->boxOutOfClassMemberToDataObject());
}

} // namespace
