#include "DataKeeping/Access/XmlJsonReader.h"

#include "DataKeeping/Access/EventLog.h"
#include "DataKeeping/Access/EventLogEntry.h"
#include "tests/DataKeeping/Access/XmlDataFixtures.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include <gtest/gtest.h>

using xmldatafixtures::LoadedEngine;

namespace {

// The trees and reports recorded for every document of the table, the
// written settings and the sample data, in validated and untyped reading.
// Fault reports name the data folder as <folder>, and a schema location the
// schema folder of the test as <schemas>.
QJsonObject expectations()
{
    QFile file(QStringLiteral(KILN_READER_EXPECTATIONS));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return QJsonDocument::fromJson(file.readAll()).object();
}

// What one read gives: result, root name, document and reports (the
// reporting statement's line left out; in sorted order, since the order of
// a node's schema children is the hash order of the process).
QJsonObject readRecord(LoadedEngine& engine, const QString& path, bool validate, const QString& folder)
{
    const QHash<QString, XValueDescriptor> noArrays;
    XmlJsonReader reader(validate ? &engine.validator.arrayDescriptors() : &noArrays, &engine.log, true, validate);
    QJsonObject document;
    QString rootName;
    const bool result = reader.read(document, engine.validator.root(), rootName, path);
    QStringList reports;
    for (const EventLogEntry* entry : engine.log.entries())
        reports << QStringLiteral("[%1] %2 | %3 | %4 | %5")
                       .arg(QLatin1Char(entry->level()))
                       .arg(entry->code())
                       .arg(entry->source(), entry->key(), entry->hint())
                       .replace(folder, QStringLiteral("<folder>"));
    engine.log.clear();
    reports.sort();
    const QString text = QString::fromUtf8(QJsonDocument(document).toJson(QJsonDocument::Compact))
                             .replace(engine.schemas.path(), QStringLiteral("<schemas>"));
    return {{"result", result},
            {"root", rootName},
            {"document", QJsonDocument::fromJson(text.toUtf8()).object()},
            {"reports", QJsonArray::fromStringList(reports)}};
}

QJsonObject sortedReports(QJsonObject record)
{
    QStringList reports;
    for (const QJsonValue& report : record.value("reports").toArray())
        reports << report.toString();
    reports.sort();
    record.insert("reports", QJsonArray::fromStringList(reports));
    return record;
}

void expectRecorded(LoadedEngine& engine, const QString& path, const QString& id, const QString& folder)
{
    static const QJsonObject recorded = expectations();
    ASSERT_TRUE(recorded.contains(id)) << qPrintable(id);
    for (const char* mode : {"validated", "untyped"}) {
        const QJsonObject expected = sortedReports(recorded.value(id).toObject().value(mode).toObject());
        const QJsonObject read = readRecord(engine, path, mode == QLatin1String("validated"), folder);
        EXPECT_EQ(read, expected) << qPrintable(id) << ' ' << mode << '\n' << QJsonDocument(read).toJson().constData();
    }
}

QByteArray nested(int depth)
{
    return QByteArray("<Settings>") + QByteArray("<e>").repeated(depth - 1) + QByteArray("</e>").repeated(depth - 1) +
           "</Settings>";
}

// Documents against the data schema of the reader's tests: the forms of
// text, markup, names and faults that a file can hold.
const QList<QByteArray>& edgeDocuments()
{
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
        "<Settings><Value>1</Value><Value>x</Value><Value/><Factor>2.5</Factor><Flag>5</Flag><Flag>True</Flag></"
        "Settings>",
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

TEST(XmlJsonReaderRecordedTest, EdgeDocumentsGiveTheRecordedTreesAndReports)
{
    LoadedEngine engine;
    int index = 0;
    for (const QByteArray& content : edgeDocuments()) {
        const QString id = QStringLiteral("edge%1").arg(index++);
        const QString path = engine.writeData(id + QStringLiteral(".xml"), content);
        SCOPED_TRACE(content.left(200).constData());
        expectRecorded(engine, path, id, engine.data.path());
    }
}

// Tabs and line feeds written as they are inside an attribute value stand
// for blanks, as XML has it (the writer writes them as character
// references).
TEST(XmlJsonReaderRecordedTest, AttributeWhiteSpaceIsNormalised)
{
    LoadedEngine engine;
    const QString path =
        engine.writeData(QStringLiteral("blanks.xml"), "<Settings><Display Mode=\"a\tb\nc  d\"/></Settings>");
    const QJsonObject read = readRecord(engine, path, true, engine.data.path());
    EXPECT_EQ(read.value("document").toObject().value("Display").toObject().value("Mode"), QJsonValue("a b c  d"));
}

TEST(XmlJsonReaderRecordedTest, WrittenSettingsGiveTheRecordedTree)
{
    LoadedEngine engine;
    QString text;
    ASSERT_TRUE(engine.parser.iterateSerialise(text, {{"Settings", xmldatafixtures::settingsDocument()}}, "Settings"));
    expectRecorded(engine, engine.writeData(QStringLiteral("settings.xml"), text.toUtf8()), QStringLiteral("written"),
                   engine.data.path());
}

// Every XML file of the panel's sample data but the sample desktops,
// against the generated schema set. The desktops' files are read, written
// back and checked with xmllint by the sample-data tests.
TEST(XmlJsonReaderRecordedTest, SampleDataGivesTheRecordedTrees)
{
    LoadedEngine engine{QStringLiteral(KILN_SCHEMA_SET_DIR)};
    ASSERT_FALSE(engine.validator.root().mqhashChildren.isEmpty());
    const QString sample = QStringLiteral(KILN_SAMPLE_DATA_DIR);
    QDirIterator files(sample, {QStringLiteral("*.xml")}, QDir::Files, QDirIterator::Subdirectories);
    int count = 0;
    while (files.hasNext()) {
        const QString path = files.next();
        const QString id = path.mid(sample.size() + 1);
        if (id.startsWith(QLatin1String("desktop/")))
            continue;
        expectRecorded(engine, path, id, sample);
        ++count;
    }
    EXPECT_EQ(count, 9);
}

} // namespace
