/*
 * Builds schema text in the data store's form: a localisation type whose language codes are an
 * enumeration, shared identification and program types, and four root documents written one file
 * each through the schema folder. It also builds the expected log entry of a localisation warning
 * and parses JSON literals for tests. Each root's body must carry every named type it refers to,
 * which is why the shared fragments are joined into the bodies.
 */
#include "tests/Interfaces/DataInterface/DataInterfaceFixtures.h"

#include "tests/support/SchemaFolder.h"

#include <QJsonDocument>
#include <QJsonParseError>

#include <gtest/gtest.h>

namespace datainterfacefixtures {

namespace {

// This type refers to Localisation, so every root body that includes it must also include
// localisationTypes.
const QString kIdentificationType = QStringLiteral(R"(
<xs:complexType name="IdentificationType">
  <xs:sequence><xs:element name="Loc" type="Localisation" minOccurs="0" maxOccurs="unbounded"/></xs:sequence>
  <xs:attribute name="Code" type="xs:string"/>
</xs:complexType>)");

// The program kinds and the one-of-them element that holds a program.
const QString kProgramTypes = QStringLiteral(R"(
<xs:complexType name="KindType">
  <xs:sequence><xs:element name="Identification" type="IdentificationType"/></xs:sequence>
  <xs:attribute name="ArrayEntryRemoved" type="xs:boolean" default="false" use="optional"/>
  <xs:attribute name="Temperature" type="xs:int"/>
</xs:complexType>
<xs:complexType name="ProgramType">
  <xs:choice minOccurs="1" maxOccurs="1">
    <xs:element name="Double" type="KindType"/>
    <xs:element name="Single" type="KindType"/>
  </xs:choice>
</xs:complexType>)");

// Each language becomes one enumeration facet, e.g. {"de", "en"} gives two xs:enumeration
// elements; an empty list gives no facets at all.
QString languageList(const QStringList& languages)
{
    QString text;
    for (const QString& language : languages)
        text += QStringLiteral("<xs:enumeration value=\"%1\"/>").arg(language);
    return text;
}

} // namespace

QStringList fixtureLanguages()
{
    return {QStringLiteral("de"), QStringLiteral("en"), QStringLiteral("fr"), QStringLiteral("it")};
}

QString localisationTypes(const QStringList& languages, const QString& langPart, const QString& namePart)
{
    // All three placeholders are filled in one arg call, so text in one argument that looks like a
    // placeholder is not replaced again by a later one.
    return QStringLiteral(R"(
<xs:simpleType name="LanguageCode">
  <xs:restriction base="xs:string">%1</xs:restriction>
</xs:simpleType>
<xs:complexType name="Localisation">
  <xs:attribute name="%2" type="LanguageCode"/>
  <xs:attribute name="%3" type="xs:string"/>
</xs:complexType>)")
        .arg(languageList(languages), langPart, namePart);
}

void writeRootSchema(testsupport::SchemaFolder& folder, const QString& rootName, const QString& body,
                     const QString& extraAttributes)
{
    // The file name is the lowered root name, while the namespace keeps the root's case:
    // "MaterialTemplate" gives materialtemplate.xsd in urn:kiln:panel:MaterialTemplate.
    folder.writeSchema(rootName.toLower() + QStringLiteral(".xsd"), body, QStringLiteral("urn:kiln:panel:") + rootName,
                       extraAttributes);
}

void writeStoreSchemas(testsupport::SchemaFolder& folder)
{
    // Built once and prepended to each root that uses identifications; Desktop alone has no
    // localised names.
    const QString localisation = localisationTypes(fixtureLanguages());
    writeRootSchema(folder, QStringLiteral("Desktop"), QStringLiteral(R"(
<xs:element name="Desktop" type="DesktopType"/>
<xs:complexType name="DesktopType">
  <xs:sequence><xs:element name="List" type="LinkListType"/></xs:sequence>
</xs:complexType>
<xs:complexType name="LinkListType">
  <xs:sequence><xs:element name="Link" type="LinkType" minOccurs="0" maxOccurs="unbounded"/></xs:sequence>
</xs:complexType>
<xs:complexType name="LinkType">
  <xs:attribute name="ArrayEntryRemoved" type="xs:boolean" default="false" use="optional"/>
  <xs:attribute name="Target" type="xs:string"/>
</xs:complexType>)"));
    // Material reaches the program types through a list element; the template below repeats the
    // program element directly.
    writeRootSchema(folder, QStringLiteral("Material"),
                    localisation + kIdentificationType + kProgramTypes + QStringLiteral(R"(
<xs:element name="Material" type="MaterialType"/>
<xs:complexType name="MaterialType">
  <xs:sequence>
    <xs:element name="Description" type="DescriptionType"/>
    <xs:element name="List" type="ProgramListType"/>
  </xs:sequence>
</xs:complexType>
<xs:complexType name="DescriptionType">
  <xs:sequence><xs:element name="Identification" type="IdentificationType"/></xs:sequence>
</xs:complexType>
<xs:complexType name="ProgramListType">
  <xs:sequence><xs:element name="Program" type="ProgramType" minOccurs="0" maxOccurs="unbounded"/></xs:sequence>
</xs:complexType>)"));
    writeRootSchema(folder, QStringLiteral("MaterialTemplate"),
                    localisation + kIdentificationType + kProgramTypes + QStringLiteral(R"(
<xs:element name="MaterialTemplate" type="MaterialTemplateType"/>
<xs:complexType name="MaterialTemplateType">
  <xs:sequence>
    <xs:element name="Identification" type="IdentificationType"/>
    <xs:element name="ProgramChoice" type="ProgramType" minOccurs="0" maxOccurs="unbounded"/>
  </xs:sequence>
</xs:complexType>)"));
    writeRootSchema(folder, QStringLiteral("User"), localisation + kIdentificationType + QStringLiteral(R"(
<xs:element name="User" type="UserType"/>
<xs:complexType name="UserType">
  <xs:sequence><xs:element name="Identification" type="IdentificationType"/></xs:sequence>
</xs:complexType>)"));
}

testsupport::ExpectedEntry localisationWarning(const QString& key, const QString& hint)
{
    // Severity, code and source are fixed; only the key and hint differ between warnings.
    return {'W', 33, QStringLiteral("Interfaces/DataInterface/LocalisationMap"), key, hint};
}

QJsonArray jsonArray(const char* text)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray(text), &error);
    // EXPECT rather than ASSERT: a failed parse is reported with its text, and the test goes on
    // with the empty array a null document gives.
    EXPECT_EQ(error.error, QJsonParseError::NoError) << text;
    return document.array();
}

} // namespace datainterfacefixtures
