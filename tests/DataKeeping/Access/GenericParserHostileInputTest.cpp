/*
 * Tests that loading a schema folder refuses files built to exhaust or escape the reader: an
 * external entity, nested entity expansion, very deep nesting, a file over the size limit, and
 * imports pointing above the folder or to an absolute path. Each case puts a secret file, and an
 * outside schema carrying the secret, next to the schema folder. It then loads and checks that the
 * load fails fast, reads little, leaves an empty model and shows the secret nowhere. Finally it
 * checks the exact log entries for a reader refusal or an unresolved import.
 */
#include "DataKeeping/Access/EventLog.h"
#include "DataKeeping/Access/EventLogEntry.h"
#include "tests/DataKeeping/Access/ProcessReadBytes.h"
#include "tests/DataKeeping/Access/SchemaLoadingFixtures.h"
#include "tests/support/EventLogMatch.h"
#include "tests/support/HangBound.h"
#include "tests/support/QtMessageCapture.h"
#include "tests/support/SchemaFolder.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestParser.h"
#include "tests/support/TestValidator.h"

#include <QDir>
#include <QElapsedTimer>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include <functional>

using schemafixtures::element;
using schemafixtures::importOf;
using schemafixtures::kParserSource;
using schemafixtures::kReaderSource;
using testsupport::ExpectedEntry;
using testsupport::QtMessageCapture;
using testsupport::SchemaFolder;
using testsupport::TempDir;
using testsupport::TestParser;
using testsupport::TestValidator;

namespace {

// Hostile schema folders: each load is refused at the first fault, reading
// no more than the small files' text, and nothing of what a file tried to
// pull in reaches the model, the collector or the debug log.

const QByteArray kSecret = "KILN-SECRET-4711";
const QString kXsdNamespace = QStringLiteral("http://www.w3.org/2001/XMLSchema");
// Far more than the small files' text, far less than the huge file.
constexpr qint64 kRefusalReadLimit = 1024 * 1024;

// The schema folder lies below the temporary folder, so that a file next to
// it stands for a file outside the schema folder.
struct HostileFolder
{
    TempDir root;
    QString schemas() const { return QDir(root.path()).absoluteFilePath("schemas"); }
    QString outside() const { return QDir(root.path()).absoluteFilePath("x.xsd"); }
};

// Puts the entity declarations in an internal DTD before a schema whose documentation uses an
// entity reference, so the reader meets the DTD first.
QByteArray withDoctype(const QByteArray& declarations, const QString& documentation)
{
    return "<?xml version=\"1.0\"?>\n<!DOCTYPE xs:schema [\n" + declarations +
           "]>\n<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\">"
           "<xs:annotation><xs:documentation>" +
           documentation.toUtf8() + "</xs:documentation></xs:annotation>" + element("A").toUtf8() + "</xs:schema>";
}

// Declares an entity whose system identifier is a file URL to secret.txt; expanding it would copy
// the secret into the documentation.
QByteArray externalEntity(const HostileFolder& folder)
{
    return withDoctype("<!ENTITY secret SYSTEM \"file://" + folder.root.localPath("secret.txt") + "\">\n", "&secret;");
}

// Ten levels, each entity holding ten references to the one below, so lol9 would expand to ten to
// the ninth copies of lol.
QByteArray billionLaughs(const HostileFolder&)
{
    QByteArray declarations = "<!ENTITY lol0 \"lol\">\n";
    for (int level = 1; level < 10; ++level) {
        QByteArray value;
        for (int copy = 0; copy < 10; ++copy)
            value += "&lol" + QByteArray::number(level - 1) + ";";
        declarations += "<!ENTITY lol" + QByteArray::number(level) + " \"" + value + "\">\n";
    }
    return withDoctype(declarations, "&lol9;");
}

// 100000 nested elements inside the schema, which the reader is expected to refuse as nesting too
// deep.
QByteArray deepNesting(const HostileFolder&)
{
    const int depth = 100000;
    return SchemaFolder::schemaText(QString("<a>").repeated(depth) + QString("</a>").repeated(depth));
}

// Inserts a 65 MiB comment before the element, so the file is otherwise valid but too large.
QByteArray hugeFile(const HostileFolder&)
{
    QByteArray text = SchemaFolder::schemaText(element("A"));
    const QByteArray comment = "<!--" + QByteArray(65 * 1024 * 1024, 'x') + "-->";
    return text.insert(text.indexOf("<xs:element"), comment);
}

// Imports ../x.xsd relative to the schema folder, which is the outside file that carries the
// secret.
QByteArray parentImport(const HostileFolder&)
{
    return SchemaFolder::schemaText(importOf("urn:x", "../x.xsd") + element("A"), "urn:a");
}

// Imports the outside file by its absolute path.
QByteArray absoluteImport(const HostileFolder& folder)
{
    return SchemaFolder::schemaText(importOf("urn:x", folder.outside()) + element("A"), "urn:a");
}

struct HostileCase
{
    const char* name;
    std::function<QByteArray(const HostileFolder&)> content;
    // The reader's refusal of a.xsd, or empty when a.xsd itself reads well.
    QString refusal;
    // The import location that is not looked up, for the import cases.
    std::function<QString(const HostileFolder&)> location;
};

// The location for the refusal rows, which never reach the import check.
QString noLocation(const HostileFolder&)
{
    return QString();
}

const HostileCase kHostileCases[] = {
    {"externalEntity", externalEntity, "document type declarations are not accepted", noLocation},
    {"billionLaughs", billionLaughs, "document type declarations are not accepted", noLocation},
    {"deepNesting", deepNesting, "nesting too deep", noLocation},
    {"hugeFile", hugeFile, "file too large", noLocation},
    {"parentFolderImport", parentImport, QString(), [](const HostileFolder&) { return QStringLiteral("../x.xsd"); }},
    {"absoluteImport", absoluteImport, QString(), [](const HostileFolder& folder) { return folder.outside(); }},
};

class HostileInputTest : public ::testing::TestWithParam<HostileCase>
{
protected:
    // Builds the layout: schemas/ with a.xsd from the row, and secret.txt and x.xsd beside it;
    // x.xsd declares an element whose default is the secret, so resolving the import would carry
    // the secret into the model.
    void SetUp() override
    {
        ASSERT_TRUE(QDir().mkpath(folder.schemas()));
        ASSERT_TRUE(folder.root.write("secret.txt", kSecret));
        ASSERT_TRUE(
            folder.root.write("x.xsd", SchemaFolder::schemaText("<xs:element name=\"Outside\" type=\"xs:string\""
                                                                " default=\"" +
                                                                    QString::fromLatin1(kSecret) + "\"/>",
                                                                "urn:x")));
        ASSERT_TRUE(folder.root.write("schemas/a.xsd", GetParam().content(folder)));
    }

