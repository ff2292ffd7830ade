/*
 * Runs one fuzz input through each way the engine reads data files, and builds the seed inputs the
 * mutator starts from. readDataInput writes the input as a data file and then runs the validated
 * import, the untyped import and the reader with and without validation. Each check returns an
 * empty string when it passes, or a phrase ending in "; ", so the results join into one problem
 * text. Each step clears the log because the next check expects an empty collector. Seeds come
 * from serialising known documents, so they begin as files that read.
 */
#include "tests/DataKeeping/Access/XmlDataFuzzRun.h"

#include "DataKeeping/Access/EventLog.h"
#include "DataKeeping/Access/XmlDocumentLoader.h"
#include "DataKeeping/Access/XmlJsonReader.h"
#include "tests/DataKeeping/Access/SchemaMutator.h"
#include "tests/DataKeeping/Access/XmlDataFixtures.h"
#include "tests/support/GatheringImportRule.h"
#include "tests/support/QtMessageCapture.h"

#include <QDomDocument>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPair>
#include <QVariant>
#include <QVector>

namespace xmldatafuzz {

namespace {

// Every input is written under this one name; the validated import reads it by this name, and
// contextProblem expects it in "@ContextFile".
const QString kFile = QStringLiteral("fuzz.xml");
// The gathering rule collects "Material" roots under this key, so the stored value is an array
// rather than an object.
const QString kCollection = QStringLiteral("_MaterialCollection");

// A document that QJsonDocument writes must read back the same: no value
// of the reader may be one that JSON text cannot hold.
QString jsonProblem(const QJsonObject& document, const char* reading)
{
    // Compact text is written and parsed back; a value that the text form cannot carry comes back
    // different, and the comparison fails.
    const QByteArray text = QJsonDocument(document).toJson(QJsonDocument::Compact);
    if (QJsonDocument::fromJson(text).object() != document)
        return QStringLiteral("%1 document does not survive JSON text; ").arg(QLatin1String(reading));
    return QString();
}

QString contextProblem(const QJsonObject& document, const QString& path)
{
    // The document must name the absolute path that was written, the fixed file name, and false
    // for removal.
    if (document.value(QStringLiteral("@ContextPath")) != path ||
        document.value(QStringLiteral("@ContextFile")) != kFile ||
        document.value(QStringLiteral("@ContextFileRemoved")) != false)
        return QStringLiteral("context keys not those of the file read; ");
    return QString();
}

// What the writer makes of a document that was read parses as XML again.
QString writtenProblem(xmldatafixtures::LoadedEngine& engine, const QJsonObject& document, const QString& rootName)
{
    QString text;
    const bool written = engine.parser.iterateSerialiseAsRootName(text, document, rootName);
    engine.log.clear();
    // A document the writer refuses is not counted as a fault; only text that it does write must
    // parse again.
    if (!written)
        return QString();
    QDomDocument parsed;
    XmlLoadFault fault;
    // Written beside the input in the data folder, then loaded as a DOM document to test that it
    // parses.
    const QString path = engine.writeData(QStringLiteral("written.xml"), text.toUtf8());
    if (XmlDocumentLoader::load(path, parsed, fault) != XmlDocumentLoader::Loaded)
        return QStringLiteral("the writer's text of the document does not parse: %1; ").arg(fault.message);
    return QString();
}

// The validated import stores one document, or gives one to the rule, or
// (for a file it cannot read) does neither.
QString validatedImportProblem(xmldatafixtures::LoadedEngine& engine, const QString& path, bool& read)
{
    // Maps the root "Material" to the collection key; any other root is stored under its own root
    // name.
    testsupport::GatheringImportRule rule({{QStringLiteral("Material"), kCollection}});
    QJsonObject target;
    engine.parser.importXmlFile(target, engine.data.path(), kFile, rule, QStringLiteral("@ContextDesktop"));
    QString problem;
    if (!engine.log.entries().isEmpty())
        problem += QStringLiteral("collector not emptied by the import; ");
    // Exactly one offered root means the file was read; none means it was not.
    read = rule.offeredRoots().size() == 1;
    if (rule.offeredRoots().size() > 1)
        problem += QStringLiteral("the rule was offered more than one object; ");
    if (!read) {
        if (!target.isEmpty())
            problem += QStringLiteral("an unread file stored a document; ");
        return problem;
    }
    // Moves what the rule gathered into target, which must then hold a single key.
    rule.finish(target);
    if (target.size() != 1)
        return problem + QStringLiteral("not exactly one document stored; ");
    const QJsonValue stored = target.begin().value();
    // For the collection the document is the first array element, and its root name is "Material";
    // otherwise the stored object is the document and its key is the root name.
    const QJsonObject document = target.contains(kCollection) ? stored.toArray().at(0).toObject() : stored.toObject();
    const QString rootName = target.contains(kCollection) ? QStringLiteral("Material") : target.begin().key();
    return problem + contextProblem(document, path) + jsonProblem(document, "validated") +
           writtenProblem(engine, document, rootName);
}

QString rawImportProblem(xmldatafixtures::LoadedEngine& engine, const QString& path)
{
    QJsonObject target;
    // Unlike the validated import, this takes the full path and no rule; the check below expects
    // exactly one stored document for every input, whether it was read or not.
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
    // Without validation the reader gets an empty descriptor table, so the schema marks no element
    // as an array; with validation it uses the validator's table.
    XmlJsonReader reader(validate ? &engine.validator.arrayDescriptors() : &noArrays, &engine.log, true, validate);
    QJsonObject out;
    QString rootName;
    const bool read = reader.read(out, engine.validator.root(), rootName, path);
    engine.log.clear();
    // Only the failure case is checked here: a false result must leave out empty.
    if (!read && !out.isEmpty())
        return QStringLiteral("a failed read filled the document; ");
    return QString();
}

// One validated write of a seed document: path, value and the index of
// each array level crossed (ended by -1).
struct SeedWrite
{
    // Slash-separated, beginning with the root name.
    QString path;
    QVariant value;
    // Empty means no array level, and a null pointer is passed; {1, -1} writes into the second
    // element of the one array crossed.
    QVector<int> indexes;
};

// The object with a simple list at the path (no array levels), in the form
// the reader gives it: the list under "@" of the element's object.
QJsonObject withSimpleList(QJsonObject object, QStringList keys, const QJsonArray& list)
{
    // For keys ["User", "CondDesktop"] it takes "User", recurses on object["User"] with
    // ["CondDesktop"], and stores {"@": list} there. The object is taken by value, so the caller
    // must assign the result.
    const QString key = keys.takeFirst();
    object.insert(key, keys.isEmpty() ? QJsonObject{{QStringLiteral("@"), list}}
                                      : withSimpleList(object.value(key).toObject(), keys, list));
    return object;
}

// The documents of the data model's seeds: every root with attribute
// values of each storage, element values, a simple list, localised names
// and repeated programs of two kinds and links.
const QList<QPair<QString, QList<SeedWrite>>>& generatedSetDocuments()
{
    // Built once, on first call; each entry pairs a root name with the writes that fill its
    // document.
    static const QList<QPair<QString, QList<SeedWrite>>> documents = {
        {QStringLiteral("Settings"),
         {{QStringLiteral("Settings/Current/DisplayBrightness"), 80, {}},
          {QStringLiteral("Settings/Current/PanelSerial/@"), QStringLiteral("12345"), {}},
          {QStringLiteral("Settings/Current/SoundLevel"), 70, {}}}},
        {QStringLiteral("User"),
         {{QStringLiteral("User/Access/ReadOnly"), true, {}},
          {QStringLiteral("User/CondDesktop"), QStringList{QStringLiteral("Start"), QStringLiteral("Lab")}, {}},
          {QStringLiteral("User/Identification/Code"), QStringLiteral("Anna"), {}},
          {QStringLiteral("User/Identification/Loc/Name"), QStringLiteral("Anna <&> \"A\""), {0, -1}},
          {QStringLiteral("User/Identification/Loc/Lang"), QStringLiteral("de"), {0, -1}},
          {QStringLiteral("User/Identification/Loc/Name"),
           QString::fromUtf8("Ana Mar\xc3\xad"
                             "a"),
           {1, -1}},
          {QStringLiteral("User/Identification/Loc/Lang"), QStringLiteral("es"), {1, -1}}}},
        {QStringLiteral("Desktop"),
         {{QStringLiteral("Desktop/List/Link/Resource/Type"), QStringLiteral("pdf"), {0, -1}},
          {QStringLiteral("Desktop/List/Link/Resource/Path"), QStringLiteral("docs/a.pdf"), {0, -1}},
          {QStringLiteral("Desktop/List/Link/Description/Note/@"), QStringLiteral("line\nnext\ttab"), {0, -1}},
          {QStringLiteral("Desktop/List/Link/Resource/Type"), QStringLiteral("program"), {1, -1}},
          {QStringLiteral("Desktop/Selected/User"), QStringLiteral("Anna"), {}}}},
        {QStringLiteral("Material"),
         {{QStringLiteral("Material/Description/Identification/Code"), QStringLiteral("M-1 (a)"), {}},
          {QStringLiteral("Material/List/Program/Sinter/Process/Phase1/Heat/Gradient"), 60.5, {0, -1}},
          {QStringLiteral("Material/List/Program/Dry/Identification/Code"), QStringLiteral("D1"), {1, -1}}}},
    };
    return documents;
}

} // namespace

Outcome readDataInput(xmldatafixtures::LoadedEngine& engine, const QByteArray& input)
{
    // The imports dump their reports to the debug log; they are not kept.
    const testsupport::QtMessageCapture quiet;
    // The capture lasts until the function returns, so it covers all four readings.
    Outcome outcome;
    const QString path = engine.writeData(kFile, input);
    // The validated import runs first and sets outcome.read; all four checks run every time, and
    // their problems are joined.
    outcome.problem = validatedImportProblem(engine, path, outcome.read) + rawImportProblem(engine, path) +
                      readerProblem(engine, path, true) + readerProblem(engine, path, false);
    return outcome;
}

QList<QByteArray> seedInputs(xmldatafixtures::LoadedEngine& engine)
{
    // Name gets markup characters, control characters and non-ASCII text, and Note gets a carriage
    // return in its text and a line feed and tab in its attribute, to test escaping in both
    // places.
    QJsonObject special = xmldatafixtures::settingsDocument();
    special.insert(QStringLiteral("Name"),
                   QJsonObject{{QStringLiteral("@"), QString::fromUtf8("a<b & \"c\" 'd'\n\r\tGr\xc3\xbc\xc3\x9f"
                                                                       "e")}});
    special.insert(QStringLiteral("Note"), QJsonObject{{QStringLiteral("@"), QStringLiteral("x\ry")},
                                                       {QStringLiteral("Lang"), QStringLiteral("l\nf\tt")}});
    const QJsonObject material =
        xmldatafixtures::jsonObject(R"({"Step": [{"Temp": {"@": 850}}, {"Temp": {"@": 900}}]})");
    QList<QByteArray> seeds;
    for (const QJsonObject& settings : {xmldatafixtures::settingsDocument(), special}) {
        QString text;
        // Settings is passed wrapped under its root key, while the material object below is passed
        // bare with the root name given apart.
        engine.parser.iterateSerialise(text, {{QStringLiteral("Settings"), settings}}, QStringLiteral("Settings"));
        seeds.append(text.toUtf8());
    }
    QString text;
    engine.parser.iterateSerialiseAsRootName(text, material, QStringLiteral("Material"));
    seeds.append(text.toUtf8());
    engine.log.clear();
    return seeds;
}

QList<QByteArray> generatedSetSeedInputs(xmldatafixtures::LoadedEngine& engine)
{
    QList<QByteArray> seeds;
    for (const auto& document : generatedSetDocuments()) {
        QJsonObject data;
        bool complete = true;
        for (const SeedWrite& write : document.second) {
            const int* indexes = write.indexes.isEmpty() ? nullptr : write.indexes.constData();
            // String lists do not go through setValue; they are built directly into the data. The
            // path's first key is the root name, so the list lands at
            // data["User"]["CondDesktop"]["@"].
            if (write.value.type() == QVariant::StringList)
                data = withSimpleList(data, write.path.split(QLatin1Char('/')),
                                      QJsonArray::fromStringList(write.value.toStringList()));
            else
                complete =
                    engine.parser.setValue(data, document.first, write.path, write.value, 0, indexes) && complete;
        }
        QString text;
        complete = engine.parser.iterateSerialise(text, data, document.first) && complete;
        // A document that was not built whole gives an empty seed, which no
        // reading takes.
        seeds.append(complete ? text.toUtf8() : QByteArray());
    }
    engine.log.clear();
    return seeds;
}

QByteArray mutateInput(SchemaMutator& mutator, const QByteArray& input)
{
    // Delegates to the mutator, which makes the changes.
    return mutator.mutate(input);
}

} // namespace xmldatafuzz
