// The data store's stored running programs: the four store positions read
// back from their files into program objects of the data classes, and what
// the oven states read of them.

#include "standin/panel/DataStoreParser.h"

#include "platform/SystemPaths.h"
#include "standin/panel/DataStoreAccess.h"
#include "tests/support/ProgramDocument.h"
#include "tests/support/QtMessageCapture.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <QQmlEngine>

namespace {

using testsupport::ProgramDocument;

// Each test gets a fresh temporary folder as the system root and its own DataStoreParser, so files
// stored by one test never reach another.
class DataStoreParserTest : public ::testing::Test
{
protected:
    // Members are built before SetUp, so m_parser exists before the root points at m_root. The
    // tests reach the files only through later retrieve calls.
    void SetUp() override { platform::SystemPaths::setRoot(m_root.path()); }
    // The root is set back to a null QString, so paths do not keep pointing into the temporary
    // folder once it is gone.
    void TearDown() override { platform::SystemPaths::setRoot(QString()); }

    // Writes the text to the file of that position below the root. The tests assert the result, so
    // a failed write cannot pass for a parser result.
    bool store(int position, const QByteArray& text)
    {
        return m_root.write(ProgramDocument::storedFileRelativePath(position), text);
    }

    testsupport::TempDir m_root;
    DataStoreParser m_parser;
};

TEST_F(DataStoreParserTest, ReadsAStoredProgramIntoItsPosition)
{
    const QJsonObject curve = ProgramDocument::sampleCurve(380);
    ASSERT_TRUE(store(1, ProgramDocument::storedFileText("Double", curve)));
    // True only when the file of the position was read into a program.
    EXPECT_TRUE(m_parser.retrieveProgramStoreAt(1));
    EXPECT_EQ(m_parser.getStoreCurveNameAt(1), "Double");
    AutoGenIf_Double* kind = m_parser.getStoreDoubleCurveAt(1);
    ASSERT_NE(kind, nullptr);
    // Boxed in: the members hold the file's values, the presets elsewhere.
    EXPECT_EQ(kind->getMaterialListProgramDoubleProcessPreDryTempP1(), 380);
    // 55.5 is not the 380 passed in, so it comes from the sample curve's own values.
    EXPECT_EQ(kind->getMaterialListProgramDoubleProcessHeatGradient(), 55.5);
    // The object records where in the document its program sits; here that is the first material
    // and the first program element.
    EXPECT_EQ(kind->property("userNode").toString(), ProgramDocument::mcszUserNode);
    EXPECT_EQ(kind->property("materialIndex").toInt(), 0);
    EXPECT_EQ(kind->property("programIndex").toInt(), 0);
    QJsonObject out;
    // readCurveObject writes the kind's members back into a JSON object. Equality with the input
    // shows that the read neither loses nor adds a value.
    kind->readCurveObject(out);
    EXPECT_EQ(out, curve);
    // Only the getter of the stored kind returns an object; the getters of the other kinds return
    // null.
    EXPECT_EQ(m_parser.getStoreSingleCurveAt(1), nullptr);
    EXPECT_EQ(m_parser.getStoreSinterCurveAt(1), nullptr);

    // The other positions stay empty.
    for (int position : {0, 2, 3}) {
        // No file was stored at these positions, so the read fails.
        EXPECT_FALSE(m_parser.retrieveProgramStoreAt(position));
        EXPECT_EQ(m_parser.getStoreCurveNameAt(position), "");
        // An unread position gives an empty but non-null name, unlike the null name an unknown
        // kind gives further down.
        EXPECT_FALSE(m_parser.getStoreCurveNameAt(position).isNull());
        EXPECT_EQ(m_parser.getStoreDoubleCurveAt(position), nullptr);
    }
}

// Each position keeps its own document: two programs of one user node and
// one kind stay apart.
TEST_F(DataStoreParserTest, PositionsHoldTheirOwnDocuments)
{
    ASSERT_TRUE(store(0, ProgramDocument::storedFileText("Single", ProgramDocument::sampleCurve(410))));
    ASSERT_TRUE(store(3, ProgramDocument::storedFileText("Single", ProgramDocument::sampleCurve(420))));
    // Reads every position at once; its result is not checked here.
    m_parser.retrieveProgramStores();
    ASSERT_NE(m_parser.getStoreSingleCurveAt(0), nullptr);
    ASSERT_NE(m_parser.getStoreSingleCurveAt(3), nullptr);
    // 410 against 420 shows that the two positions hold separate objects rather than one shared
    // program.
    EXPECT_EQ(m_parser.getStoreSingleCurveAt(0)->getMaterialListProgramSingleProcessPreDryTempP1(), 410);
    EXPECT_EQ(m_parser.getStoreSingleCurveAt(3)->getMaterialListProgramSingleProcessPreDryTempP1(), 420);
}

TEST_F(DataStoreParserTest, PositionsOutsideZeroToThree)
{
    // A file does exist for position 4, so the false result comes from the range check and not
    // from a missing file.
    ASSERT_TRUE(store(4, ProgramDocument::storedFileText("Single", QJsonObject())));
    // -1 and 4 lie just outside 0..3.
    for (int position : {-1, 4}) {
        EXPECT_FALSE(m_parser.retrieveProgramStoreAt(position));
        EXPECT_EQ(m_parser.getStoreCurveNameAt(position), "");
        EXPECT_EQ(m_parser.getStoreSingleCurveAt(position), nullptr);
    }
}

TEST_F(DataStoreParserTest, UnreadableAndWronglyShapedFiles)
{
    const QByteArray good = ProgramDocument::storedFileText("Sinter", ProgramDocument::sampleCurve(100));
    // result is what the retrieve returns, keepsTheProgram whether the earlier Sinter object
    // survives, and curveName the expected name, where null and empty differ.
    struct Case
    {
        const char* name;
        QByteArray text;
        bool result;
        bool keepsTheProgram;
        QString curveName;
    };
    // Malformed text fails and keeps the earlier name and object. Two top-level members or an
    // empty object fail and clear the name to "". An unknown kind or a missing program element
    // reads true with a null name. Bytes after a zero byte are ignored.
    const Case cases[] = {
        {"malformed text", "{\"User\": ", false, true, "Sinter"},
        {"two top-level members", "{\"A\": {}, \"B\": {}}", false, false, ""},
        {"empty object", "{}", false, false, ""},
        {"unknown kind", ProgramDocument::storedFileText("Fast", QJsonObject()), true, false, QString()},
        {"no program element", "{\"u3\": {}}", true, false, QString()},
        {"text after a zero byte", good + QByteArray(1, '\0') + "garbage", true, false, "Sinter"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case first reads the good Sinter document, so it starts from the same state
        // whatever the previous case left behind.
        ASSERT_TRUE(store(2, good));
        ASSERT_TRUE(m_parser.retrieveProgramStoreAt(2));
        ASSERT_TRUE(store(2, c.text));
        // Taken before the read under test, so the pointer can be compared afterwards.
        AutoGenIf_Sinter* before = m_parser.getStoreSinterCurveAt(2);
        EXPECT_EQ(m_parser.retrieveProgramStoreAt(2), c.result);
        EXPECT_EQ(m_parser.getStoreCurveNameAt(2), c.curveName);
        // QString's == treats null and empty as equal, so the null state is compared on its own.
        EXPECT_EQ(m_parser.getStoreCurveNameAt(2).isNull(), c.curveName.isNull());
        if (c.keepsTheProgram) {
            EXPECT_EQ(m_parser.getStoreSinterCurveAt(2), before);
        }
    }
}

// A whole program of each kind, at its presets with an edit, written as the
// data store writes a stored file (the engine's JSON text with blanks), is
// read back into a position with every value.
TEST_F(DataStoreParserTest, WholeProgramOfEachKindComesBackFromItsFile)
{
    // A temperature of each kind and its path below the kind node.
    const struct
    {
        // Slash-separated keys below the kind node; only Sinter keeps its burn temperature under
        // Phase1.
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
        // The property is "curve" plus the kind, for example "curveDouble".
        QObject* curve = document.program().property(qPrintable(QStringLiteral("curve") + kind)).value<QObject*>();
        ASSERT_NE(curve, nullptr);
        const QString path = QLatin1String(test.path);
        // Sinter gives "materialListProgramSinterProcessPhase1BurnTemp": the prefix, the kind,
        // then the path with its slashes removed.
        const QString temperature = QStringLiteral("materialListProgram") + kind + QString(path).remove('/');
        // setProperty returns true only for a declared property, so this also checks that the
        // built name exists.
        ASSERT_TRUE(curve->setProperty(qPrintable(temperature), 321));
        // The members are written into the document tree first, so the text carries the edited
        // 321.
        ASSERT_TRUE(document.program().boxOutOfClassMemberToDataObject());
        QString text;
        document.parser().jsonToText(text, document.tree(), false);
        ASSERT_TRUE(store(2, text.toUtf8()));

        ASSERT_TRUE(m_parser.retrieveProgramStoreAt(2));
        EXPECT_EQ(m_parser.getStoreCurveNameAt(2), kind);
        QJsonObject out;
        // The chain takes the first kind whose getter returns an object, which is the kind just
        // stored.
        if (AutoGenIf_Double* stored = m_parser.getStoreDoubleCurveAt(2))
            stored->readCurveObject(out);
        else if (AutoGenIf_Dry* stored = m_parser.getStoreDryCurveAt(2))
            stored->readCurveObject(out);
        else if (AutoGenIf_Press* stored = m_parser.getStorePressCurveAt(2))
            stored->readCurveObject(out);
        else if (AutoGenIf_Single* stored = m_parser.getStoreSingleCurveAt(2))
            stored->readCurveObject(out);
        else if (AutoGenIf_Sinter* stored = m_parser.getStoreSinterCurveAt(2))
            stored->readCurveObject(out);
        // Compared with the document's own kind node, so every value comes back, not just the
        // edited one.
        EXPECT_EQ(out, document.curveNode(kind));
        QJsonValue value = out;
        // Walks the keys, for example Process, then Burn, then Temp, down to the edited value.
        for (const QString& key : path.split('/'))
            value = value.toObject().value(key);
        EXPECT_EQ(value.toInt(), 321);
    }
}

// init loads the schema set of its folder: the stored programs' writes then
// go through the engine; a folder without one still lets them be read.
TEST_F(DataStoreParserTest, InitLoadsTheSchemaSetAndReadsTheStoredPrograms)
{
    // Stored before the engine and access exist, so init finds the file already there.
    ASSERT_TRUE(store(3, ProgramDocument::storedFileText("Press", ProgramDocument::sampleCurve(700))));
    for (const bool withSchemas : {true, false}) {
        SCOPED_TRACE(withSchemas ? "with the schema set" : "without a schema set");
        QQmlEngine engine;
        DataStoreAccess access(&engine);
        EXPECT_EQ(DataStoreAccess::mpMyselfDSA, &access);
        DataStoreParser* parser = access.getDataStoreParser();
        // Nothing is read before init.
        EXPECT_EQ(parser->getStoreCurveNameAt(3), "");
        // A folder of that name is never created in this test.
        const QString schemas = withSchemas ? QStringLiteral(KILN_SCHEMA_SET_DIR) : m_root.filePath("none");
        EXPECT_TRUE(access.init(schemas, "", "", "/s", "/u", "/d"));
        // A missing schema set leaves reports; a loaded one leaves none.
        EXPECT_EQ(parser->eventLog().entries().isEmpty(), withSchemas);
        EXPECT_EQ(parser->getStoreCurveNameAt(3), "Press");
        AutoGenIf_Press* press = parser->getStorePressCurveAt(3);
        ASSERT_NE(press, nullptr);
        EXPECT_EQ(press->getMaterialListProgramPressProcessHeatStartTemp(), 700);
        press->setMaterialListProgramPressProcessBurnTemp(915);
        // Writing the members back succeeds only when the schemas were loaded.
        EXPECT_EQ(press->boxOutOfClassMemberToDataObject(), withSchemas);

        // The flush writes the collected reports before its marker line and
        // clears them.
        const int reports = parser->eventLog().entries().size();
        testsupport::QtMessageCapture messages;
        access.flushMessages();
        // One message for each report plus the marker line.
        ASSERT_EQ(messages.messages().size(), reports + 1);
        EXPECT_EQ(messages.messages().last(), "DataStoreAccess: messages flushed");
        EXPECT_TRUE(parser->eventLog().entries().isEmpty());
    }
    EXPECT_EQ(DataStoreAccess::mpMyselfDSA, nullptr);
}

// A validation checks the position's document against the schemas: a value
// of the wrong type is reported.
TEST_F(DataStoreParserTest, ValidationChecksTheStoredDocument)
{
    // The schemas are loaded on the fixture's parser directly, without init.
    ASSERT_TRUE(m_parser.loadSchemas(QStringLiteral(KILN_SCHEMA_SET_DIR)));
    // Temp holds a string where a number belongs.
    QJsonObject curve{{"Process", QJsonObject{{"Burn", QJsonObject{{"Temp", "hot"}}}}}};
    // Position 0 holds an empty kind object and sets the baseline count of reports.
    ASSERT_TRUE(store(0, ProgramDocument::storedFileText("Dry", QJsonObject())));
    ASSERT_TRUE(store(1, ProgramDocument::storedFileText("Dry", curve)));
    ASSERT_TRUE(m_parser.retrieveProgramStoreAt(0));
    // Cleared after the read, so only the validation's reports are counted.
    m_parser.eventLog().clear();
    m_parser.getStoreDryCurveAt(0)->doValidateDataObject();
    const int clean = m_parser.eventLog().entries().size();
    ASSERT_TRUE(m_parser.retrieveProgramStoreAt(1));
    m_parser.eventLog().clear();
    m_parser.getStoreDryCurveAt(1)->doValidateDataObject();
    // Compared with the baseline rather than with an exact count.
    EXPECT_GT(m_parser.eventLog().entries().size(), clean);
}

} // namespace