    // Everything the load left behind, as one text.
    QString traces(const QStringList& messages) const
    {
        // The model as JSON, each entry's key and hint, and the captured messages, so the secret
        // check covers all three outlets.
        QString text = QString::fromUtf8(QJsonDocument(parser.schemaModel()).toJson());
        for (const EventLogEntry* entry : log.entries())
            text += entry->key() + entry->hint();
        return text + messages.join('\n');
    }

    HostileFolder folder;
    // Declared before the validator and parser, which hold its address and are destroyed before
    // it.
    EventLog log{false};
    TestValidator validator{&log};
    TestParser parser{&log, &validator};
};

TEST_P(HostileInputTest, LoadIsRefusedQuicklyAndReadsNothingForeign)
{
    const HostileCase& c = GetParam();
    QtMessageCapture capture;
    // Bytes the process has read so far; the difference after the load bounds what the load read,
    // showing that the 65 MiB file was not read whole.
    const qint64 readBefore = processreadbytes::sofar();
    QElapsedTimer timer;
    timer.start();

    EXPECT_FALSE(parser.loadXsdCollection(folder.schemas()));

    EXPECT_LT(processreadbytes::sofar() - readBefore, kRefusalReadLimit);
    // The time bound makes entity expansion or runaway recursion fail the test instead of merely
    // slowing it.
    EXPECT_LT(timer.elapsed(), testsupport::hangBoundMs());
    // Nothing of a.xsd reaches the model, even in the import rows where a.xsd itself reads well.
    EXPECT_TRUE(parser.schemaModel().isEmpty());
    EXPECT_FALSE(traces(capture.messages()).contains(QString::fromLatin1(kSecret)));
    // Import rows: the parser warns about the unmatched location, then stops with two errors on
    // a.xsd.
    if (c.refusal.isEmpty()) {
        const QString location = c.location(folder);
        EXPECT_TRUE(testsupport::entriesMatch(
            log, {{'W', 1, kParserSource, location, "unmatched file"},
                  {'E', 1, kParserSource, "a.xsd", "cannot resolve import dependencies"},
                  {'E', 1, kParserSource, "a.xsd", "leaving due to unresolved dependencies"}}));
        return;
    }
    // Refusal rows: the reader's error, then the parser's warning and its stop on a.xsd.
    ASSERT_EQ(log.entries().size(), 3);
    const EventLogEntry& refusal = *log.entries().at(0);
    EXPECT_EQ(refusal.level(), 'E');
    EXPECT_EQ(refusal.code(), 3);
    EXPECT_EQ(refusal.source(), kReaderSource);
    // The reader reports the absolute path, while the parser's entries use the bare file name.
    EXPECT_EQ(refusal.key(), QDir(folder.schemas()).absoluteFilePath("a.xsd"));
    // The hint has the position form: the refusal in brackets first, and the fixed text Fault
    // while reading as the quoted location at the end.
    EXPECT_TRUE(refusal.hint().startsWith("[" + c.refusal + "] @ L")) << refusal.hint().toStdString();
    EXPECT_TRUE(refusal.hint().endsWith("'Fault while reading'")) << refusal.hint().toStdString();
    EXPECT_TRUE(testsupport::entryMatches(*log.entries().at(1), {'W', 1, kParserSource, "a.xsd", "unmatched file"}));
    EXPECT_TRUE(testsupport::entryMatches(*log.entries().at(2),
                                          {'E', 1, kParserSource, "a.xsd", "leaving due to unresolved dependencies"}));
}

INSTANTIATE_TEST_SUITE_P(SchemaLoading, HostileInputTest, ::testing::ValuesIn(kHostileCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
