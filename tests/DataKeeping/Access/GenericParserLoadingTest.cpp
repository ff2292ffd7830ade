/*
 * Loads folders of XSD files through the parser's loadXsdCollection and checks every result of the
 * load. Each test writes files into a temporary SchemaFolder and builds a parser through
 * makeParser. It loads the folder, then compares the schema model, whose keys XSD#000@, XSD#001@
 * and so on follow load order. It also compares the namespace table, the event log, the captured
 * Qt messages and the validator's node tree. Table-driven cases cover import ordering and failed
 * imports, files that fail their dependency scan, and the folder listing filters with debug on and
 * off. The last test loads a larger realistic folder and walks the whole validation tree.
 */
#include "DataKeeping/Access/EventLog.h"
#include "DataKeeping/Access/EventLogEntry.h"
#include "DataKeeping/Access/ValidatorNode.h"
#include "panel/DebugHelper.h"
#include "tests/DataKeeping/Access/SchemaLoadingFixtures.h"
#include "tests/support/EventLogMatch.h"
#include "tests/support/QtMessageCapture.h"
#include "tests/support/SchemaFolder.h"
#include "tests/support/TestParser.h"
#include "tests/support/TestValidator.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using schemafixtures::dumpedEntry;
using schemafixtures::element;
using schemafixtures::importOf;
using schemafixtures::kParserSource;
using schemafixtures::kReaderSource;
using schemafixtures::SchemaFile;
using schemafixtures::withoutNumbers;
using testsupport::ExpectedEntry;
using testsupport::QtMessageCapture;
using testsupport::SchemaFolder;
using testsupport::TestParser;
using testsupport::TestValidator;

namespace {

// Stands for the absolute schema folder in expected keys.
const QString kFolderKey = QStringLiteral("<folder>");

class SchemaLoadingTest : public ::testing::Test
{
protected:
    // The global debug flag is set only while the parser is built and is reset right after, so a
    // debug-on test leaves no debug state behind for later code or tests.
    std::unique_ptr<TestParser> makeParser(bool debug)
    {
        DebugHelper::instance()->setDebuggingActivated(debug);
        auto parser = std::make_unique<TestParser>(&log, &validator);
        DebugHelper::instance()->setDebuggingActivated(false);
        return parser;
    }

    // Absolute path inside the temporary folder, used for link targets and for the keys of reader
    // entries, which name the full path.
    QString pathOf(const QString& file) const { return QDir(folder.path()).absolutePath() + '/' + file; }

    // Schema key to the name of the file stored under it, or to the
    // placeholder text of a file of named types only.
    QMap<QString, QString> storedFiles(const TestParser& parser) const
    {
        // A QMap keeps keys sorted, so the comparison with the expected map does not depend on the
        // model's key order.
        QMap<QString, QString> result;
        const QJsonObject& model = parser.schemaModel();
        for (auto it = model.begin(); it != model.end(); ++it)
            result.insert(it.key(), it.value().isString() ? it.value().toString()
                                                          : it.value().toObject().value("@ContextFile").toString());
        return result;
    }

