/*
 * Runs one fuzz input through the engine's parser. The public run splits the input at its first
 * NUL byte into JSON text and script bytes, parses the text into a start object and hands both to
 * a private Engine. The Engine owns the schema folder, event log, test validator and test parser,
 * loads the schema once in its constructor, and records whether the Settings and Material roots
 * were found. Each Engine run clears the log and message capture and seeds a value generator from
 * the script. It then checks the text round trip of the start document and lets the script choose
 * up to kMaxOperations reads, writes, validations, raw inserts and XML serialisations, stopping at
 * the first problem or when the script runs out. Every choice consumes script bytes in call order,
 * so reordering any pick changes what a stored input does.
 */
#include "tests/DataKeeping/Access/JsonFuzzRun.h"

#include "DataKeeping/Access/EventLog.h"
#include "DataKeeping/Access/ValidatorNode.h"
#include "tests/DataKeeping/Access/JsonTextExpectation.h"
#include "tests/DataKeeping/Access/JsonTreeGenerator.h"
#include "tests/support/QtMessageCapture.h"
#include "tests/support/SchemaFolder.h"
#include "tests/support/TestParser.h"
#include "tests/support/TestValidator.h"

#include <QDomDocument>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QStringList>
#include <QVariant>

#include <vector>

namespace {

// Caps the operations of one run: a script longer than the picks of this many operations leaves
// its remaining bytes unread.
const int kMaxOperations = 24;
// path() draws its key count with pick(kMaxPathKeys + 1), so 0 to 5 keys; 0 keys gives the empty
// path.
const int kMaxPathKeys = 5;
// indexes() draws pick(kMaxIndexes + 2), a count from 0 to 4: 0 means no list, 1 means only the
// end marker, and 4 means three entries plus the marker.
const int kMaxIndexes = 3;
// Only the first NUL splits text from script, so NUL bytes after it are ordinary script bytes. An
// input without one runs with an empty script, which performs only the two text checks.
const char kSeparator = '\0';

// A schema with every data kind the engine keeps: string, bool, int and
// double attributes and elements, an enumeration, a repeated simple element,
// repeated complex elements nested four levels deep, a choice, and the
// material root that the test validator also keeps as a collection.
const char kSchemaBody[] =
    "<xs:element name=\"Settings\"><xs:complexType><xs:sequence>"
    "<xs:element name=\"Language\" minOccurs=\"0\"><xs:simpleType><xs:restriction base=\"xs:string\">"
    "<xs:enumeration value=\"de\"/><xs:enumeration value=\"en\"/></xs:restriction></xs:simpleType></xs:element>"
    "<xs:element name=\"Scale\" type=\"xs:double\" minOccurs=\"0\"/>"
    "<xs:element name=\"Current\" minOccurs=\"0\"><xs:complexType><xs:sequence>"
    "<xs:element name=\"DeviceType\" type=\"xs:string\"/><xs:element name=\"GuiType\" type=\"xs:int\"/>"
    "</xs:sequence></xs:complexType></xs:element>"
    "<xs:element name=\"Tag\" type=\"xs:string\" minOccurs=\"0\" maxOccurs=\"8\"/>"
    "<xs:element name=\"Entry\" minOccurs=\"0\" maxOccurs=\"unbounded\"><xs:complexType><xs:sequence>"
    "<xs:element name=\"Name\" type=\"xs:string\"/>"
    "<xs:element name=\"Limit\" minOccurs=\"0\"><xs:complexType><xs:sequence>"
    "<xs:element name=\"Range\" minOccurs=\"0\" maxOccurs=\"3\"><xs:complexType><xs:sequence>"
    "<xs:element name=\"Low\" type=\"xs:double\"/><xs:element name=\"High\" type=\"xs:double\"/>"
    "</xs:sequence></xs:complexType></xs:element>"
    "</xs:sequence></xs:complexType></xs:element>"
    "</xs:sequence><xs:attribute name=\"Id\" type=\"xs:int\"/></xs:complexType></xs:element>"
    "<xs:choice minOccurs=\"0\"><xs:element name=\"Card\" type=\"xs:string\"/>"
    "<xs:element name=\"Cash\" type=\"xs:decimal\"/></xs:choice>"
    "</xs:sequence>"
    "<xs:attribute name=\"Version\" type=\"xs:int\"/><xs:attribute name=\"Debug\" type=\"xs:boolean\"/>"
    "</xs:complexType></xs:element>"
    "<xs:element name=\"Material\"><xs:complexType><xs:sequence>"
    "<xs:element name=\"Name\"><xs:simpleType><xs:restriction base=\"xs:string\">"
    "<xs:maxLength value=\"20\"/></xs:restriction></xs:simpleType></xs:element>"
    "<xs:element name=\"Phase\" minOccurs=\"0\" maxOccurs=\"unbounded\"><xs:complexType><xs:sequence>"
    "<xs:element name=\"Temperature\"><xs:simpleType><xs:restriction base=\"xs:int\">"
    "<xs:minInclusive value=\"0\"/><xs:maxInclusive value=\"1200\"/></xs:restriction></xs:simpleType></xs:element>"
    "<xs:element name=\"Vacuum\" type=\"xs:boolean\"/>"
    "</xs:sequence></xs:complexType></xs:element>"
    "</xs:sequence><xs:attribute name=\"Id\" type=\"xs:int\"/></xs:complexType></xs:element>";

// The fixed names come first, so with the fuzzing schema a script byte picks the same root
// whatever order the model's hash gives. The list includes an empty name and one the fixture
// schema does not declare, so writes also meet roots the model lacks.
const QStringList& fixtureRootNames()
{
    static const QStringList names = {"Settings", "Material", "_MaterialCollection", "Unknown", ""};
    return names;
}

// The root names the operations choose from: those of the fixture schema,
// then every other root of the loaded model.
QStringList rootNamesOf(const ValidatorNode& root)
{
    QStringList names = fixtureRootNames();
    QStringList others = root.mqhashChildren.keys();
    // QHash key order is not fixed, and picks index into this list, so without sorting the same
    // script could choose different roots.
    others.sort();
    for (const QString& name : others) {
        if (!names.contains(name))
            names.append(name);
    }
    return names;
}

// Whether key can stand as an XML element or attribute name (ASCII names
// only), or is a context or data-only key, which the writer leaves out.
bool isWritableKey(const QString& key)
{
    // The static expression is compiled once and anchored at both ends. "Entry" and "Low.2" match,
    // while "1a" and "a b" do not. "@Id" and "_X" pass through their prefix checks instead.
    static const QRegularExpression name(QStringLiteral("^[A-Za-z_][-A-Za-z0-9_.]*$"));
    return key.startsWith('@') || key.startsWith('_') || name.match(key).hasMatch();
}

// Declared ahead because the object and value overloads call each other as they recurse.
QJsonValue withWritableKeys(const QJsonValue& value);

// The writer takes its element and attribute names from the document's keys
// as they are; the documents it meets come from XML files and the validated
// writes, whose keys are names. The randomized documents are cut down to
// such keys before they are written, values of every kind kept.
QJsonObject withWritableKeys(const QJsonObject& object)
{
    // A key that fails isWritableKey is dropped together with its whole subtree, so {"Name":1,"a
    // b":{"X":2}} becomes {"Name":1}.
    QJsonObject result;
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (isWritableKey(it.key()))
            result.insert(it.key(), withWritableKeys(it.value()));
    }
    return result;
}

