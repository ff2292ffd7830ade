// Values just inside and just outside each kind of facet the generated
// schema set uses: the engine's key validation and xmllint must judge every
// written document alike, and the engine must report exactly the warnings
// of its value check.
#include "DataKeeping/Access/EventLog.h"
#include "tests/Interfaces/DataInterface/GeneratedSetEngine.h"
#include "tests/Interfaces/DataInterface/XmllintBatch.h"
#include "tests/support/EventLogMatch.h"
#include "tests/support/QtMessageCapture.h"
#include "tests/support/TempDir.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QSet>
#include <QVariant>
#include <QVector>

#include <gtest/gtest.h>

namespace {

using testsupport::ExpectedEntry;

// Source named by every expected warning of the value check.
const QString kSource = QStringLiteral("DataKeeping/Access/XValueDescriptor");
// These strings must equal, character for character, the pattern text the value check prints in
// its mismatch warnings, because mismatch() builds the expected hint from them.
const QString kCodePattern = QStringLiteral(R"([A-Za-z0-9_\-]([A-Za-z0-9 ()#+\-_.]){0,99})");
const QString kVersionPattern = QStringLiteral(R"([0-9]{1,3}\.[0-9]{1,3}\.[0-9]{1,3}\.[0-9]{1,3})");
const QString kSerialPattern = QStringLiteral("[0-9]{1,12}");
const QString kSelectionPattern = QStringLiteral(R"((|[A-Za-z0-9_]([A-Za-z0-9 ()#+\-_]){0,99}))");
// Enumeration entries in the bracketed, "|"-separated form the value check prints after
// "expected:".
const QString kLanguages = QStringLiteral("[de|da|en|es|fi|fr|hr|hu|it|nl|pt|ru|pl|cs|sr|sv|tr|bg]");
const QString kLinkTypes = QStringLiteral("[pic|pdf|html|user|material|program]");

// Warning keys are these paths without a trailing "/@", even where the leaf is written at path +
// "/@" (note and serial cases).
const QString kCodePath = QStringLiteral("Desktop/Description/Identification/Code");
const QString kNotePath = QStringLiteral("Desktop/Description/Note");
const QString kSelectedPath = QStringLiteral("Desktop/Selected/User");
const QString kLinkTypePath = QStringLiteral("Desktop/List/Link/Resource/Type");
const QString kLangPath = QStringLiteral("User/Identification/Loc/Lang");
const QString kVersionPath = QStringLiteral("User/Identification/Version");
const QString kSerialPath = QStringLiteral("Settings/Current/PanelSerial");
const QString kBrightnessPath = QStringLiteral("Settings/Current/DisplayBrightness");
const QString kGradientPath = QStringLiteral("Material/List/Program/Single/Process/Heat/Gradient");
const QString kCoolingPath = QStringLiteral("Material/List/Program/Sinter/Process/Cooling/CoolP1/Gradient");

// One validated write into the document: the path as the classes pass it
// (element values end in "@") and one index per array level crossed.
struct Write
{
    QString path;
    QVariant value;
    // setValue gets only a pointer to these, with no count; the cases that cross one array level
    // write {0, -1}.
    QVector<int> indexes;
};

// The values just outside the bounds are whole numbers: the value check
// compares a double truncated toward zero with whole-number bounds, so that
// a fraction within one unit beyond a bound (120.5 against 120) passes the
// engine while XSD refuses it.
struct FacetCase
{
    const char* name;
    // Must have the "base facet" form facetsOfTheSchemaSet builds, e.g. "xs:int minInclusive", so
    // that the coverage test can compare the two sets.
    const char* facet; // restriction base and facet the outside value breaks
    QString root;
    Write leaf; // its value is replaced by inside and outside
    QVariant inside;
    QVariant outside;
    QList<ExpectedEntry> warnings; // of the outside value
    // Written before the leaf, so a required sibling exists when the leaf is written.
    QList<Write> companions;       // further values the schema requires
};

// Every expected warning has level 'W' and the value check's source.
ExpectedEntry warning(int code, const QString& key, const QString& hint)
{
    return {'W', code, kSource, key, hint};
}

// tooShort("", 1) gives "'' invalid string length, expected at least: 1 (< 0)"; the last number is
// the actual length.
QString tooShort(const QString& text, int minimum)
{
    return QStringLiteral("'%1' invalid string length, expected at least: %2 (< %3)")
        .arg(text)
        .arg(minimum)
        .arg(text.size());
}

// tooLong(kCode101, 100) gives "'CCC…' invalid string length, expected at most: 100 (> 101)".
QString tooLong(const QString& text, int maximum)
{
    return QStringLiteral("'%1' invalid string length, expected at most: %2 (> %3)")
        .arg(text)
        .arg(maximum)
        .arg(text.size());
}

QString mismatch(const QString& text, const QString& pattern)
{
    return QStringLiteral("'%1' invalid string contents, expected: %2").arg(text, pattern);
}

QString badEnumeration(const QString& text, const QString& entries)
{
    return QStringLiteral("invalid enumeration: '%1', expected: %2").arg(text, entries);
}

// Exactly at and one past the maxLength bounds. The 100-character code also serves as the inside
// selection value, since one leading letter plus 99 more fits both patterns' {0,99} tail.
const QString kCode100 = QString(100, QLatin1Char('C'));
const QString kCode101 = QString(101, QLatin1Char('C'));
const QString kNote1000 = QString(1000, QLatin1Char('n'));
const QString kNote1001 = QString(1001, QLatin1Char('n'));
const QString kSelection101 = QString(101, QLatin1Char('s'));

// Built once on first call. Inside values sit exactly on a bound (brightness 0 and 100, gradient
// 2.0 and 120.0) and outside values one step past it. An outside value can break two facets at
// once: the empty code breaks minLength and the pattern, so two warnings are expected, code 11
// before 14, in the order the check logs them. The cooling case uses -0.5: truncated toward zero
// it becomes 0, still above -1, so the engine warns as xmllint refuses.
const QList<FacetCase>& facetCases()
{
    static const QList<FacetCase> cases = {
        {"code minimum length",
         "xs:string minLength",
         "Desktop",
         {kCodePath, {}, {}},
         "A",
         "",
         {warning(11, kCodePath, tooShort("", 1)), warning(14, kCodePath, mismatch("", kCodePattern))},
         {}},
        {"code maximum length",
         "xs:string maxLength",
         "Desktop",
         {kCodePath, {}, {}},
         kCode100,
         kCode101,
         {warning(12, kCodePath, tooLong(kCode101, 100)), warning(14, kCodePath, mismatch(kCode101, kCodePattern))},
         {}},
        {"code character",
         "xs:string pattern",
         "Desktop",
         {kCodePath, {}, {}},
         "A-1 (x)#+_.",
         "A/1",
         {warning(14, kCodePath, mismatch("A/1", kCodePattern))},
         {}},
        {"code leading character",
         "xs:string pattern",
         "Desktop",
         {kCodePath, {}, {}},
         "-A",
         ".A",
         {warning(14, kCodePath, mismatch(".A", kCodePattern))},
         {}},
        {"note maximum length",
         "xs:string maxLength",
         "Desktop",
         {kNotePath + "/@", {}, {}},
         kNote1000,
         kNote1001,
         {warning(12, kNotePath, tooLong(kNote1001, 1000))},
         {}},
        {"selection may be empty, not start with a hyphen",
         "xs:string pattern",
         "Desktop",
         {kSelectedPath, {}, {}},
         "",
         "-A",
         {warning(14, kSelectedPath, mismatch("-A", kSelectionPattern))},
         {}},
        {"selection maximum length",
         "xs:string maxLength",
         "Desktop",
         {kSelectedPath, {}, {}},
         kCode100,
         kSelection101,
         {warning(12, kSelectedPath, tooLong(kSelection101, 100)),
          warning(14, kSelectedPath, mismatch(kSelection101, kSelectionPattern))},
         {}},
        {"link type enumeration",
         "xs:string enumeration",
         "Desktop",
         {kLinkTypePath, {}, {0, -1}},
         "program",
         "Pic",
         {warning(13, kLinkTypePath, badEnumeration("Pic", kLinkTypes))},
         {}},
        {"language enumeration",
         "xs:string enumeration",
         "User",
         {kLangPath, {}, {0, -1}},
         "bg",
         "xx",
         {warning(13, kLangPath, badEnumeration("xx", kLanguages))},
         {{"User/Identification/Loc/Name", "Anna", {0, -1}}}},
        {"version pattern",
         "xs:string pattern",
         "User",
         {kVersionPath, {}, {}},
         "255.0.10.1",
         "1.2.3",
         {warning(14, kVersionPath, mismatch("1.2.3", kVersionPattern))},
         {}},
        {"serial maximum length",
         "xs:string maxLength",
         "Settings",
         {kSerialPath + "/@", {}, {}},
         "123456789012",
         "1234567890123",
         {warning(12, kSerialPath, tooLong("1234567890123", 12)),
          warning(14, kSerialPath, mismatch("1234567890123", kSerialPattern))},
         {}},
        {"serial pattern",
         "xs:string pattern",
         "Settings",
         {kSerialPath + "/@", {}, {}},
         "42",
         "4a2",
         {warning(14, kSerialPath, mismatch("4a2", kSerialPattern))},
         {}},
        {"integer lower bound",
         "xs:int minInclusive",
         "Settings",
         {kBrightnessPath, {}, {}},
         0,
         -1,
         {warning(17, kBrightnessPath, "invalid value, expected at least: 0")},
         {}},
        {"integer upper bound",
         "xs:int maxInclusive",
         "Settings",
         {kBrightnessPath, {}, {}},
         100,
         101,
         {warning(18, kBrightnessPath, "invalid value, expected less than: 100")},
         {}},
        {"double lower bound",
         "xs:double minInclusive",
         "Material",
         {kGradientPath, {}, {0, -1}},
         2.0,
         1.0,
         {warning(20, kGradientPath, "invalid value, expected at least: 2.000000")},
         {}},
        {"double upper bound",
         "xs:double maxInclusive",
         "Material",
         {kGradientPath, {}, {0, -1}},
         120.0,
         121.0,
         {warning(21, kGradientPath, "invalid value, expected less than: 120.000000")},
         {}},
        {"negative double upper bound",
         "xs:double maxInclusive",
         "Material",
         {kCoolingPath, {}, {0, -1}},
         -1.0,
         -0.5,
         {warning(21, kCoolingPath, "invalid value, expected less than: -1.000000")},
         {}},
    };
    return cases;
}

class FacetAgreementTest : public ::testing::Test
{
protected:
    // The document of the case with the leaf's value; empty when a write
    // was refused.
    QJsonObject documentOf(const FacetCase& facetCase, const QVariant& value)
    {
        // Companions go first and the leaf last. The first refused write returns an empty object,
        // which the test treats as a failure to build the document.
        QJsonObject data;
        QList<Write> writes = facetCase.companions;
        writes.append({facetCase.leaf.path, value, facetCase.leaf.indexes});
        for (const Write& write : writes) {
            // A path that crosses no array passes no index list at all.
            const int* indexes = write.indexes.isEmpty() ? nullptr : write.indexes.constData();
            if (!engine.parser.setValue(data, facetCase.root, write.path, write.value, 0, indexes))
                return QJsonObject();
        }
        return data;
    }

