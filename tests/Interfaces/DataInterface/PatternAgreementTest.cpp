// The patterns of the data classes, the patterns of the generated schema
// set and xmllint judge a table of strings alike. The classes keep their
// patterns in QRegExp syntax; the schema set spells them so that they mean
// the same in XSD, which has no "\#" escape.
#include "tests/Interfaces/DataInterface/GeneratedSetEngine.h"
#include "tests/Interfaces/DataInterface/XmllintBatch.h"
#include "tests/support/TempDir.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QRegExp>
#include <QSet>

#include <gtest/gtest.h>

namespace {

// The namespace that every schema lookup matches against. The documents are parsed with namespace
// processing, so the xs prefix resolves to it.
const QString kXsd = QStringLiteral("http://www.w3.org/2001/XMLSchema");

// A pattern as a data class gives it and where the schema set declares the
// same value.
struct PatternRow
{
    const char* name;
    QString classPattern;
    // A file name inside the schema set folder. typeName and memberName then pick the complexType
    // in that file and its attribute or element.
    QString schemaFile;
    QString typeName;
    QString memberName;
};

const QList<PatternRow>& patternRows()
{
    // Static so the order is fixed. The second test pairs row p with schema element P{p} by this
    // index.
    static const QList<PatternRow> rows = {
        {"code", QStringLiteral(R"([A-Za-z0-9_-]([A-Za-z0-9 (\)\#\+\-_.]){0,99})"), "User.xsd",
         "User_IdentificationType", "Code"},
        {"version", QStringLiteral(R"([0-9]{1,3}\.[0-9]{1,3}\.[0-9]{1,3}\.[0-9]{1,3})"), "User.xsd",
         "User_IdentificationType", "Version"},
        {"panel serial", QStringLiteral("[0-9]{1,12}"), "Settings.xsd", "Settings_CurrentType", "PanelSerial"},
        {"selection", QStringLiteral(R"((|[A-Za-z0-9_]([A-Za-z0-9 (\)\#\+\-_]){0,99}))"), "Desktop.xsd",
         "Desktop_SelectedType", "User"},
    };
    return rows;
}

QStringList specialCharacterStrings()
{
    QStringList strings;
    // ASCII punctuation, plus tab, line feed and carriage return.
    const QString specials = QStringLiteral(" !\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~\t\n\r");
    for (const QChar c : specials) {
        // Each character gives three strings: alone, after a letter and before a letter. This
        // probes every pattern at its first position and at a later one.
        strings << QString(c) << QStringLiteral("A") + c << QString(c) + QStringLiteral("A");
    }
    return strings;
}

QStringList testStrings()
{
    // Boundary cases. 100 and 101 letters test the {0,99} tail after the first character, 12 and
    // 13 digits test the panel serial, and three, four and five dotted groups test the version. A
    // leading '-', '_' or 'A' followed by 99 or 100 marks tests the later-character sets. The
    // empty string passes only the selection pattern.
    QStringList strings = {
        "",
        "A",
        "z",
        "0",
        "9",
        "_",
        "Az09_",
        "A b",
        "A(1)",
        "A\\b",
        "A/b",
        "A,b",
        "A.b",
        "..",
        QString::fromUtf8("\xc3\xa4"),
        QString::fromUtf8("A\xc3\xa4"),
        QString::fromUtf8("A\xe2\x82\xac"),
        QString::fromUtf8("A\xf0\x9f\x98\x80"),
        QString::fromUtf8("\xd9\xa1\xd9\xa2"),
        QStringLiteral("A\u00a0B"),
        "1.2.3.4",
        "255.255.255.255",
        "0.0.0.0",
        "1.2.3",
        "1.2.3.4.5",
        "1234.1.1.1",
        "1..2.3",
        "1.2.3.",
        "a.b.c.d",
        "123456789012",
        "1234567890123",
        "12a",
        " 12",
        "12 ",
        QString(100, 'A'),
        QString(101, 'A'),
        QStringLiteral("-") + QString(99, '.'),
        QStringLiteral("-") + QString(100, '.'),
        QStringLiteral("_") + QString(99, '#'),
        QStringLiteral("A") + QString(99, '-'),
    };
    strings += specialCharacterStrings();
    // Entries such as "_" appear in both lists.
    strings.removeDuplicates();
    return strings;
}

// The pattern of the member (attribute or element) of the named complex
// type in the schema file; empty when there is none.
QString schemaPattern(const PatternRow& row)
{
    QFile file(QDir(QStringLiteral(KILN_SCHEMA_SET_DIR)).absoluteFilePath(row.schemaFile));
    QDomDocument document;
    // A missing or malformed file yields an empty pattern, and both tests fail on that.
    if (!file.open(QIODevice::ReadOnly) || !document.setContent(&file, true))
        return QString();
    const QDomNodeList types = document.elementsByTagNameNS(kXsd, QStringLiteral("complexType"));
    for (int t = 0; t < types.size(); ++t) {
        if (types.at(t).toElement().attribute(QStringLiteral("name")) != row.typeName)
            continue;
        // Attributes are searched before elements, and descendants at any depth count, so the
        // first matching name inside the type wins.
        for (const QString& kind : {QStringLiteral("attribute"), QStringLiteral("element")}) {
            const QDomNodeList members = types.at(t).toElement().elementsByTagNameNS(kXsd, kind);
            for (int m = 0; m < members.size(); ++m) {
                const QDomElement member = members.at(m).toElement();
                if (member.attribute(QStringLiteral("name")) != row.memberName)
                    continue;
                // Only the first pattern below the member counts. A member without one gives a
                // null node, whose attribute reads as empty.
                return member.elementsByTagNameNS(kXsd, QStringLiteral("pattern"))
                    .at(0)
                    .toElement()
                    .attribute(QStringLiteral("value"));
            }
        }
    }
    return QString();
}

// Every pattern that a file of the schema set declares.
QSet<QString> allSchemaPatterns()
{
    QSet<QString> patterns;
    // The patterns go into a set, so a pattern that several members declare counts once. The first
    // test requires this set to equal the rows' patterns, so a new pattern in the schema set needs
    // a new row.
    for (QDomDocument& document : datamodeltest::GeneratedSetEngine::schemaDocuments()) {
        const QDomNodeList nodes = document.elementsByTagNameNS(kXsd, QStringLiteral("pattern"));
        for (int i = 0; i < nodes.size(); ++i)
            patterns.insert(nodes.at(i).toElement().attribute(QStringLiteral("value")));
    }
    return patterns;
}

bool wholeMatch(const QString& pattern, const QString& text)
{
    QRegExp regExp(pattern, Qt::CaseSensitive, QRegExp::RegExp);
    // exactMatch anchors at both ends, as XSD patterns always match the whole value.
    return regExp.exactMatch(text);
}

// Markup escaping; every character below the blank as a character
// reference, so that no line-end or white-space handling of the XML parser
// changes the text.
QString escaped(const QString& text)
{
    QString out;
    for (const QChar c : text) {
        if (c == '&')
            out += QStringLiteral("&amp;");
        else if (c == '<')
            out += QStringLiteral("&lt;");
        else if (c == '>')
            out += QStringLiteral("&gt;");
        else if (c == '"')
            out += QStringLiteral("&quot;");
        else if (c.unicode() < 0x20)
            out += QStringLiteral("&#%1;").arg(c.unicode());
        else
            out += c;
    }
    return out;
}

// A schema with one string element per row, restricted by the row's schema
// pattern: P0, P1, ...
QByteArray patternSchema(const QStringList& patterns)
{
    QString body;
    for (int i = 0; i < patterns.size(); ++i) {
        // Each pattern sits in a double-quoted attribute value, which is why escaped handles
        // quotes but not apostrophes.
        body += QStringLiteral("<xs:element name=\"P%1\"><xs:simpleType><xs:restriction base=\"xs:string\">"
                               "<xs:pattern value=\"%2\"/></xs:restriction></xs:simpleType></xs:element>\n")
                    .arg(i)
                    .arg(escaped(patterns.at(i)));
    }
    return (QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                           "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\">\n") +
            body + QStringLiteral("</xs:schema>\n"))
        .toUtf8();
}