QJsonValue withWritableKeys(const QJsonValue& value)
{
    if (value.isObject())
        return withWritableKeys(value.toObject());
    // Strings, numbers, bools and null come back unchanged. Arrays keep every element, including
    // non-object ones, so only object keys are ever filtered.
    if (!value.isArray())
        return value;
    QJsonArray result;
    for (const QJsonValue& element : value.toArray())
        result.append(withWritableKeys(element));
    return result;
}

// The script part of an input: each pick consumes one byte; an exhausted
// script answers 0.
class Script
{
public:
    explicit Script(const QByteArray& bytes)
        : mBytes(bytes)
    {}

    bool atEnd() const { return mAt >= mBytes.size(); }
    // A count of 0 returns 0 without consuming a byte. Otherwise the byte is reduced modulo count,
    // so a byte of 16 with count 9 gives 7.
    unsigned pick(unsigned count)
    {
        if (count == 0 || atEnd())
            return 0;
        return unsigned(uchar(mBytes.at(mAt++))) % count;
    }
    // Hashes all script bytes regardless of the read position, so the same script always gives the
    // generator the same seed, even after picks have been made.
    unsigned seed() const { return qHash(mBytes); }

private:
    QByteArray mBytes;
    // Index of the next unread byte; atEnd() holds once it reaches the size.
    int mAt = 0;
};

} // namespace

