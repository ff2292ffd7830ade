#include "tests/DataKeeping/Access/XmlDataFuzzRun.h"

#include "DataKeeping/Access/EventLog.h"
#include "DataKeeping/Access/XmlJsonReader.h"
#include "tests/DataKeeping/Access/SchemaMutator.h"
#include "tests/DataKeeping/Access/XmlDataFixtures.h"
#include "tests/support/GatheringImportRule.h"
#include "tests/support/QtMessageCapture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace xmldatafuzz {

namespace {

const QString kFile = QStringLiteral("fuzz.xml");
const QString kCollection = QStringLiteral("_MaterialCollection");

// A document that QJsonDocument writes must read back the same: no value
// of the reader may be one that JSON text cannot hold.
QString jsonProblem(const QJsonObject& document, const char* reading)
{
    const QByteArray text = QJsonDocument(document).toJson(QJsonDocument::Compact);
    if (QJsonDocument::fromJson(text).object() != document)
        return QStringLiteral("%1 document does not survive JSON text; ").arg(QLatin1String(reading));
    return QString();
}

QString contextProblem(const QJsonObject& document, const QString& path)
{
    if (document.value(QStringLiteral("@ContextPath")) != path ||
        document.value(QStringLiteral("@ContextFile")) != kFile ||
        document.value(QStringLiteral("@ContextFileRemoved")) != false)
        return QStringLiteral("context keys not those of the file read; ");
    return QString();
}

// The validated import stores one document, or gives one to the rule, or
// (for a file it cannot read) does neither.
QString validatedImportProblem(xmldatafixtures::LoadedEngine& engine, const QString& path, bool& read)
{
    testsupport::GatheringImportRule rule({{QStringLiteral("Material"), kCollection}});
    QJsonObject target;
    engine.parser.importXmlFile(target, engine.data.path(), kFile, rule, QStringLiteral("@ContextDesktop"));
    QString problem;
    if (!engine.log.entries().isEmpty())
        problem += QStringLiteral("collector not emptied by the import; ");
    read = rule.offeredRoots().size() == 1;
    if (rule.offeredRoots().size() > 1)
        problem += QStringLiteral("the rule was offered more than one object; ");
    if (!read) {
        if (!target.isEmpty())
            problem += QStringLiteral("an unread file stored a document; ");
        return problem;
    }
    rule.finish(target);
    if (target.size() != 1)
        return problem + QStringLiteral("not exactly one document stored; ");
    const QJsonValue stored = target.begin().value();
    const QJsonObject document = target.contains(kCollection) ? stored.toArray().at(0).toObject() : stored.toObject();
    return problem + contextProblem(document, path) + jsonProblem(document, "validated");
}

QString rawImportProblem(xmldatafixtures::LoadedEngine& engine, const QString& path)
{
    QJsonObject target;
    engine.parser.importXmlFileRaw(target, path);
    QString problem;
    if (!engine.log.entries().isEmpty())
        problem += QStringLiteral("collector not emptied by the raw import; ");
    if (target.size() != 1)
        problem += QStringLiteral("raw import did not store exactly one document; ");
    return problem + jsonProblem(target, "untyped");
}

// A read that fails leaves the document as it was.
QString readerProblem(xmldatafixtures::LoadedEngine& engine, const QString& path, bool validate)
{
    const QHash<QString, XValueDescriptor> noArrays;
    XmlJsonReader reader(validate ? &engine.validator.arrayDescriptors() : &noArrays, &engine.log, true, validate);
    QJsonObject out;
    QString rootName;
    const bool read = reader.read(out, engine.validator.root(), rootName, path);
    engine.log.clear();
    if (!read && !out.isEmpty())
        return QStringLiteral("a failed read filled the document; ");
    return QString();
}

} // namespace

Outcome readDataInput(xmldatafixtures::LoadedEngine& engine, const QByteArray& input)
{
    // The imports dump their reports to the debug log; they are not kept.
    const testsupport::QtMessageCapture quiet;
    Outcome outcome;
    const QString path = engine.writeData(kFile, input);
    outcome.problem = validatedImportProblem(engine, path, outcome.read) + rawImportProblem(engine, path) +
                      readerProblem(engine, path, true) + readerProblem(engine, path, false);
    return outcome;
}

QList<QByteArray> seedInputs()
{
    return {
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
        "<ns:Settings xmlns:ns=\"urn:kiln:data\">\n"
        "\t<Display Brightness=\"80\" Mode=\"auto\" Dimmed=\"true\" Gamma=\"2.200000\"/>\n"
        "\t<Name>Kiln &amp; &lt;one&gt;</Name>\n"
        "\t<Count>7</Count>\n"
        "\t<Active>false</Active>\n"
        "\t<Ratio>0.500000</Ratio>\n"
        "\t<Note Lang=\"de\">Gr\xc3\xbc\xc3\x9f"
        "e&#13;</Note>\n"
        "\t<Limits>\n\t\t<Range Low=\"1\" High=\"9\">\n\t\t\t<Unit>K</Unit>\n\t\t</Range>\n\t</Limits>\n"
        "\t<Payment>\n\t\t<Card>visa</Card>\n\t</Payment>\n"
        "\t<Value>1</Value>\n\t<Value>2</Value>\n"
        "\t<Word>a</Word>\n\t<Word>b c</Word>\n"
        "\t<Flag>true</Flag>\n\t<Flag>false</Flag>\n"
        "\t<Factor>1.500000</Factor>\n"
        "\t<Entry Id=\"1\">\n\t\t<Label>first</Label>\n\t</Entry>\n"
        "\t<Entry Id=\"2\"/>\n"
        "\t<Marker>m</Marker>\n"
        "</ns:Settings>\n",
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
        "<ns:Material xmlns:ns=\"urn:kiln:data\" Title=\"Glass\">\n"
        "\t<Step>\n\t\t<Temp>850</Temp>\n\t</Step>\n"
        "\t<Step>\n\t\t<Temp>900</Temp>\n\t</Step>\n"
        "</ns:Material>\n",
    };
}

QByteArray mutateInput(SchemaMutator& mutator, const QByteArray& input)
{
    return mutator.mutate(input);
}

} // namespace xmldatafuzz