QString printable(const QString& text)
{
    QString out;
    for (const QChar c : text)
        out += c.unicode() < 0x20 || c.unicode() > 0x7e ? QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QChar('0'))
                                                        : QString(c);
    return QLatin1Char('"') + out + QLatin1Char('"');
}

TEST(PatternAgreementTest, EveryPatternOfTheSchemaSetHasAClassPattern)
{
    QSet<QString> covered;
    for (const PatternRow& row : patternRows()) {
        const QString pattern = schemaPattern(row);
        EXPECT_FALSE(pattern.isEmpty()) << row.name;
        covered.insert(pattern);
    }
    EXPECT_EQ(allSchemaPatterns(), covered);
}

TEST(PatternAgreementTest, ClassPatternSchemaPatternAndXmllintJudgeStringsAlike)
{
    QStringList schemaPatterns;
    for (const PatternRow& row : patternRows())
        schemaPatterns.append(schemaPattern(row));
    ASSERT_FALSE(schemaPatterns.contains(QString()));
    testsupport::TempDir folder;
    ASSERT_TRUE(folder.write(QStringLiteral("patterns.xsd"), patternSchema(schemaPatterns)));
    const QStringList strings = testStrings();
    QStringList files;
    for (int p = 0; p < schemaPatterns.size(); ++p) {
        for (int s = 0; s < strings.size(); ++s) {
            // There is one document for each pattern and string pair. They are appended in the
            // same nested order that the check below recomputes as p * strings.size() + s.
            const QString name = QStringLiteral("p%1s%2.xml").arg(p).arg(s);
            const QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<P%1>%2</P%1>\n")
                                    .arg(p)
                                    .arg(escaped(strings.at(s)));
            ASSERT_TRUE(folder.write(name, xml.toUtf8()));
            files.append(folder.filePath(name));
        }
    }
    datamodeltest::XmllintBatch xmllint;
    // A single batch validates every file against the pattern schema, and its output is printed if
    // the batch fails.
    ASSERT_TRUE(xmllint.run(folder.filePath(QStringLiteral("patterns.xsd")), files)) << xmllint.output().toStdString();
    int accepted = 0;
    for (int p = 0; p < schemaPatterns.size(); ++p) {
        const PatternRow& row = patternRows().at(p);
        for (int s = 0; s < strings.size(); ++s) {
            const QString& text = strings.at(s);
            // The class pattern is the reference. The schema pattern, run through QRegExp, and
            // xmllint, using XSD rules, must both agree with it.
            const bool byClass = wholeMatch(row.classPattern, text);
            accepted += byClass ? 1 : 0;
            EXPECT_EQ(wholeMatch(schemaPatterns.at(p), text), byClass)
                << row.name << " schema pattern, string " << printable(text).toStdString();
            EXPECT_EQ(xmllint.accepted(files.at(p * strings.size() + s)), byClass)
                << row.name << " xmllint, string " << printable(text).toStdString();
        }
    }
    // The table holds strings on both sides of every pattern.
    EXPECT_GT(accepted, 4 * patternRows().size());
    // With four rows, the class patterns must accept more than 16 pairs and fewer than half of the
    // 4 × strings.size() pairs.
    EXPECT_LT(accepted, strings.size() * patternRows().size() / 2);
}

} // namespace