// Holds the state one JsonFuzzRun reuses across runs. The log and capture are cleared at the start
// of each run, and each run works on its own copy of the input object.
class JsonFuzzRun::Engine
{
public:
    // The fuzzing schema, or the schema files of schemaFolder when given.
    explicit Engine(const QString& schemaFolder)
    {
        // The fixture schema is written to the temporary folder only when no folder is given;
        // otherwise schemaFolder is loaded as it is.
        if (schemaFolder.isEmpty())
            folder.writeSchema(QStringLiteral("fuzz.xsd"), QString::fromLatin1(kSchemaBody),
                               QStringLiteral("urn:kiln:fuzz"));
        // Readiness also requires Settings and Material roots in the loaded model, so a given
        // schema folder without them is not ready either. rootNames is still filled, but run()
        // returns before using it.
        ready = parser.loadXsdCollection(schemaFolder.isEmpty() ? folder.path() : schemaFolder) &&
                validator.root().mqhashChildren.contains("Settings") &&
                validator.root().mqhashChildren.contains("Material");
        rootNames = rootNamesOf(validator.root());
    }

    QString run(const QJsonObject& start, Script& script);

private:
    QString checkText(const QJsonObject& data, bool useTabs) const;
    QString checkXml(const QString& operation, bool written, const QString& xml) const;
    QString operate(QJsonObject& data, Script& script, JsonTreeGenerator& values);
    QString write(const QJsonObject& document, Script& script, JsonTreeGenerator& values);
    QString validate(const QJsonObject& data, Script& script, JsonTreeGenerator& values);
    QString path(Script& script, JsonTreeGenerator& values) const;
    QString schemaPath(Script& script) const;
    static int skipLevels(Script& script, const QString& keys);
    const int* indexes(Script& script);

public:
    // Members are constructed in declaration order, and the validator takes &log while the parser
    // takes &log and &validator. Moving log or validator below their users would hand those
    // constructors objects that are not yet built.
    testsupport::QtMessageCapture capture;
    testsupport::SchemaFolder folder;
    EventLog log{false};
    testsupport::TestValidator validator{&log};
    testsupport::TestParser parser{&log, &validator};
    bool ready = false;
    QStringList rootNames;

private:
    // Backs the pointer that indexes() returns. That pointer stays valid only until the next
    // indexes() call clears and refills the vector, so each call site uses it within a single
    // parser call.
    std::vector<int> mIndexes;
};

QString JsonFuzzRun::Engine::run(const QJsonObject& start, Script& script)
{
    log.clear();
    capture.clear();
    // A fresh generator for each run, seeded from the script, so replaying a failing input
    // reproduces the same keys, values and variants.
    JsonTreeGenerator values(script.seed());
    QJsonObject data = start;
    // The start document is checked without tabs and the final one with tabs, so each run covers
    // both text forms of the writer.
    QString problem = checkText(data, false);
    // Stops at the first problem, after kMaxOperations operations, or when the script is
    // exhausted; an empty script skips the loop entirely.
    for (int operation = 0; operation < kMaxOperations && problem.isEmpty() && !script.atEnd(); ++operation)
        problem = operate(data, script, values);
    if (problem.isEmpty())
        problem = checkText(data, true);
    return problem;
}

// Writes data with the parser's JSON writer, parses the text back and compares it with the tree
// the writer is expected to produce. The order-insensitive sameTree is used for the comparison,
// and either failure returns a message containing the text.
QString JsonFuzzRun::Engine::checkText(const QJsonObject& data, bool useTabs) const
{
    QString text;
    parser.jsonToText(text, data, useTabs);
    QString problem;
    const QJsonObject back = jsontextexpectation::parseObject(text, problem);
    if (!problem.isEmpty())
        return QStringLiteral("JSON text does not parse (%1):\n%2").arg(problem, text);
    // The comparison is against readBackOf(data) rather than data itself, because the writer
    // shortens numbers, drops non-object array elements and writes nulls as empty objects.
    if (!jsontextexpectation::sameTree(back, jsontextexpectation::readBackOf(data)))
        return QStringLiteral("JSON text reads back as another tree:\n%1").arg(text);
    return QString();
}

// A serialiser that reports nothing written has nothing to check. Otherwise the XML must parse
// with namespace processing on, and the message carries the parser's complaint with its line and
// column.
QString JsonFuzzRun::Engine::checkXml(const QString& operation, bool written, const QString& xml) const
{
    if (!written)
        return QString();
    QDomDocument document;
    QString message;
    int line = 0;
    int column = 0;
    if (document.setContent(xml, true, &message, &line, &column))
        return QString();
    return QStringLiteral("%1 wrote XML that does not parse (%2 at %3:%4):\n%5")
        .arg(operation, message)
        .arg(line)
        .arg(column)
        .arg(xml);
}

