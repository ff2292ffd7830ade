/*
 * These helpers build, load and inspect a small validation model for the path access tests.
 * settingsSchema produces a schema body, and loadSchema writes that body into the folder and loads
 * it through the parser, which fills the validator's model. node then walks that model key by key,
 * so it must run after loadSchema. warning and error build expected collector entries with code 1
 * and source kSource.
 */
#include "tests/DataKeeping/Access/PathAccessFixture.h"

#include "DataKeeping/Access/GenericValidator.h"

#include <QStringList>

// The source field of every entry that warning and error build.
const QString PathAccessFixture::kSource = QStringLiteral("DataKeeping/Access/GenericParser");

QString PathAccessFixture::settingsSchema(bool languageAsElement)
{
    // Only one of the two Language declarations lands in the text. As an element it goes inside
    // the sequence; as an attribute it goes after the sequence, since a complex type lists its
    // attributes after its content model.
    const QString language = QStringLiteral("<xs:element name=\"Language\" type=\"xs:string\"/>");
    const QString languageAttribute = QStringLiteral("<xs:attribute name=\"Language\" type=\"xs:string\"/>");
    return QStringLiteral("<xs:element name=\"Settings\" type=\"SettingsType\"/>"
                          "<xs:element name=\"Material\" type=\"MaterialType\"/>"
                          "<xs:complexType name=\"SettingsType\"><xs:sequence>") +
           (languageAsElement ? language : QString()) +
           QStringLiteral("<xs:element name=\"Title\" type=\"xs:string\"/>"
                          "<xs:element name=\"Tag\" type=\"xs:string\" minOccurs=\"0\" maxOccurs=\"unbounded\"/>"
                          "<xs:element name=\"Oven\" type=\"OvenType\" minOccurs=\"0\" maxOccurs=\"unbounded\"/>"
                          "</xs:sequence>") +
           (languageAsElement ? QString() : languageAttribute) +
           QStringLiteral("<xs:attribute name=\"Count\" type=\"xs:int\"/>"
                          "<xs:attribute name=\"Ratio\" type=\"xs:double\"/>"
                          "<xs:attribute name=\"Enabled\" type=\"xs:boolean\"/>"
                          "</xs:complexType>"
                          "<xs:complexType name=\"OvenType\"><xs:sequence>"
                          "<xs:element name=\"Slot\" type=\"SlotType\" minOccurs=\"0\" maxOccurs=\"unbounded\"/>"
                          "</xs:sequence>"
                          "<xs:attribute name=\"Name\" type=\"xs:string\"/>"
                          "</xs:complexType>"
                          "<xs:complexType name=\"SlotType\">"
                          "<xs:attribute name=\"Temp\" type=\"xs:double\"/>"
                          "</xs:complexType>"
                          "<xs:complexType name=\"MaterialType\">"
                          "<xs:attribute name=\"Name\" type=\"xs:string\"/>"
                          "</xs:complexType>");
}

void PathAccessFixture::loadSchema(const QString& body)
{
    folder.writeSchema(QStringLiteral("model.xsd"), body);
    // ASSERT_TRUE in this void helper returns only from loadSchema, not from the calling test, so
    // the test body goes on after a failed load.
    ASSERT_TRUE(parser.loadXsdCollection(folder.path()));
    // Clearing drops the entries the load itself made, so a test's log checks see only what its
    // own steps report.
    log.clear();
}

const ValidatorNode& PathAccessFixture::node(const QString& path) const
{
    const ValidatorNode* current = &validator.root();
    // SkipEmptyParts makes leading, trailing or doubled slashes harmless, and an empty path yields
    // the root. For example, "Settings/Oven/Slot" walks three children in turn.
    for (const QString& key : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        const auto child = current->mqhashChildren.constFind(key);
        EXPECT_NE(child, current->mqhashChildren.constEnd()) << key.toStdString();
        // A missing key has already failed the test through EXPECT_NE. Returning the root keeps
        // the returned reference valid, so the test goes on instead of dereferencing constEnd().
        if (child == current->mqhashChildren.constEnd())
            return validator.root();
        current = &child.value();
    }
    return *current;
}

QJsonObject PathAccessFixture::json(const char* text)
{
    // Text that does not parse gives a null document, whose object() is empty, so a malformed
    // literal shows up as an empty object.
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

testsupport::ExpectedEntry PathAccessFixture::warning(const QString& key, const QString& hint) const
{
    // warning and error differ only in the level character; both use code 1 and kSource.
    return {'W', 1, kSource, key, hint};
}

testsupport::ExpectedEntry PathAccessFixture::error(const QString& key, const QString& hint) const
{
    return {'E', 1, kSource, key, hint};
}
