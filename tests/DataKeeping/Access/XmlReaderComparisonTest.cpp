/*
 * Reads each file with both the DOM reader and the streaming reader and expects the same return
 * value, root name, JSON document and formatted log reports. Every file is read twice, once
 * validated against the schema's array descriptors and once untyped with an empty descriptor
 * table. The files are hand-written edge cases, a file made by the writer, a path that does not
 * exist, and every sample data file under the generated schema set. readWith destroys each reader
 * before draining the log, so every report that has reached the log by then is compared.
 */
#include "DataKeeping/Access/EventLog.h"
#include "DataKeeping/Access/EventLogEntry.h"
#include "DataKeeping/Access/XmlDomJsonReader.h"
#include "DataKeeping/Access/XmlJsonReader.h"
#include "tests/DataKeeping/Access/XmlDataFixtures.h"

#include <QDir>
#include <QDirIterator>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include <gtest/gtest.h>

#include <memory>

using xmldatafixtures::LoadedEngine;

namespace {

// What one read gives: result, root name, document and reports (the
// reporting statement's line left out).
struct ReadResult
{
    bool result = false;
    QString rootName;
    QJsonObject document;
    QStringList reports;
};

// Lets gtest print both sides of a failed EXPECT_EQ: result, root name, indented JSON, then the
// reports one per line.
std::ostream& operator<<(std::ostream& os, const ReadResult& r)
{
    return os << (r.result ? "true " : "false ") << qPrintable(r.rootName) << '\n'
              << QJsonDocument(r.document).toJson().constData() << qPrintable(r.reports.join(QLatin1Char('\n')));
}

bool operator==(const ReadResult& a, const ReadResult& b)
{
    // Reports are compared as ordered lists, so the same reports in another order count as
    // different.
    return a.result == b.result && a.rootName == b.rootName && a.document == b.document && a.reports == b.reports;
}

// Formats each entry as "[level] code | source | key | hint" and clears the log, so the next read
// starts with an empty log.
QStringList takeReports(EventLog& log)
{
    QStringList reports;
    for (const EventLogEntry* entry : log.entries())
        reports << QStringLiteral("[%1] %2 | %3 | %4 | %5")
                       .arg(QLatin1Char(entry->level()))
                       .arg(entry->code())
                       .arg(entry->source(), entry->key(), entry->hint());
    log.clear();
    return reports;
}

// The inner scope ends the reader before takeReports runs, so reports that reach the log when the
// reader is destroyed are counted as well.
template <typename Reader>
ReadResult readWith(LoadedEngine& engine, const QString& path, bool validate)
{
    const QHash<QString, XValueDescriptor> noArrays;
    ReadResult r;
    {
        // Untyped reading gets the empty noArrays table instead of the schema's array descriptors.
        Reader reader(validate ? &engine.validator.arrayDescriptors() : &noArrays, &engine.log, true, validate);
        r.result = reader.read(r.document, engine.validator.root(), r.rootName, path);
    }
    r.reports = takeReports(engine.log);
    return r;
}

void expectSameReading(LoadedEngine& engine, const QString& path)
{
    // For each mode the DOM reading is the expected value, and the message names the file and the
    // mode.
    for (const bool validate : {true, false}) {
        const ReadResult dom = readWith<XmlDomJsonReader>(engine, path, validate);
        const ReadResult streamed = readWith<XmlJsonReader>(engine, path, validate);
        EXPECT_EQ(streamed, dom) << qPrintable(path) << (validate ? " validated" : " untyped");
    }
}

QByteArray nested(int depth)
{
    // Depth counts the Settings element: nested(3) gives "<Settings><e><e></e></e></Settings>",
    // three levels.
    return QByteArray("<Settings>") + QByteArray("<e>").repeated(depth - 1) + QByteArray("</e>").repeated(depth - 1) +
           "</Settings>";
}

// Documents against the data schema of the reader's tests: the forms of
// text, markup, names and faults that a file can hold.
const QList<QByteArray>& edgeDocuments()
{
    // Built once on first use. It includes documents that are not well-formed, empty or blank
    // only, so the two readers' failure results are compared as well.
    static const QList<QByteArray> documents = {
        "<Settings><Name>a<!--c-->b</Name><Marker><!--only--></Marker></Settings>",
        "<Settings><Name><![CDATA[x]]>y</Name><Marker>y<![CDATA[x]]></Marker></Settings>",
        "<Settings><Name><![CDATA[ ]]></Name><Marker><![CDATA[]]></Marker></Settings>",
        "<Settings><Name>a &amp; b &#x41;&#66; &lt;&gt;&quot;&apos;</Name></Settings>",
        "<Settings><Name>&#32;</Name><Marker>&#x9;&#10;</Marker></Settings>",
        "<Settings><Name>\xc2\xa0</Name><Marker>\xe2\x80\xa8</Marker><Word>\xc2\xa0x</Word></Settings>",
        "<Settings><Name><?pi some data?></Name><?top x?><Marker>m<?p?></Marker></Settings>",
        "<Settings>\r\n<Name>a\r\nb\rc</Name>\r\n<Count> 12 </Count></Settings>",
        "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><Settings><Name>\xe9t\xe9</Name></Settings>",
        "\xef\xbb\xbf<?xml version=\"1.0\" encoding=\"utf-8\"?><Settings><Name>bom</Name></Settings>",
        "<ns:Settings xmlns:ns=\"urn:kiln:data\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
        "xsi:schemaLocation=\"urn:kiln:data file:/x.xsd\"><ns:Name>n</ns:Name><x:Count>3</x:Count></ns:Settings>",
        "<Settings Version=\"2\" Flag=\"true\" Ratio=\"1.5\" Text=\"007x\"><Name xmlns:a=\"urn:a\">n</Name></Settings>",
        "<Settings><Display Mode=\"a  d\" Brightness=\" 7 \" Gamma=\"1e3\" Dimmed=\"1\" Other=\"o\"/></Settings>",
        "<Settings><Display Mode=\"&#10;x&#9;\" Brightness=\"&#55;\"/></Settings>",
        "<Settings><Unknown>content<Deep><Deeper/></Deep></Unknown><Empty/><Name>n</Name></Settings>",
        "<Settings><Unknown><Deep>x</Deep></Unknown><Unknown/><Unknown><!--c--></Unknown></Settings>",
        "<Other><Name>n</Name></Other>",
        "<Settings>root text<Name>n</Name>tail</Settings>",
        "<Settings><Entry Id=\"1\"/><Name>n</Name><Entry Id=\"2\"/><Entry Id=\"3\"><Label>l</Label></Entry></Settings>",
        "<Settings><Value>1</Value><Value>x</Value><Value/><Factor>2.5</Factor><Flag>5</Flag><Flag>True</Flag></Settings>",
        "<Settings><Payment><Card>visa</Card></Payment><Limits/></Settings>",
        "<Settings/>",
        "<!-- before --><?pi before?>\n<Settings><Name>n</Name></Settings>\n<!-- after --><?pi after?>\n",
        "<!DOCTYPE Settings [<!ENTITY e \"x\">]><Settings><Name>&e;</Name></Settings>",
        "<Settings><Name>&undeclared;</Name></Settings>",
        "<Settings><Name>n</Name></Settings><Settings/>",
        "<Settings><Name>n</Name></Settings>junk",
        "<Settings><Name>n</Settings>",
        "<Settings><Name a=\"1\" a=\"2\">n</Name></Settings>",
        "<Settings><Name>n</Name>",
        "",
        "   \n",
        "<Settings><Name>\x01</Name></Settings>",
        "<Settings><Name>\xff\xfe</Name></Settings>",
        nested(256),
        nested(257),
    };
    return documents;
}

TEST(XmlReaderComparisonTest, EdgeDocumentsReadTheSame)
{
    LoadedEngine engine;
    int index = 0;
    for (const QByteArray& content : edgeDocuments()) {
        // Each document gets its own name, edge0.xml, edge1.xml and so on. SCOPED_TRACE shows the
        // first 200 bytes of the content that failed.
        const QString path = engine.writeData(QStringLiteral("edge%1.xml").arg(index++), content);
        SCOPED_TRACE(content.left(200).constData());
        expectSameReading(engine, path);
    }
}

// Tabs and line feeds written as they are inside an attribute value stand
// for blanks, as XML has it (the writer writes them as character
// references).
TEST(XmlReaderComparisonTest, AttributeWhiteSpaceIsNormalised)
{
    LoadedEngine engine;
    const QString path =
        engine.writeData(QStringLiteral("blanks.xml"), "<Settings><Display Mode=\"a\tb\nc  d\"/></Settings>");
    const ReadResult streamed = readWith<XmlJsonReader>(engine, path, true);
    // Each tab and line feed becomes one blank while the double blank stays: "a\tb\nc  d" gives "a
    // b c  d". Only the streaming reader is checked here.
    EXPECT_EQ(streamed.document.value("Display").toObject().value("Mode"), QJsonValue("a b c  d"));
}

TEST(XmlReaderComparisonTest, WrittenDocumentsReadTheSame)
{
    LoadedEngine engine;
    QString text;
    // The writer's own output for the settings fixture, so both readers see exactly what the
    // writer produces.
    ASSERT_TRUE(engine.parser.iterateSerialise(text, {{"Settings", xmldatafixtures::settingsDocument()}}, "Settings"));
    expectSameReading(engine, engine.writeData(QStringLiteral("settings.xml"), text.toUtf8()));
}

TEST(XmlReaderComparisonTest, MissingFileReadsTheSame)
{
    LoadedEngine engine;
    // The path is never written, so both readers must report the missing file the same way.
    expectSameReading(engine, engine.data.path() + QStringLiteral("/missing.xml"));
}

// Every XML file of the panel's sample data, against the generated schema
// set.
TEST(XmlReaderComparisonTest, SampleDataReadsTheSame)
{
    // Built on the generated schema set; the ASSERT stops the test if the schema root has no
    // children instead of comparing reads against an empty schema.
    LoadedEngine engine{QStringLiteral(KILN_SCHEMA_SET_DIR)};
    ASSERT_FALSE(engine.validator.root().mqhashChildren.isEmpty());
    QDirIterator files(QStringLiteral(KILN_SAMPLE_DATA_DIR), {QStringLiteral("*.xml")}, QDir::Files,
                       QDirIterator::Subdirectories);
    int count = 0;
    while (files.hasNext()) {
        expectSameReading(engine, files.next());
        ++count;
    }
    // At least nine files must have been compared, so a wrong sample directory cannot pass with no
    // comparisons at all.
    EXPECT_GE(count, 9);
}

} // namespace