QString JsonFuzzRun::Engine::operate(QJsonObject& data, Script& script, JsonTreeGenerator& values)
{
    // Nine outcomes: picks 7 and 8 both fall to write, so XML serialisation gets two chances in
    // nine. With an exhausted script every pick answers 0, but run() never calls this once the
    // script is at its end.
    switch (script.pick(9)) {
    case 0: {
        // The output is filled with a random value beforehand, so a read that leaves it alone or
        // only partly overwrites it still starts from arbitrary content. Reads return no problem;
        // only a crash would surface here.
        QVariant out = values.variant();
        parser.getValue(out, data, path(script, values), indexes(script));
        return QString();
    }
    case 1: {
        QJsonArray out = values.array(4);
        parser.getArray(out, data, path(script, values), indexes(script));
        return QString();
    }
    case 2: {
        QJsonObject out;
        parser.getObject(out, data, path(script, values), indexes(script));
        // The object a read returns must also survive the text round trip, since it is a tree in
        // its own right.
        return checkText(out, false);
    }
    case 3: {
        // The root, path, value, skip count and index list are each drawn from the script, so
        // every write varies all of its inputs.
        const QString root = rootNames.at(int(script.pick(unsigned(rootNames.size()))));
        const QString keys = path(script, values);
        parser.setValue(data, root, keys, values.variant(), skipLevels(script, keys), indexes(script));
        return checkText(data, false);
    }
    case 4: {
        const QString root = rootNames.at(int(script.pick(unsigned(rootNames.size()))));
        const QString keys = path(script, values);
        parser.setArray(data, root, keys, values.array(3), skipLevels(script, keys), indexes(script));
        return checkText(data, false);
    }
    case 5:
        return validate(data, script, values);
    case 6:
        // Inserts a random member straight into data, bypassing the parser, so later operations
        // meet arbitrary trees. The depth argument of 0 to 6 makes a pick of 6 yield a scalar
        // only.
        data.insert(values.key(), values.value(int(script.pick(7))));
        return checkText(data, true);
    default:
        return write(data, script, values);
    }
}

QString JsonFuzzRun::Engine::write(const QJsonObject& document, Script& script, JsonTreeGenerator& values)
{
    // Only names the writer can use as element or attribute names survive; values of every kind
    // stay.
    const QJsonObject data = withWritableKeys(document);
    const QString root = rootNames.at(int(script.pick(unsigned(rootNames.size()))));
    QString xml;
    // Chooses among three serialisers: the whole tree under a root, a tree under a chosen root
    // name, or a single entry.
    switch (script.pick(3)) {
    case 0:
        return checkXml(QStringLiteral("iterateSerialise"), parser.iterateSerialise(xml, data, root), xml);
    case 1: {
        const QString rootName = rootNames.at(int(script.pick(unsigned(rootNames.size()))));
        // toObject() of a missing or non-object member is an empty object, so a random key usually
        // serialises an empty tree.
        const QJsonObject object = data.value(values.key()).toObject();
        return checkXml(QStringLiteral("iterateSerialiseAsRootName"),
                        parser.iterateSerialiseAsRootName(xml, script.pick(2) == 0 ? data : object, rootName), xml);
    }
    default: {
        // The entry index ranges from -1 to 4 and is paired with a random key that may not exist
        // in data.
        const int index = int(script.pick(6)) - 1;
        const bool written = parser.iterateSerialiseEntry(xml, data, root, values.key(), index);
        return checkXml(QStringLiteral("iterateSerialiseEntry"), written, xml);
    }
    }
}

// Walks down the document and the validation model side by side for a few
// levels, then validates one key of the object reached against its node.
QString JsonFuzzRun::Engine::validate(const QJsonObject& data, Script& script, JsonTreeGenerator& values)
{
    const ValidatorNode* node = &validator.root();
    QJsonObject object = data;
    // Each level continues with two chances in three. The walk stops early at a model node without
    // children, or when the document member is missing or not an object.
    while (script.pick(3) != 0 && !node->mqhashChildren.isEmpty()) {
        QStringList keys = node->mqhashChildren.keys();
        keys.sort();
        const QString key = keys.at(int(script.pick(unsigned(keys.size()))));
        QJsonValue member = object.value(key);
        if (member.isArray() && !member.toArray().isEmpty())
            member = member.toArray().at(int(script.pick(unsigned(member.toArray().size()))));
        if (!member.isObject())
            break;
        object = member.toObject();
        // find(key) always hits, because key was taken from this node's own children.
        node = &node->mqhashChildren.find(key).value();
    }
    QStringList keys = node->mqhashChildren.keys();
    keys.sort();
    // The key is random one time in four, or always at a leaf. Because || short-circuits, pick(4)
    // is not consumed when the node has no children.
    const QString key =
        keys.isEmpty() || script.pick(4) == 0 ? values.key() : keys.at(int(script.pick(unsigned(keys.size()))));
    parser.validateKey(object, *node, key);
    return QString();
}