    // Declared before validator, which takes its address; every parser built by makeParser shares
    // this log and this validator.
    EventLog log{false};
    TestValidator validator{&log};
    SchemaFolder folder;
};

QStringList childNames(const ValidatorNode& node)
{
    // Sorted because a hash gives its keys in no fixed order.
    QStringList names = node.mqhashChildren.keys();
    names.sort();
    return names;
}

// Every node below node has node as its parent; returns the number of
// nodes below it.
int expectParentsBelow(const ValidatorNode& node)
{
    // Counts every node below node, not only direct children. For example, a root with two
    // children that each hold one child returns 4. The expectation inside the loop reports the
    // path of each node whose parent pointer is wrong.
    int count = 0;
    for (auto it = node.mqhashChildren.constBegin(); it != node.mqhashChildren.constEnd(); ++it) {
        EXPECT_EQ(it.value().mpParent, &node) << it.value().mqsPath.toStdString();
        count += 1 + expectParentsBelow(it.value());
    }
    return count;
}

// ---------------------------------------------------------------------------
// Construction

TEST_F(SchemaLoadingTest, DebugFlagIsTakenAtConstruction)
{
    // Each parser is built with one flag value, after which the global flag is flipped;
    // isDebugging must still give the value seen at construction.
    for (const bool debug : {false, true}) {
        const auto parser = makeParser(debug);
        DebugHelper::instance()->setDebuggingActivated(!debug);
        EXPECT_EQ(parser->isDebugging(), debug);
        DebugHelper::instance()->setDebuggingActivated(false);
        // A new parser starts with an empty model and an empty namespace table.
        EXPECT_TRUE(parser->schemaModel().isEmpty());
        EXPECT_TRUE(parser->namespaceTable().isEmpty());
    }
}

// ---------------------------------------------------------------------------
// Import order and its failures

struct OrderCase
{
    // Becomes the test's suffix through the name lambda at instantiation.
    const char* name;
    QList<SchemaFile> files;
    // Expected return value of loadXsdCollection.
    bool loaded;
    QMap<QString, QString> stored;             // schema key -> file
    QHash<QString, QString> namespaces;        // target namespace -> schema key
    QList<ExpectedEntry> entries;              // what the collector holds after the load
    QList<QPair<QString, QString>> links = {}; // link name -> file it points to
};

ExpectedEntry parserError(const QString& key, const QString& hint)
{
    // Parser entries all have code 1 and the parser source; only level, key and hint differ.
    return {'E', 1, kParserSource, key, hint};
}

ExpectedEntry parserWarning(const QString& key, const QString& hint)
{
    return {'W', 1, kParserSource, key, hint};
}

SchemaFile schema(const QString& name, const QString& targetNamespace, const QString& body)
{
    // Leaves the fourth SchemaFile field empty.
    return {name, body, targetNamespace, QString()};
}

// A file that imports one location and declares one root of its own.
SchemaFile importing(const QString& name, const QString& targetNamespace, const QString& importedNamespace,
                     const QString& location, const QString& root)
{
    // The import comes before the root element in the body.
    return schema(name, targetNamespace, importOf(importedNamespace, location) + element(root));
}

OrderCase failedImport(const char* name, const QString& location, const QList<SchemaFile>& others = {},
                       const QList<QPair<QString, QString>>& links = {})
{
    // a.xsd imports urn:x from a location the loader must not accept. The expected result is a
    // warning keyed by that location, then two errors on a.xsd, with nothing stored and no
    // namespaces recorded. others and links add files that exist on disk but must still not match,
    // such as a hidden file or a link to a .txt file.
    return {name,
            QList<SchemaFile>{importing("a.xsd", "urn:a", "urn:x", location, "A")} + others,
            false,
            {},
            {},
            {parserWarning(location, "unmatched file"), parserError("a.xsd", "cannot resolve import dependencies"),
             parserError("a.xsd", "leaving due to unresolved dependencies")},
            links};
}

std::vector<OrderCase> orderCases()
{
    // Imported files are loaded and numbered before the files that import them, so in
    // importedFileFirst b.xsd gets XSD#000@. In importsInNamespaceOrder, c.xsd (urn:m) is stored
    // before b.xsd (urn:z) even though a.xsd lists b.xsd first. A self-import reports the loop
    // without the "cannot resolve" error. In laterFolderFileFails, one failing file leaves nothing
    // stored, not even the good a.xsd.
    return {
        {"importedFileFirst",
         {importing("a.xsd", "urn:a", "urn:b", "b.xsd", "A"), schema("b.xsd", "urn:b", element("B"))},
         true,
         {{"XSD#000@", "b.xsd"}, {"XSD#001@", "a.xsd"}},
         {{"urn:a", "XSD#001@"}, {"urn:b", "XSD#000@"}},
         {}},
        {"sharedImportWithoutLoop",
         {importing("a.xsd", "urn:a", "urn:b", "b.xsd", "A"), schema("b.xsd", "urn:b", element("B")),
          importing("c.xsd", "urn:c", "urn:b", "b.xsd", "C")},
         true,
         {{"XSD#000@", "b.xsd"}, {"XSD#001@", "a.xsd"}, {"XSD#002@", "c.xsd"}},
         {{"urn:a", "XSD#001@"}, {"urn:b", "XSD#000@"}, {"urn:c", "XSD#002@"}},
         {}},
        {"importsOfImportsFirst",
         {importing("a.xsd", "urn:a", "urn:c", "c.xsd", "A"), schema("b.xsd", "urn:b", element("B")),
          importing("c.xsd", "urn:c", "urn:b", "b.xsd", "C")},
         true,
         {{"XSD#000@", "b.xsd"}, {"XSD#001@", "c.xsd"}, {"XSD#002@", "a.xsd"}},
         {{"urn:a", "XSD#002@"}, {"urn:b", "XSD#000@"}, {"urn:c", "XSD#001@"}},
         {}},
        {"importsInNamespaceOrder",
         {schema("a.xsd", "urn:a", importOf("urn:z", "b.xsd") + importOf("urn:m", "c.xsd") + element("A")),
          schema("b.xsd", "urn:z", element("B")), schema("c.xsd", "urn:m", element("C"))},
         true,
         {{"XSD#000@", "c.xsd"}, {"XSD#001@", "b.xsd"}, {"XSD#002@", "a.xsd"}},
         {{"urn:a", "XSD#002@"}, {"urn:z", "XSD#001@"}, {"urn:m", "XSD#000@"}},
         {}},
        {"importLoop",
         {importing("a.xsd", "urn:a", "urn:b", "b.xsd", "A"), importing("b.xsd", "urn:b", "urn:a", "a.xsd", "B")},
         false,
         {},
         {},
         {parserError("a.xsd", "loop on file import"), parserError("a.xsd", "cannot resolve import dependencies"),
          parserError("a.xsd", "leaving due to unresolved dependencies")}},
        {"selfImport",
         {importing("a.xsd", "urn:a", "urn:a", "a.xsd", "A")},
         false,
         {},
         {},
         {parserError("a.xsd", "loop on file import"), parserError("a.xsd", "leaving due to unresolved dependencies")}},
        failedImport("missingImport", "missing.xsd"),
        failedImport("parentFolderImport", "../x.xsd"),
        failedImport("absoluteImport", "/etc/x.xsd"),
        failedImport("subfolderImport", "sub/x.xsd"),
        failedImport("backslashImport", "sub\\x.xsd"),
        failedImport("dotImport", "."),
        failedImport("dotDotImport", ".."),
        failedImport("emptyImport", ""),
        failedImport("hiddenImport", ".x.xsd", {schema(".x.xsd", "urn:x", element("X"))}),
        failedImport("linkImport", "link.xsd", {schema("x.txt", "urn:x", element("X"))}, {{"link.xsd", "x.txt"}}),
        failedImport("folderImport", "sub.xsd"),
        {"laterFolderFileFails",
         {schema("a.xsd", "urn:a", element("A")), importing("z.xsd", "urn:z", "urn:x", "missing.xsd", "Z")},
         false,
         {},
         {},
         {parserWarning("missing.xsd", "unmatched file"), parserError("z.xsd", "cannot resolve import dependencies"),
          parserError("z.xsd", "leaving due to unresolved dependencies")}},
        {"onlyATar",
         {schema("x.tar", "urn:x", element("X"))},
         false,
         {},
         {},
         {parserError(kFolderKey, "leaving due to an empty file list")}},
        {"emptyFolder", {}, false, {}, {}, {parserError(kFolderKey, "leaving due to an empty file list")}},
    };
}

// Parameterized over OrderCase on top of the shared loading fixture.
class ImportOrderTest : public SchemaLoadingTest, public ::testing::WithParamInterface<OrderCase>
{
};

TEST_P(ImportOrderTest, LoadsInImportOrderOrReportsWhyNot)
{
    const OrderCase& c = GetParam();
    schemafixtures::writeAll(folder, c.files);
    for (const auto& link : c.links)
        ASSERT_TRUE(QFile::link(pathOf(link.second), pathOf(link.first)));
    // Every case gets a directory named like a schema; folderImport imports it by name, and the
    // other cases show that it is never taken for a file.
    ASSERT_TRUE(QDir(folder.path()).mkdir("sub.xsd"));
    const auto parser = makeParser(false);
    QtMessageCapture capture;

    EXPECT_EQ(parser->loadXsdCollection(folder.path()), c.loaded);

    // With a failed load, stored and namespaces are both expected empty: no partial model is kept.
    EXPECT_EQ(storedFiles(*parser), c.stored);
    EXPECT_EQ(parser->namespaceTable(), c.namespaces);
    QList<ExpectedEntry> expected = c.entries;
    // Copies the expected entries so the shared case table keeps its marker for other runs.
    for (ExpectedEntry& entry : expected)
        entry.key.replace(kFolderKey, folder.path());
    EXPECT_TRUE(testsupport::entriesMatch(log, expected));
    // Messages are printed on failure; with debug off, none of these loads writes a Qt message.
    EXPECT_TRUE(capture.messages().isEmpty()) << capture.messages().join('\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(SchemaLoading, ImportOrderTest, ::testing::ValuesIn(orderCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Files that fail their dependency scan

struct UnreadableCase
{
    const char* name;
    QByteArray content;
    // Only the end of the reader's hint is compared; its start is not checked.
    QString readerHintEnd;
};

class UnreadableFileTest : public SchemaLoadingTest, public ::testing::WithParamInterface<UnreadableCase>
{
};

TEST_P(UnreadableFileTest, FailsTheWholeLoadInItsDependencyScan)
{
    const UnreadableCase& c = GetParam();
    // The unreadable b.xsd sits between two good files, so the test shows that one bad file fails
    // the load and leaves even the good ones unstored.
    folder.writeSchema("a.xsd", element("A"), "urn:a");
    folder.write("b.xsd", c.content);
    folder.writeSchema("c.xsd", element("C"), "urn:c");
    const auto parser = makeParser(false);

    EXPECT_FALSE(parser->loadXsdCollection(folder.path()));

    // Exactly three entries, in order: the reader error for b.xsd (code 3, keyed by full path),
    // then the parser's unmatched-file warning and its error.
    ASSERT_EQ(log.entries().size(), 3);
    const EventLogEntry& readerEntry = *log.entries().at(0);
    EXPECT_EQ(readerEntry.level(), 'E');
    EXPECT_EQ(readerEntry.code(), 3);
    EXPECT_EQ(readerEntry.source(), kReaderSource);
    EXPECT_EQ(readerEntry.key(), pathOf("b.xsd"));
    EXPECT_TRUE(readerEntry.hint().endsWith(c.readerHintEnd)) << readerEntry.hint().toStdString();
    EXPECT_TRUE(testsupport::entryMatches(*log.entries().at(1), parserWarning("b.xsd", "unmatched file")));
    EXPECT_TRUE(testsupport::entryMatches(*log.entries().at(2),
                                          parserError("b.xsd", "leaving due to unresolved dependencies")));
    EXPECT_TRUE(parser->schemaModel().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    SchemaLoading, UnreadableFileTest,
    ::testing::Values(
        UnreadableCase{"notWellFormed", SchemaFolder::schemaText(element("B")).replace("</xs:schema>", "</xs:schem>"),
                       "'Fault while reading'"},
        UnreadableCase{"truncated", SchemaFolder::schemaText(element("B")).left(60), "'Fault while reading'"},
        UnreadableCase{"emptyFile", QByteArray(), "'Fault while reading'"},
        UnreadableCase{"notASchema",
                       "<?xml version=\"1.0\"?><xs:element xmlns:xs=\"http://www.w3.org/2001/XMLSchema\""
                       " name=\"B\"/>",
                       "the file is not a valid XSD"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// The folder listing, its filters and the debug lines

class FolderFilterTest : public SchemaLoadingTest, public ::testing::WithParamInterface<bool>
{
};

TEST_P(FolderFilterTest, LoadsOnlySchemaFilesAndNamesTheOthersWhenDebugging)
{
    // Every file besides A.XSD holds broken XML, so a successful load proves the parser never
    // reads any of them. The extension check ignores case: A.XSD is loaded and backup.TAR is
    // treated like backup.tar. Hidden files, links and directories give no debug line at all, and
    // .tar files are reported as "skipping" while other extensions are reported as "skipped".
    const bool debug = GetParam();
    const QByteArray broken("<xs:schema");
    folder.writeSchema("A.XSD", element("A"), "urn:a");
    folder.write("notes.txt", broken);
    folder.write("backup.tar", broken);
    folder.write("backup.TAR", broken);
    folder.write(".hidden.xsd", broken);
    folder.write("target.txt", broken);
    ASSERT_TRUE(QFile::link(pathOf("target.txt"), pathOf("link.xsd")));
    ASSERT_TRUE(QDir(folder.path()).mkdir("folder.xsd"));
    const auto parser = makeParser(debug);
    QtMessageCapture capture;

    EXPECT_TRUE(parser->loadXsdCollection(folder.path()));

    // The debug lines list skipped .tar files first, then files with other extensions, then the
    // accepted schema files.
    const QStringList expected = {QStringLiteral("Parsing XSD @ '%1'").arg(folder.path()),
                                  "\t.TAR: 'backup.TAR' (skipping)",
                                  "\t.TAR: 'backup.tar' (skipping)",
                                  "\t.UNEXPECTED EXTENSION: 'notes.txt' (skipped)",
                                  "\t.UNEXPECTED EXTENSION: 'target.txt' (skipped)",
                                  "\t.FILE: 'A.XSD'"};
    // With debug off, the same load writes no messages at all.
    EXPECT_EQ(capture.messages(), debug ? expected : QStringList());
    EXPECT_TRUE(testsupport::entriesMatch(log, {}));
    // The one stored tree carries context members for file name, absolute path, target namespace
    // and a removed flag, next to the schema's own attributes.
    const QJsonObject tree = parser->schemaModel().value("XSD#000@").toObject();
    EXPECT_EQ(parser->schemaModel().keys(), QStringList{"XSD#000@"});
    EXPECT_EQ(tree.value("@ContextFile"), QJsonValue("A.XSD"));
    EXPECT_EQ(tree.value("@ContextPath"), QJsonValue(pathOf("A.XSD")));
    EXPECT_EQ(tree.value("@ContextXSD"), QJsonValue("urn:a"));
    EXPECT_EQ(tree.value("@ContextFileRemoved"), QJsonValue(false));
    EXPECT_EQ(tree.value("@schema").toObject().value("targetNamespace"), QJsonValue("urn:a"));
    EXPECT_TRUE(tree.value("A").toObject().value("@node").toBool());
}

INSTANTIATE_TEST_SUITE_P(SchemaLoading, FolderFilterTest, ::testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "debugOn" : "debugOff"); });

// ---------------------------------------------------------------------------
// Storing the trees

TEST_F(SchemaLoadingTest, FileOfNamedTypesIsAPlaceholderAndItsTypesServeLaterFiles)
{
    // t.xsd declares only a named simple type, so it is stored as a placeholder string. Its type
    // still shapes U in u.xsd, which imports it.
    folder.writeSchema("t.xsd",
                       "<xs:simpleType name=\"Code\"><xs:restriction base=\"xs:string\">"
                       "<xs:maxLength value=\"8\"/></xs:restriction></xs:simpleType>",
                       "urn:t");
    folder.writeSchema("u.xsd", importOf("urn:t", "t.xsd") + element("U", "t:Code"), "urn:u", "xmlns:t=\"urn:t\"");
    const auto parser = makeParser(false);

    EXPECT_TRUE(parser->loadXsdCollection(folder.path()));

    EXPECT_EQ(parser->schemaModel().value("XSD#000@"), QJsonValue("t.xsd[temporary typedef reduced]"));
    const QJsonObject u = parser->schemaModel().value("XSD#001@").toObject().value("U").toObject();
    // maxLength 8 from the imported type appears on U as @restriction/@max, and @origType keeps
    // the prefixed type name.
    EXPECT_EQ(u.value("@restriction").toObject().value("@max"), QJsonValue(8));
    EXPECT_EQ(u.value("@origType"), QJsonValue("t:Code"));
    EXPECT_EQ(parser->namespaceTable(), (QHash<QString, QString>{{"urn:t", "XSD#000@"}, {"urn:u", "XSD#001@"}}));
    // Both tables are expected empty once the load has finished.
    EXPECT_TRUE(parser->typeTable().isEmpty());
    EXPECT_TRUE(parser->arrayPathTable().isEmpty());
    EXPECT_TRUE(testsupport::entriesMatch(log, {}));
}

TEST_F(SchemaLoadingTest, SecondFileWithoutNamespaceIsNotStored)
{
    // Both files have no target namespace, so they share the empty namespace. The first file takes
    // it and the second is left out of the model.
    folder.writeSchema("a.xsd", "");
    folder.writeSchema("b.xsd", "");
    const auto parser = makeParser(false);
    QtMessageCapture capture;

    EXPECT_TRUE(parser->loadXsdCollection(folder.path()));

    EXPECT_EQ(storedFiles(*parser), (QMap<QString, QString>{{"XSD#000@", "a.xsd[temporary typedef reduced]"}}));
    EXPECT_EQ(parser->namespaceTable(), (QHash<QString, QString>{{"", "XSD#000@"}}));
    // The duplicate warning is dumped as Qt messages after the file and does not stay in the log.
    EXPECT_EQ(withoutNumbers(capture.messages()),
              (QStringList{"Difficulties detected: 'b.xsd'",
                           dumpedEntry('W', 1, kParserSource, "b.xsd", "duplicate namespace: ")}));
    EXPECT_TRUE(testsupport::entriesMatch(log, {}));
}

TEST_F(SchemaLoadingTest, SecondLoadFindsEveryKeyTakenAndKeepsTheModel)
{
    // Loaded once so that the second load meets a namespace table that already holds every
    // namespace.
    folder.writeSchema("a.xsd", importOf("urn:b", "b.xsd") + element("A"), "urn:a");
    folder.writeSchema("b.xsd", element("B"), "urn:b");
    const auto parser = makeParser(false);
    ASSERT_TRUE(parser->loadXsdCollection(folder.path()));
    const QJsonObject first = parser->schemaModel();
    QtMessageCapture capture;

    EXPECT_TRUE(parser->loadXsdCollection(folder.path()));

    // On reload, each file gets a duplicate-namespace warning naming the key that already holds
    // its namespace. The model stays unchanged, and the validator still holds just the two roots.
    EXPECT_EQ(parser->schemaModel(), first);
    EXPECT_EQ(childNames(validator.root()), (QStringList{"A", "B"}));
    EXPECT_EQ(withoutNumbers(capture.messages()),
              (QStringList{"Difficulties detected: 'b.xsd'",
                           dumpedEntry('W', 1, kParserSource, "b.xsd", "duplicate namespace: XSD#000@"),
                           "Difficulties detected: 'a.xsd'",
                           dumpedEntry('W', 1, kParserSource, "a.xsd", "duplicate namespace: XSD#001@")}));
    EXPECT_TRUE(testsupport::entriesMatch(log, {}));
}

TEST_F(SchemaLoadingTest, DifficultiesOfEachFileAreDumpedAfterItAndCleared)
{
    // The scan warning of a.xsd is dumped with the first file read; b.xsd
    // brings nothing; the full read of c.xsd warns about an attribute.
    folder.writeSchema("a.xsd", "<xs:import namespace=\"urn:q\"/>" + element("A"), "urn:a");
    folder.writeSchema("b.xsd", element("B"), "urn:b");
    folder.writeSchema("c.xsd", "<xs:element name=\"C\" type=\"xs:string\" colour=\"red\"/>", "urn:c");
    const auto parser = makeParser(false);
    QtMessageCapture capture;

    // b.xsd is read between the two reported files and adds no message group.
    EXPECT_TRUE(parser->loadXsdCollection(folder.path()));

    EXPECT_EQ(withoutNumbers(capture.messages()),
              (QStringList{"Difficulties detected: 'a.xsd'",
                           dumpedEntry('W', 3, kReaderSource, pathOf("a.xsd"), "[unexpected] @ L* C* 'import'"),
                           "Difficulties detected: 'c.xsd'",
                           dumpedEntry('W', 3, kReaderSource, pathOf("c.xsd"), "[unexpected] @ L* C* 'colour'")}));
    // The validator's reports stay for the caller: the unknown attribute
    // stays in the tree as a text where the model expects a node.
    EXPECT_TRUE(testsupport::entriesMatch(
        log, {{'E', 5, "DataKeeping/Access/GenericValidator", "colour", "unexpected value name"}}));
    // All three files are stored despite the warnings and the validator error.
    EXPECT_EQ(parser->schemaModel().keys(), (QStringList{"XSD#000@", "XSD#001@", "XSD#002@"}));
}

TEST_F(SchemaLoadingTest, MissingFolderIsAnEmptyFileList)
{
    // Names a path inside the temporary folder that is never created.
    const QString missing = folder.path() + "/missing";
    const auto parser = makeParser(false);

    EXPECT_FALSE(parser->loadXsdCollection(missing));

    // A folder that does not exist gives the same error as an empty folder, keyed by the path that
    // was passed in.
    EXPECT_TRUE(testsupport::entriesMatch(log, {parserError(missing, "leaving due to an empty file list")}));
}

// ---------------------------------------------------------------------------
// A folder as the panel's schemas are built

TEST_F(SchemaLoadingTest, RealisticFolderLoadsWithoutErrors)
{
    schemafixtures::writeAll(folder, schemafixtures::realisticFolder());
    const auto parser = makeParser(false);
    QtMessageCapture capture;

    EXPECT_TRUE(parser->loadXsdCollection(folder.path()));

    // On failure, the match message against an empty expected list shows every logged entry.
    EXPECT_EQ(schemafixtures::errorEntries(log), 0) << testsupport::entriesMatch(log, {}).message();
    EXPECT_EQ(schemafixtures::dumpedErrors(capture.messages()), 0) << capture.messages().join('\n').toStdString();
    const QJsonObject& model = parser->schemaModel();
    // The file holding only named types is loaded first and stored as a placeholder.
    EXPECT_EQ(model.value("XSD#000@"), QJsonValue("types.xsd[temporary typedef reduced]"));
    const QJsonObject shopFile = model.value("XSD#001@").toObject();
    EXPECT_EQ(shopFile.value("@ContextFile"), QJsonValue("shop.xsd"));

    // Shop: a type defined after its use, with members of imported types.
    const QJsonObject shop = shopFile.value("Shop").toObject();
    // No @xref@ member is left on Shop, even though its type is defined after its use.
    EXPECT_FALSE(shop.contains("@xref@"));
    const QJsonObject members = shop.value("@ordered").toObject();
    const QJsonObject owner = members.value("Owner").toObject().value("@ordered").toObject();
    // Checks storage, a preset, a restriction from an imported type, an array flag and an
    // attribute flag, each on a different member kind.
    EXPECT_EQ(owner.value("Street").toObject().value("@storage"), QJsonValue(0));
    EXPECT_EQ(owner.value("City").toObject().value("@preset"), QJsonValue("Vienna"));
    EXPECT_EQ(members.value("Code").toObject().value("@restriction").toObject().value("@max"), QJsonValue(8));
    EXPECT_EQ(members.value("Tag").toObject().value("@array"), QJsonValue(true));
    EXPECT_EQ(shop.value("Id").toObject().value("@attribute"), QJsonValue(true));

    // Payment: a choice of two members.
    const QJsonObject choice = shopFile.value("Payment").toObject().value("@single").toObject();
    EXPECT_TRUE(choice.contains("Card"));
    EXPECT_TRUE(choice.contains("Cash"));

    EXPECT_TRUE(parser->typeTable().isEmpty());
    EXPECT_TRUE(parser->arrayPathTable().isEmpty());

    // The validation model: both roots with their members, every parent
    // pointer at the node that holds it.
    const ValidatorNode& root = validator.root();
    EXPECT_EQ(childNames(root), (QStringList{"Payment", "Shop"}));
    // Besides the schema members, the node holds the context members that the parser adds to each
    // stored tree.
    const ValidatorNode& shopNode = root.mqhashChildren.constFind("Shop").value();
    for (const char* child : {"Owner", "Code", "Tag", "Id", "@ContextPath", "@ContextFile", "@ContextFileRemoved"})
        EXPECT_TRUE(shopNode.mqhashChildren.contains(child)) << child;
    EXPECT_TRUE(shopNode.mqhashChildren.constFind("Owner").value().mqhashChildren.contains("Street"));
    // Repeated elements are registered by their slash-separated path from the root.
    EXPECT_TRUE(validator.arrayDescriptors().contains("Shop/Tag"));
    EXPECT_EQ(root.mpParent, nullptr);
    // The recursive check compares every parent pointer, and its count must equal the validator's
    // key count, so no node is left out of the tree.
    EXPECT_EQ(expectParentsBelow(root), validator.keyCount());
}

} // namespace
