/*
 * Builds the shared fixtures for the XML data tests: a schema body with two roots, an engine that
 * loads that schema from a temporary folder, and JSON documents in the form the reader produces.
 * Element text sits under "@" in these documents, while attributes are plain keys of the element's
 * object. The default constructor writes the schema before loading it, and both constructors empty
 * the log last, so every test starts with no reports left over from loading.
 */
#include "tests/DataKeeping/Access/XmlDataFixtures.h"

#include <QJsonDocument>

namespace xmldatafixtures {

const QString kReaderSource = QStringLiteral("DataKeeping/Access/XmlJsonReader");

QString dataSchema()
{
    // Holds only element and type declarations, with no enclosing schema element; the constructor
    // passes it to writeSchema along with a file name and a namespace. The presets are Count 3,
    // Brightness 70, Low 5 and Unit "C", and Mode is fixed to "auto". Entry requires Id, and
    // Payment is a choice of Card or Cash.
    return QStringLiteral("<xs:element name=\"Settings\" type=\"SettingsType\"/>"
                          "<xs:element name=\"Material\" type=\"MaterialType\"/>"
                          "<xs:complexType name=\"SettingsType\"><xs:sequence>"
                          "<xs:element name=\"Display\" type=\"DisplayType\"/>"
                          "<xs:element name=\"Name\" type=\"xs:string\"/>"
                          "<xs:element name=\"Count\" type=\"xs:int\" default=\"3\"/>"
                          "<xs:element name=\"Active\" type=\"xs:boolean\"/>"
                          "<xs:element name=\"Ratio\" type=\"xs:double\"/>"
                          "<xs:element name=\"Note\" type=\"xs:string\" minOccurs=\"0\">"
                          "<xs:attribute name=\"Lang\" type=\"xs:string\"/></xs:element>"
                          "<xs:element name=\"Extra\" type=\"ExtraType\" minOccurs=\"0\"/>"
                          "<xs:element name=\"Limits\" type=\"LimitsType\"/>"
                          "<xs:element name=\"Payment\" type=\"PaymentType\"/>"
                          "<xs:element name=\"Value\" type=\"xs:int\" minOccurs=\"0\" maxOccurs=\"unbounded\"/>"
                          "<xs:element name=\"Word\" type=\"xs:string\" minOccurs=\"0\" maxOccurs=\"unbounded\"/>"
                          "<xs:element name=\"Flag\" type=\"xs:boolean\" minOccurs=\"0\" maxOccurs=\"unbounded\"/>"
                          "<xs:element name=\"Factor\" type=\"xs:double\" minOccurs=\"0\" maxOccurs=\"unbounded\"/>"
                          "<xs:element name=\"Entry\" type=\"EntryType\" minOccurs=\"0\" maxOccurs=\"unbounded\"/>"
                          "<xs:element name=\"Marker\" type=\"xs:string\" minOccurs=\"0\"/>"
                          "</xs:sequence></xs:complexType>"
                          "<xs:complexType name=\"DisplayType\">"
                          "<xs:attribute name=\"Brightness\" type=\"xs:int\" default=\"70\"/>"
                          "<xs:attribute name=\"Mode\" type=\"xs:string\" fixed=\"auto\"/>"
                          "<xs:attribute name=\"Dimmed\" type=\"xs:boolean\"/>"
                          "<xs:attribute name=\"Gamma\" type=\"xs:double\"/>"
                          "</xs:complexType>"
                          "<xs:complexType name=\"ExtraType\"><xs:sequence>"
                          "<xs:element name=\"Inner\" type=\"xs:string\"/>"
                          "</xs:sequence></xs:complexType>"
                          "<xs:complexType name=\"LimitsType\"><xs:sequence>"
                          "<xs:element name=\"Range\" type=\"RangeType\"/>"
                          "</xs:sequence></xs:complexType>"
                          "<xs:complexType name=\"RangeType\"><xs:sequence>"
                          "<xs:element name=\"Unit\" type=\"xs:string\" default=\"C\"/>"
                          "</xs:sequence>"
                          "<xs:attribute name=\"Low\" type=\"xs:int\" default=\"5\"/>"
                          "<xs:attribute name=\"High\" type=\"xs:int\"/>"
                          "</xs:complexType>"
                          "<xs:complexType name=\"PaymentType\"><xs:choice minOccurs=\"1\">"
                          "<xs:element name=\"Card\" type=\"xs:string\"/>"
                          "<xs:element name=\"Cash\" type=\"xs:decimal\"/>"
                          "</xs:choice></xs:complexType>"
                          "<xs:complexType name=\"EntryType\"><xs:sequence>"
                          "<xs:element name=\"Label\" type=\"xs:string\" minOccurs=\"0\"/>"
                          "</xs:sequence>"
                          "<xs:attribute name=\"Id\" type=\"xs:int\" use=\"required\"/>"
                          "</xs:complexType>"
                          "<xs:complexType name=\"MaterialType\"><xs:sequence>"
                          "<xs:element name=\"Step\" type=\"StepType\" maxOccurs=\"unbounded\"/>"
                          "</xs:sequence>"
                          "<xs:attribute name=\"Title\" type=\"xs:string\"/>"
                          "</xs:complexType>"
                          "<xs:complexType name=\"StepType\"><xs:sequence>"
                          "<xs:element name=\"Temp\" type=\"xs:int\"/>"
                          "</xs:sequence></xs:complexType>");
}

LoadedEngine::LoadedEngine()
{
    // The schema file must exist in the folder before loadXsdCollection scans that folder's path.
    schemas.writeSchema(QStringLiteral("data.xsd"), dataSchema(), QStringLiteral("urn:kiln:data"));
    parser.loadXsdCollection(schemas.path());
    // Loading may leave reports in the log; clearing it gives the empty collector that the tests
    // check against.
    log.clear();
}

LoadedEngine::LoadedEngine(const QString& schemaFolder)
{
    // No schema is written here; the folder is loaded exactly as the caller has filled it.
    parser.loadXsdCollection(schemaFolder);
    log.clear();
}

QString LoadedEngine::writeData(const QString& name, const QByteArray& content)
{
    // Data files go into their own folder, apart from the folder the schema was written to.
    return data.write(name, content);
}

QJsonObject settingsDocument()
{
    // Each value differs from its schema preset so that a read value can be told from a filled-in
    // one: Count is 7 against 3, Brightness 80 against 70, Low 1 against 5, and Unit "K" against
    // "C". Mode keeps its fixed value "auto". The second Entry has Id -2 and no Label, which is
    // optional. Payment holds only Card, as the choice allows, and the simple lists are arrays
    // under "@".
    return jsonObject(R"({
    "Active": {"@": true},
    "Count": {"@": 7},
    "Display": {"Brightness": 80, "Dimmed": false, "Gamma": 2.5, "Mode": "auto"},
    "Entry": [{"Id": 1, "Label": {"@": "first"}}, {"Id": -2}],
    "Extra": {"Inner": {"@": "in"}},
    "Factor": {"@": [1.5, 2, -0.125]},
    "Flag": {"@": [true, false]},
    "Limits": {"Range": {"High": 9, "Low": 1, "Unit": {"@": "K"}}},
    "Marker": {"@": "m"},
    "Name": {"@": "Kiln"},
    "Note": {"@": "Hallo", "Lang": "de"},
    "Payment": {"Card": {"@": "visa"}},
    "Ratio": {"@": 0.25},
    "Value": {"@": [1, 2, 3]},
    "Word": {"@": ["a", "b c"]}})");
}

QJsonObject jsonObject(const char* text)
{
    // Text that is not valid JSON, or whose top level is not an object, gives an empty object.
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

} // namespace xmldatafixtures