// A path of the validation model, or one to five keys of the vocabulary or
// random texts, joined by '/', with a leading '/' or a doubled one now and
// then; sometimes the empty path.
QString JsonFuzzRun::Engine::path(Script& script, JsonTreeGenerator& values) const
{
    // Half the time the path is a walk through the validation model, so writes reach nodes that
    // exist.
    if (script.pick(2) == 0)
        return schemaPath(script);
    QStringList keys;
    const unsigned count = script.pick(kMaxPathKeys + 1);
    for (unsigned i = 0; i < count; ++i)
        keys.append(values.key());
    QString result = keys.join('/');
    // One time in six the path gains a leading '/', and one time in six every separator is
    // doubled. "Entry/Name" becomes "/Entry/Name" or "Entry//Name", and an empty path with a
    // leading slash becomes "/".
    switch (script.pick(6)) {
    case 0:
        return QLatin1Char('/') + result;
    case 1:
        return result.replace(QStringLiteral("/"), QStringLiteral("//"));
    default:
        return result;
    }
}

// The names of a walk down the validation model from a document root, with
// the collection wrapper in front now and then (to be skipped by the writes).
QString JsonFuzzRun::Engine::schemaPath(Script& script) const
{
    QStringList keys;
    // One walk in four is prefixed with the collection wrapper name.
    if (script.pick(4) == 0)
        keys.append(QStringLiteral("_MaterialCollection"));
    const ValidatorNode* node = &validator.root();
    // Takes at least one name when the root has children, then continues three times in four until
    // it reaches a node without children.
    do {
        QStringList names = node->mqhashChildren.keys();
        if (names.isEmpty())
            break;
        names.sort();
        const QString name = names.at(int(script.pick(unsigned(names.size()))));
        keys.append(name);
        node = &node->mqhashChildren.find(name).value();
    } while (script.pick(4) != 0);
    return keys.join('/');
}

// Mostly the count of data-only keys in front (the collection wrapper),
// sometimes any count up to two.
int JsonFuzzRun::Engine::skipLevels(Script& script, const QString& keys)
{
    // pick(4) is always consumed. One time in four the result is any of 0, 1 or 2; otherwise it is
    // 1 for a path starting with '_', such as a wrapped schema path, and 0 for any other path.
    if (script.pick(4) == 0)
        return int(script.pick(3));
    return keys.startsWith('_') ? 1 : 0;
}

// No list, or up to three entries from -2 to 4 ended by -1, as callers pass
// them.
const int* JsonFuzzRun::Engine::indexes(Script& script)
{
    // A count of 0 returns nullptr and leaves mIndexes untouched; any other count reuses the
    // vector.
    const unsigned count = script.pick(kMaxIndexes + 2);
    if (count == 0)
        return nullptr;
    mIndexes.clear();
    for (unsigned i = 1; i < count; ++i)
        mIndexes.push_back(int(script.pick(7)) - 2);
    mIndexes.push_back(-1);
    return mIndexes.data();
}

JsonFuzzRun::JsonFuzzRun(const QString& schemaFolder)
    : mpEngine(std::make_unique<Engine>(schemaFolder))
{}

// Defaulted here, where Engine is a complete type, as destroying it through std::unique_ptr
// requires.
JsonFuzzRun::~JsonFuzzRun() = default;

bool JsonFuzzRun::isReady() const
{
    return mpEngine->ready;
}

QString JsonFuzzRun::run(const QByteArray& input)
{
    // Without a loaded schema no check runs, and every input reports this fixed message.
    if (!mpEngine->ready)
        return QStringLiteral("the fuzzing schema did not load");
    const int split = input.indexOf(kSeparator);
    const QByteArray text = split < 0 ? input : input.left(split);
    Script script(split < 0 ? QByteArray() : input.mid(split + 1));
    // Damaged or non-object text gives a document whose object() is empty, so such inputs still
    // run their operations starting from {}.
    const QJsonDocument document = QJsonDocument::fromJson(text);
    return mpEngine->run(document.object(), script);
}