    // Writes the document with the engine's writer; the file's path.
    QString writeFile(const QJsonObject& data, const QString& root, const QString& name)
    {
        // Serialises with the engine's own writer, so xmllint judges the same XML the program
        // would write. Returns an empty string when serialisation fails.
        QString xml;
        if (!engine.parser.iterateSerialise(xml, data, root))
            return QString();
        folder.write(name, xml.toUtf8());
        return folder.filePath(name);
    }

    datamodeltest::GeneratedSetEngine engine;
    testsupport::TempDir folder;
    testsupport::QtMessageCapture quiet;
};

// Every restriction base with each of its facets, as "xs:int minInclusive",
// over all files of the schema set.
QSet<QString> facetsOfTheSchemaSet()
{
    // Matching by namespace URI finds the restriction elements whatever prefix a schema file binds
    // to it.
    const QString xsd = QStringLiteral("http://www.w3.org/2001/XMLSchema");
    QSet<QString> facets;
    for (QDomDocument& document : datamodeltest::GeneratedSetEngine::schemaDocuments()) {
        const QDomNodeList restrictions = document.elementsByTagNameNS(xsd, QStringLiteral("restriction"));
        for (int r = 0; r < restrictions.size(); ++r) {
            const QDomElement restriction = restrictions.at(r).toElement();
            // Every child element of a restriction counts as a facet, paired with the base
            // attribute as written. For example, base "xs:int" with a maxInclusive child gives
            // "xs:int maxInclusive", so the table's facet strings must use the same prefix.
            for (QDomElement facet = restriction.firstChildElement(); !facet.isNull();
                 facet = facet.nextSiblingElement())
                facets.insert(restriction.attribute(QStringLiteral("base")) + QLatin1Char(' ') + facet.localName());
        }
    }
    return facets;
}

// Equality fails both when a schema facet has no case and when a case names a facet the schema set
// no longer uses. The non-empty check gives a plain failure when no schema documents were read at
// all.
TEST(FacetAgreementCoverageTest, TableBreaksEveryFacetOfTheSchemaSet)
{
    QSet<QString> covered;
    for (const FacetCase& facetCase : facetCases())
        covered.insert(QString::fromLatin1(facetCase.facet));
    const QSet<QString> used = facetsOfTheSchemaSet();
    EXPECT_FALSE(used.isEmpty());
    EXPECT_EQ(used, covered);
}

// In the first pass, each case's inside and outside documents are built, checked with validateKey
// (true only for inside, with exactly the case's warnings for outside) and written to numbered
// files. In the second pass, the files are grouped by root and run through one xmllint batch
// against that root's schema, which must accept exactly the inside files.
TEST_F(FacetAgreementTest, ValueCheckAndXmllintJudgeEachFacetAlike)
{
    ASSERT_TRUE(engine.loaded);
    QMap<QString, QStringList> filesByRoot;
    QMap<QString, bool> expectedValid;
    int number = 0;
    for (const FacetCase& facetCase : facetCases()) {
        SCOPED_TRACE(facetCase.name);
        for (const bool inside : {true, false}) {
            const QJsonObject data = documentOf(facetCase, inside ? facetCase.inside : facetCase.outside);
            ASSERT_FALSE(data.isEmpty()) << (inside ? "inside" : "outside") << " value not written";
            // The writes themselves must log nothing, so any warning seen after validateKey comes
            // from validation alone.
            ASSERT_TRUE(testsupport::entriesMatch(engine.log, {}));
            EXPECT_EQ(engine.parser.validateKey(data, engine.validator.root(), facetCase.root), inside);
            EXPECT_TRUE(testsupport::entriesMatch(engine.log, inside ? QList<ExpectedEntry>() : facetCase.warnings))
                << (inside ? "inside" : "outside") << " value";
            // Cleared before and after serialising, so whatever the writer logs does not reach the
            // next case's checks.
            engine.log.clear();
            // One counter across all cases and both values keeps names unique: the first case
            // gives case0.xml (inside) and case1.xml (outside).
            const QString file = writeFile(data, facetCase.root, QStringLiteral("case%1.xml").arg(number++));
            ASSERT_FALSE(file.isEmpty()) << "document not written";
            engine.log.clear();
            filesByRoot[facetCase.root].append(file);
            expectedValid.insert(file, inside);
        }
    }
    for (auto root = filesByRoot.constBegin(); root != filesByRoot.constEnd(); ++root) {
        datamodeltest::XmllintBatch xmllint;
        // A false result means xmllint itself could not run the batch, as opposed to rejecting a
        // file; its output is printed either way.
        ASSERT_TRUE(xmllint.run(datamodeltest::GeneratedSetEngine::schemaFile(root.key()), root.value()))
            << xmllint.output().toStdString();
        for (const QString& file : root.value()) {
            // On a mismatch the message carries the file's path, its XML and xmllint's full
            // output, so the failing document can be read directly.
            EXPECT_EQ(xmllint.accepted(file), expectedValid.value(file))
                << file.toStdString() << "\n"
                << QString::fromUtf8(folder.read(QFileInfo(file).fileName())).toStdString() << "\n"
                << xmllint.output().toStdString();
        }
    }
}

} // namespace
