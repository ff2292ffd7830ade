/*
 * Builds schema snippets and folders for the loading tests and normalizes what the collector
 * reports. importOf and element produce fragment text, and realisticFolder returns a two-file set
 * that writeAll puts into a SchemaFolder. dumpedEntry and withoutNumbers bring expected and dumped
 * messages into the same numberless form. dumpedErrors and errorEntries count errors in the dumped
 * messages or in the log.
 */
#include "tests/DataKeeping/Access/SchemaLoadingFixtures.h"

#include "DataKeeping/Access/EventLog.h"
#include "DataKeeping/Access/EventLogEntry.h"
#include "tests/support/SchemaFolder.h"

#include <QRegularExpression>

namespace schemafixtures {

const QString kParserSource = QStringLiteral("DataKeeping/Access/GenericParser");
const QString kReaderSource = QStringLiteral("DataKeeping/Access/XsdReader");

QString importOf(const QString& targetNamespace, const QString& location)
{
    // The two-string arg fills %1 and %2 in a single pass, so a namespace that happens to contain
    // "%2" is not substituted again.
    return QStringLiteral("<xs:import namespace=\"%1\" schemaLocation=\"%2\"/>").arg(targetNamespace, location);
}

QString element(const QString& name, const QString& type)
{
    return QStringLiteral("<xs:element name=\"%1\" type=\"%2\"/>").arg(name, type);
}

void writeAll(testsupport::SchemaFolder& folder, const QList<SchemaFile>& files)
{
    for (const SchemaFile& file : files)
        folder.writeSchema(file.name, file.body, file.targetNamespace, file.extraAttributes);
}

QList<SchemaFile> realisticFolder()
{
    // types.xsd holds only named types: an Address whose City defaults to Vienna, and a Code of at
    // most eight characters drawn from upper-case letters and digits.
    const QString types = QStringLiteral("<xs:complexType name=\"Address\"><xs:sequence>"
                                         "<xs:element name=\"Street\" type=\"xs:string\"/>"
                                         "<xs:element name=\"City\" type=\"xs:string\" default=\"Vienna\"/>"
                                         "</xs:sequence></xs:complexType>"
                                         "<xs:simpleType name=\"Code\"><xs:restriction base=\"xs:string\">"
                                         "<xs:maxLength value=\"8\"/><xs:pattern value=\"[A-Z0-9]+\"/>"
                                         "</xs:restriction></xs:simpleType>");
    // Shop and Payment refer to ShopType and PaymentType before these types are defined, and Owner
    // and Code take their types from the imported file through the types prefix.
    const QString shop = QStringLiteral("<xs:annotation><xs:documentation>The shop with its payments"
                                        "</xs:documentation></xs:annotation>") +
                         importOf(QStringLiteral("urn:kiln:types"), QStringLiteral("types.xsd")) +
                         QStringLiteral("<xs:element name=\"Shop\" type=\"ShopType\"/>"
                                        "<xs:element name=\"Payment\" type=\"PaymentType\"/>"
                                        "<xs:complexType name=\"ShopType\"><xs:sequence>"
                                        "<xs:element name=\"Owner\" type=\"types:Address\"/>"
                                        "<xs:element name=\"Code\" type=\"types:Code\"/>"
                                        "<xs:element name=\"Tag\" type=\"xs:string\" minOccurs=\"0\""
                                        " maxOccurs=\"unbounded\"/>"
                                        "</xs:sequence>"
                                        "<xs:attribute name=\"Id\" type=\"xs:int\" use=\"required\"/>"
                                        "</xs:complexType>"
                                        "<xs:complexType name=\"PaymentType\"><xs:choice minOccurs=\"1\">"
                                        "<xs:element name=\"Card\" type=\"xs:string\"/>"
                                        "<xs:element name=\"Cash\" type=\"xs:decimal\"/>"
                                        "</xs:choice></xs:complexType>");
    // The shop schema element binds the types prefix through its extra attributes to
    // urn:kiln:types, the same namespace the import names.
    return {{QStringLiteral("types.xsd"), types, QStringLiteral("urn:kiln:types"), QString()},
            {QStringLiteral("shop.xsd"), shop, QStringLiteral("urn:kiln:shop"),
             QStringLiteral("xmlns:types=\"urn:kiln:types\"")}};
}

QString dumpedEntry(char level, int code, const QString& source, const QString& key, const QString& hint)
{
    // The arg calls fill the placeholders in order: the level first, then hint and source as %2
    // and %3 in one pass, then the code as %4 and the key as %5. For example, ('E', 1, s, k, h)
    // gives "[E] h\n\t+SOURCE: @ L* 's'\n\t+CONTEXT: [1] k".
    return QStringLiteral("[%1] %2\n\t+SOURCE: @ L* '%3'\n\t+CONTEXT: [%4] %5")
        .arg(QChar::fromLatin1(level))
        .arg(hint, source)
        .arg(code)
        .arg(key);
}

QStringList withoutNumbers(const QStringList& messages)
{
    // Two shapes are normalized: "] @ L12 C5 '" after a level tag becomes "] @ L* C* '", and
    // "+SOURCE: @ L40 '" becomes "+SOURCE: @ L* '". Other digits, such as the code, are left
    // alone.
    static const QRegularExpression position(QStringLiteral("\\] @ L\\d+ C\\d+ '"));
    static const QRegularExpression sourceLine(QStringLiteral("\\+SOURCE: @ L\\d+ '"));
    QStringList result;
    // The message is taken by value, so the replacements work on a copy.
    for (QString message : messages) {
        message.replace(position, QStringLiteral("] @ L* C* '"));
        message.replace(sourceLine, QStringLiteral("+SOURCE: @ L* '"));
        result.append(message);
    }
    return result;
}

int dumpedErrors(const QStringList& messages)
{
    int count = 0;
    for (const QString& message : messages)
        count += message.startsWith(QLatin1String("[E] ")) ? 1 : 0;
    return count;
}

int errorEntries(const EventLog& log)
{
    int count = 0;
    for (const EventLogEntry* entry : log.entries())
        count += entry->level() == 'E' ? 1 : 0;
    return count;
}

} // namespace schemafixtures