// Lets the test write random trees in the parser's own text form, alongside Qt's forms.
QByteArray JsonFuzzRun::textOf(const QJsonObject& object, bool useTabs) const
{
    QString text;
    mpEngine->parser.jsonToText(text, object, useTabs);
    return text.toUtf8();
}

QList<QByteArray> JsonFuzzRun::seedInputs()
{
    // The explicit length of 20 is needed because the literal holds NUL bytes, at which the
    // single-argument constructor would stop. Every seed text shares this script.
    const QByteArray script("\x03\x11\x00\x05\x02\x07\x01\x08\x00\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c\x0d", 20);
    const QList<QByteArray> texts = {
        "{\"Settings\": {\"Version\": 3, \"Debug\": true, \"Language\": \"de\", \"Scale\": 1.5,"
        " \"Current\": {\"DeviceType\": \"P\", \"GuiType\": 2}, \"Tag\": {\"@\": [\"a\", \"b\"]},"
        " \"Entry\": [{\"Id\": 1, \"Name\": \"x<&>\\\"\", \"Limit\": {\"Range\": [{\"Low\": 0.5, \"High\": 2}]}},"
        " {\"Id\": 2, \"Name\": \"y\\n\\t\"}], \"Cash\": 4.35}}",
        "{\"_MaterialCollection\": [{\"Id\": 7, \"Name\": \"Glass\","
        " \"Phase\": [{\"Temperature\": 600, \"Vacuum\": true}, {\"Temperature\": 930, \"Vacuum\": false}]}]}",
        "{\"Single\": {\"Name\": [{\"Lang\": \"de\", \"Name\": \"Gl\\u00fchen\"}], \"Phase\": [{\"Hold\": 1.5}]}}",
        "{}",
    };
    QList<QByteArray> inputs;
    for (const QByteArray& text : texts)
        inputs.append(text + kSeparator + script);
    return inputs;
}

QList<QByteArray> JsonFuzzRun::generatedSetSeedInputs()
{
    // As with seedInputs, the explicit length keeps the embedded NUL bytes.
    const QByteArray script("\x03\x00\x05\x02\x07\x01\x08\x00\x05\x01\x04\x00\x07\x02\x03\x01\x06\x08\x05\x00", 20);
    const QList<QByteArray> texts = {
        "{\"Settings\": {\"Current\": {\"DisplayBrightness\": 80, \"SoundLevel\": 101,"
        " \"PanelSerial\": {\"@\": \"12345\"}, \"SWVersionQLum\": {\"MajorVersion\": 2}}}}",
        "{\"User\": {\"Access\": {\"ReadOnly\": true}, \"CondDesktop\": {\"@\": [\"Start\", \"Lab\"]},"
        " \"Identification\": {\"Code\": \"Anna\", \"Version\": \"1.2.3\","
        " \"Loc\": [{\"Lang\": \"de\", \"Name\": \"Anna <&>\"}, {\"Lang\": \"xx\", \"Name\": \"\\u00c5sa\"}]}}}",
        "{\"Desktop\": {\"List\": {\"Link\": [{\"ArrayEntryRemoved\": false, \"Resource\": {\"Type\": \"pdf\","
        " \"Path\": \"docs/a.pdf\"}, \"Description\": {\"Note\": {\"@\": \"line\\nnext\"}}},"
        " {\"ArrayEntryRemoved\": true, \"Resource\": {\"Type\": \"video\"}}]}, \"Selected\": {\"User\": \"-A\"}}}",
        "{\"_MaterialCollection\": [{\"Description\": {\"Identification\": {\"Code\": \"M-1\"}},"
        " \"List\": {\"Program\": [{\"Sinter\": {\"Process\": {\"Phase1\": {\"Heat\": {\"Gradient\": 60.5}}}}},"
        " {\"Dry\": {\"Identification\": {\"Code\": \"\"}}}]}}],"
        " \"Threshholds\": {\"OvenType\": [{\"ovenName\": \"P\", \"BurnType\": [{\"burnName\": \"b\","
        " \"RelatedValue\": [{\"Key\": \"k\", \"Minimum\": 1, \"Maximum\": 9}]}]}]}}",
    };
    QList<QByteArray> inputs;
    for (const QByteArray& text : texts)
        inputs.append(text + kSeparator + script);
    return inputs;
}
