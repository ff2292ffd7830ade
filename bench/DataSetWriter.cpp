/*
 * Builds sample documents from the loaded schema's validator tree, serialises them with the parser
 * and writes them as files. Each document is a QJsonObject filled by walking the schema nodes in
 * sorted name order and setting every leaf through the parser with a sample value; repeated parts
 * such as programs, links and template choices are built separately and set as arrays.
 * writeDocument records each written file, and on the first failure it stores the reason, which
 * stops the remaining loops. The static entry points load a schema set, run a writer and hand back
 * the file list.
 */
#include "bench/DataSetWriter.h"

#include "DataKeeping/Access/EventLog.h"
#include "DataKeeping/Access/EventLogEntry.h"
#include "DataKeeping/Access/GenericParser.h"
#include "DataKeeping/Access/GenericValidator.h"
#include "DataKeeping/Access/ValidatorNode.h"
#include "Interfaces/DataInterface/OZRIValidator.h"
#include "bench/BenchDataParser.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>

#include <climits>
#include <cstdio>

namespace {

const QString kUser = QStringLiteral("User");
const QString kMaterial = QStringLiteral("Material");
const QString kTemplate = QStringLiteral("MaterialTemplate");
const QString kSettings = QStringLiteral("Settings");
const QString kProgramPath = QStringLiteral("Material/List/Program");
const QString kChoicePath = QStringLiteral("MaterialTemplate/ProgramChoice");
const QString kDesktop = QStringLiteral("Desktop");
const QString kCollection = QStringLiteral("DesktopCollection");
const QString kLinkPath = QStringLiteral("Desktop/List/Link");
const QStringList kLinkTypes{QStringLiteral("pic"),  QStringLiteral("pdf"),      QStringLiteral("html"),
                             QStringLiteral("user"), QStringLiteral("material"), QStringLiteral("program")};
const QString kTemplateCode = QStringLiteral("T01");
const int kTemplatePrograms = 5;

// Storage classes as miStorage holds them; any other value is treated as a string.
enum StorageClass
{
    StorageString = 0,
    StorageBool = 1,
    StorageInt = 2,
    StorageDouble = 3
};

// The value as the engine stores it for the descriptor's storage class.
QJsonValue stored(const QVariant& value, const XValueDescriptor& descriptor)
{
    switch (descriptor.miStorage) {
    case StorageBool:
        return value.toBool();
    case StorageInt:
        return value.toInt();
    case StorageDouble:
        return value.toDouble();
    default:
        return value.toString();
    }
}

QStringList sortedChildNames(const ValidatorNode& node)
{
    // QHash keys come in no fixed order; sorting makes every walk and every kind picked by index
    // repeatable.
    QStringList names = node.mqhashChildren.keys();
    names.sort();
    return names;
}

const ValidatorNode& childAt(const ValidatorNode& node, const QString& path)
{
    // A path that does not exist yields this shared empty node, so callers walk a node with no
    // children instead of handling a failure.
    static const ValidatorNode missing;
    const ValidatorNode* current = &node;
    for (const QString& key : path.split(QLatin1Char('/'))) {
        const auto found = current->mqhashChildren.constFind(key);
        if (found == current->mqhashChildren.constEnd())
            return missing;
        current = &found.value();
    }
    return *current;
}

QString userCode(int user)
{
    // Zero-padded to two digits: user 7 gives "U07", user 123 gives "U123".
    return QStringLiteral("U%1").arg(user, 2, 10, QLatin1Char('0'));
}

} // namespace

DataSetWriter::DataSetWriter(GenericParser& parser, const GenericValidator& validator, EventLog& log)
    : mParser(parser)
    , mValidator(validator)
    , mLog(log)
{}

bool DataSetWriter::write(const QString& folder, const Size& size, Layout layout)
{
    // Both are cleared first, so a writer can be reused; the loops below run only while mqsFailure
    // stays empty.
    mFiles.clear();
    mqsFailure.clear();
    // Store layout: user/Uxx holds User.xml, the materials and a template copy, and the settings
    // go to a settings folder. Bench layout: users/Uxx with the materials in a materials
    // subfolder, one template in templates, and Settings.xml in the folder itself.
    const bool store = layout == Layout::Store;
    const QString templateName = kTemplateCode + QStringLiteral(".xml");
    // The template is built once and reused for every copy.
    const QJsonObject templateData = templateDocument();
    for (int user = 1; user <= size.users && mqsFailure.isEmpty(); ++user) {
        const QString userDir =
            folder + (store ? QStringLiteral("/user/") : QStringLiteral("/users/")) + userCode(user);
        writeDocument(userDocument(user), kUser, userDir, QStringLiteral("User.xml"));
        for (int material = 1; material <= size.materialsPerUser && mqsFailure.isEmpty(); ++material) {
            const QJsonObject document = materialDocument(user, material, size.programsPerMaterial);
            const QString name =
                QStringLiteral("%1-M%2.xml").arg(userCode(user)).arg(material, 2, 10, QLatin1Char('0'));
            writeDocument(document, kMaterial, store ? userDir : userDir + QStringLiteral("/materials"), name);
        }
        if (store && mqsFailure.isEmpty())
            writeDocument(templateData, kTemplate, userDir, templateName);
    }
    if (!store && mqsFailure.isEmpty())
        writeDocument(templateData, kTemplate, folder + QStringLiteral("/templates"), templateName);
    if (mqsFailure.isEmpty())
        writeDocument(settingsDocument(), kSettings, store ? folder + QStringLiteral("/settings") : folder,
                      QStringLiteral("Settings.xml"));
    return mqsFailure.isEmpty();
}

bool DataSetWriter::writeDesktops(const QString& folder, const DesktopSize& size)
{
    mFiles.clear();
    mqsFailure.clear();
    const QString name = QStringLiteral("Desktop.xml");
    for (int desktop = 1; desktop <= size.desktops && mqsFailure.isEmpty(); ++desktop) {
        // Desktop 5 gets code D05 and the folder folder/D05.
        const QString code = QStringLiteral("D%1").arg(desktop, 2, 10, QLatin1Char('0'));
        writeDocument(desktopDocument(code, desktop, size.linksPerDesktop, size.resourcesPerDesktop), kDesktop,
                      folder + QLatin1Char('/') + code, name);
    }
    // One more desktop, Big, with its own link and resource counts and an order one past the last.
    if (mqsFailure.isEmpty())
        writeDocument(desktopDocument(QStringLiteral("Big"), size.desktops + 1, size.bigLinks, size.bigResources),
                      kDesktop, folder + QStringLiteral("/Big"), name);
    if (mqsFailure.isEmpty()) {
        QJsonObject data;
        QVector<int> indexes;
        // Filled with code D01; only the object under the collection's root key is passed on, and
        // writeDocument wraps it again.
        fillNode(data, kCollection, rootNode(kCollection), kCollection, indexes, {QStringLiteral("D01"), QString()});
        writeDocument(data.value(kCollection).toObject(), kCollection, folder, QStringLiteral("DesktopCollection.xml"));
    }
    return mqsFailure.isEmpty();
}

QJsonObject DataSetWriter::desktopDocument(const QString& code, int order, int links, int resources)
{
    QJsonObject data;
    QVector<int> indexes;
    // fillNode sets every value outside arrays, then the order and the link list are set over it.
    fillNode(data, kDesktop, rootNode(kDesktop), kDesktop, indexes, {code, QStringLiteral("Desktop ") + code});
    setLeaf(data, kDesktop, QStringLiteral("Desktop/Description/Presentation/Order"), order, indexes);
    QJsonArray list;
    for (int index = 0; index < links; ++index) {
        const Label label{QStringLiteral("L%1").arg(index + 1, 4, 10, QLatin1Char('0')),
                          QStringLiteral("Link %1 of %2").arg(index + 1).arg(code)};
        list.append(link(index, resources, label));
    }
    // The built links go in as one array at kLinkPath.
    mParser.setArray(data, kDesktop, kLinkPath, list, 0);
    return data.value(kDesktop).toObject();
}

// A link with the label's code and names at order index + 1: a picture of
// the folder while index < resources, else of the type the index selects
// (the six in turn), its path in that type's form.
QJsonObject DataSetWriter::link(int index, int resources, const Label& label)
{
    // Starts from a copy of the preset link, so each link only overwrites its code, order, type,
    // paths and names.
    QJsonObject data = presetLink();
    // The link is built as element 0 of its own List/Link array, and that element is returned.
    QVector<int> indexes{0};
    // Example with resources 2: indexes 0 and 1 are pic links R001.png and R002.png; index 6 gives
    // kind 0 again, pic, with path L0007.pic; index 4 gives material with path U01/U01-M01; index
    // 5 gives program with the full U01/U01-M01/U01-M01-P01.
    const int kind = index < resources ? 0 : index % kLinkTypes.size();
    const QString& type = kLinkTypes.at(kind);
    // A file of the folder for the first three types; a user, material or
    // program by codes for the others.
    const QString path = index < resources ? QStringLiteral("R%1.png").arg(index + 1, 3, 10, QLatin1Char('0'))
                         : kind < 3       ? label.code + QLatin1Char('.') + type
                                          : QStringLiteral("U01/U01-M01/U01-M01-P01").section(QLatin1Char('/'), 0, kind - 3);
    setLeaf(data, kDesktop, kLinkPath + QStringLiteral("/Description/Identification/Code"), label.code, indexes);
    setLeaf(data, kDesktop, kLinkPath + QStringLiteral("/Description/Presentation/Order"), index + 1, indexes);
    setLeaf(data, kDesktop, kLinkPath + QStringLiteral("/Resource/Type"), type, indexes);
    setLeaf(data, kDesktop, kLinkPath + QStringLiteral("/Resource/Path"), path, indexes);
    setLeaf(data, kDesktop, kLinkPath + QStringLiteral("/Resource/Orig"), path, indexes);
    fillNames(data, kDesktop, kLinkPath + QStringLiteral("/Description/Identification/Loc"), indexes, label);
    return data.value(kDesktop)
        .toObject()
        .value(QStringLiteral("List"))
        .toObject()
        .value(QStringLiteral("Link"))
        .toArray()
        .first()
        .toObject();
}

// A desktop holding one link, every value of the link set; built once.
const QJsonObject& DataSetWriter::presetLink()
{
    // An empty object means not built yet; it is built on first use and kept in mPresetLink.
    if (mPresetLink.isEmpty()) {
        QVector<int> indexes{0};
        fillNode(mPresetLink, kDesktop, childAt(rootNode(kDesktop), QStringLiteral("List/Link")), kLinkPath, indexes,
                 {QStringLiteral("L"), QStringLiteral("Link")});
    }
    return mPresetLink;
}

QJsonObject DataSetWriter::userDocument(int user)
{
    QJsonObject data;
    QVector<int> indexes;
    const Label label{userCode(user), QStringLiteral("User %1").arg(user)};
    fillNode(data, kUser, rootNode(kUser), kUser, indexes, label);
    return data.value(kUser).toObject();
}

QJsonObject DataSetWriter::materialDocument(int user, int material, int programs)
{
    const QString code = QStringLiteral("%1-M%2").arg(userCode(user)).arg(material, 2, 10, QLatin1Char('0'));
    QJsonObject data;
    QVector<int> indexes;
    fillNode(data, kMaterial, rootNode(kMaterial), kMaterial, indexes,
             {code, QStringLiteral("Material %1 of user %2").arg(material).arg(user)});
    // Every material refers to the one template code that write also uses for the template file.
    mParser.setValue(data, kMaterial, QStringLiteral("Material/Description/TemplateCode"), kTemplateCode, 0);
    QJsonArray list;
    for (int index = 0; index < programs; ++index) {
        const Label label{code + QStringLiteral("-P%1").arg(index + 1, 2, 10, QLatin1Char('0')),
                          QStringLiteral("Program %1 of %2").arg(index + 1).arg(code)};
        list.append(program(index, label));
    }
    mParser.setArray(data, kMaterial, kProgramPath, list, 0);
    return data.value(kMaterial).toObject();
}

QJsonObject DataSetWriter::templateDocument()
{
    QJsonObject data;
    QVector<int> indexes;
    // The template's own values come first; each program choice is then filled at its own array
    // index.
    fillNode(data, kTemplate, rootNode(kTemplate), kTemplate, indexes, {kTemplateCode, QStringLiteral("Template 1")});
    const ValidatorNode& choice = childAt(rootNode(kTemplate), QStringLiteral("ProgramChoice"));
    const QStringList kinds = sortedChildNames(choice);
    for (int index = 0; index < kTemplatePrograms; ++index) {
        // The kinds are taken in turn: with three kinds the five programs get kinds 0, 1, 2, 0, 1.
        const QString& kind = kinds.at(index % kinds.size());
        // Reassigned, so every leaf of this choice lands at that array index; fillNames pushes and
        // pops its own index after it.
        indexes = {index};
        fillNode(data, kTemplate, choice.mqhashChildren.value(kind), kChoicePath + QLatin1Char('/') + kind, indexes,
                 {kTemplateCode + QStringLiteral("-P%1").arg(index + 1), kind + QStringLiteral(" choice")});
    }
    return data.value(kTemplate).toObject();
}

QJsonObject DataSetWriter::settingsDocument()
{
    QJsonObject data;
    QVector<int> indexes;
    fillNode(data, kSettings, rootNode(kSettings), kSettings, indexes, {QStringLiteral("Labor"), QString()});
    return data.value(kSettings).toObject();
}

// A program of the kind the index selects (the kinds in turn), from that
// kind's preset program with the code and names of the label.
QJsonObject DataSetWriter::program(int index, const Label& label)
{
    // The kinds are the sorted child names of the program node, so program index 0 takes the first
    // name alphabetically.
    const QStringList kinds = sortedChildNames(childAt(rootNode(kMaterial), QStringLiteral("List/Program")));
    const QString& kind = kinds.at(index % kinds.size());
    // A copy of the preset; only its code and names are replaced.
    QJsonObject data = presetProgram(kind);
    const QString identification = kProgramPath + QLatin1Char('/') + kind + QStringLiteral("/Identification");
    QVector<int> indexes{0};
    setLeaf(data, kMaterial, identification + QStringLiteral("/Code"), label.code, indexes);
    fillNames(data, kMaterial, identification + QStringLiteral("/Loc"), indexes, label);
    return data.value(kMaterial)
        .toObject()
        .value(QStringLiteral("List"))
        .toObject()
        .value(QStringLiteral("Program"))
        .toArray()
        .first()
        .toObject();
}

// A material holding one program of the kind, every value of the program
// set; built once per kind.
const QJsonObject& DataSetWriter::presetProgram(const QString& kind)
{
    // One preset per kind, filled on first request and kept in mqhashPresetPrograms.
    auto found = mqhashPresetPrograms.find(kind);
    if (found != mqhashPresetPrograms.end())
        return found.value();
    QJsonObject data;
    QVector<int> indexes{0};
    const ValidatorNode& node = childAt(rootNode(kMaterial), QStringLiteral("List/Program/") + kind);
    fillNode(data, kMaterial, node, kProgramPath + QLatin1Char('/') + kind, indexes,
             {QStringLiteral("P"), kind + QStringLiteral(" program")});
    return mqhashPresetPrograms.insert(kind, data).value();
}

// Sets every value below node; the repeated inner nodes other than the
// localised names are left to the caller.
void DataSetWriter::fillNode(QJsonObject& data, const QString& root, const ValidatorNode& node, const QString& path,
                             QVector<int>& indexes, const Label& label)
{
    for (const QString& name : sortedChildNames(node)) {
        const ValidatorNode& child = node.mqhashChildren.value(name);
        const XValueDescriptor& descriptor = child.mDescriptor;
        const QString childPath = path + QLatin1Char('/') + name;
        // Nodes marked as context get no value.
        if (descriptor.mbContext)
            continue;
        // A Loc child always gets the two localised names, whatever its shape in the schema.
        if (name == QLatin1String("Loc"))
            fillNames(data, root, childPath, indexes, label);
        else if (child.mqhashChildren.isEmpty())
            setLeaf(data, root, descriptor.mbAttribute ? childPath : childPath + QStringLiteral("/@"),
                    leafValue(child, label), indexes);
        else if (!descriptor.mbArray)
            fillNode(data, root, child, childPath, indexes, label);
    }
}

// Two localised names: English and German.
void DataSetWriter::fillNames(QJsonObject& data, const QString& root, const QString& path, QVector<int>& indexes,
                              const Label& label)
{
    const QStringList languages{QStringLiteral("en"), QStringLiteral("de")};
    for (int entry = 0; entry < languages.size(); ++entry) {
        // Each language is one array entry: its index is pushed for the entry and popped after, so
        // the caller's indexes come back unchanged. Example: the name "User 3" gives "User 3" in
        // en and "User 3 (de)" in de.
        indexes.append(entry);
        setLeaf(data, root, path + QStringLiteral("/Lang"), languages.at(entry), indexes);
        setLeaf(data, root, path + QStringLiteral("/Name"),
                entry == 0 ? label.name : label.name + QStringLiteral(" (") + languages.at(entry) + QLatin1Char(')'),
                indexes);
        indexes.removeLast();
    }
}

void DataSetWriter::setLeaf(QJsonObject& data, const QString& root, const QString& path, const QVariant& value,
                            const QVector<int>& indexes)
{
    mParser.setValue(data, root, path, value, 0, indexes.isEmpty() ? nullptr : indexes.constData());
}

// The fixed value, else the preset when it satisfies the leaf's own facets,
// else a sample: the first allowed value of an enumeration, the label's
// code for a text, the lower bound for a number.
QVariant DataSetWriter::leafValue(const ValidatorNode& node, const Label& label) const
{
    const XValueDescriptor& descriptor = node.mDescriptor;
    if (descriptor.mqvFixed.isValid())
        return descriptor.mqvFixed;
    // A simple array gets a one-element list of the label code, before any preset is tried.
    if (descriptor.mbSimpleArray)
        return QStringList{label.code};
    // The check reports into a throwaway log, so a rejected preset leaves nothing in mLog, which
    // writeDocument would take as a failure.
    EventLog scratch(false);
    if (descriptor.mqvPreset.isValid() &&
        descriptor.check(node.mqsName, stored(descriptor.mqvPreset, descriptor), &scratch))
        return descriptor.mqvPreset;
    if (!descriptor.mqslEnumeration.isEmpty())
        return descriptor.mqslEnumeration.first();
    switch (descriptor.miStorage) {
    case StorageBool:
        return false;
    case StorageInt:
    case StorageDouble:
        // INT_MIN stands for no lower bound and gives 0; a double leaf also gets the int bound.
        // Example: a minimum of 5 gives 5.
        return descriptor.miMin != INT_MIN ? descriptor.miMin : 0;
    default:
        return label.code;
    }
}

const ValidatorNode& DataSetWriter::rootNode(const QString& root) const
{
    // A root missing from the schema yields the empty node, so its document comes out with no
    // values.
    return childAt(mValidator.root(), root);
}

bool DataSetWriter::writeDocument(const QJsonObject& document, const QString& root, const QString& dir,
                                  const QString& name)
{
    QString text;
    // The document is wrapped under its root key for serialising.
    const bool written = mParser.iterateSerialise(text, {{root, document}}, root);
    // Any entry in the shared log counts as a failure even when serialising returned true; fail
    // then moves the entries into the failure text.
    if (!mLog.entries().isEmpty() || !written) {
        fail(dir + QLatin1Char('/') + name);
        return false;
    }
    QFile file(dir + QLatin1Char('/') + name);
    const QByteArray bytes = text.toUtf8();
    // mkpath creates the folder chain first; a short write also counts as a failure.
    if (!QDir().mkpath(dir) || !file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        fail(file.fileName() + QStringLiteral(": ") + file.errorString());
        return false;
    }
    // Only fully written files are listed, each with its size in bytes.
    mFiles.append({dir, name, root, bytes.size()});
    return true;
}

void DataSetWriter::fail(const QString& what)
{
    mqsFailure = what;
    // The log is cleared after its entries are copied, so the next check in writeDocument starts
    // empty.
    for (const EventLogEntry* entry : mLog.entries())
        mqsFailure += QLatin1Char('\n') + entry->text();
    mLog.clear();
}

bool DataSetWriter::writeDesktopsWithSchemaSet(const QString& schemaSet, const QString& folder,
                                               const DesktopSize& size, QVector<File>& files)
{
    // Each call builds its own log, validator and parser, loads the schema set, and copies the
    // file list out only on success.
    EventLog log(false);
    OZRIValidator validator(&log);
    BenchDataParser parser(&log, &validator);
    if (!parser.loadXsdCollection(schemaSet)) {
        std::fprintf(stderr, "the schema set %s does not load\n", qUtf8Printable(schemaSet));
        return false;
    }
    DataSetWriter writer(parser, validator, log);
    if (!writer.writeDesktops(folder, size)) {
        std::fprintf(stderr, "the desktops could not be written: %s\n", qUtf8Printable(writer.failure()));
        return false;
    }
    files = writer.files();
    return true;
}

bool DataSetWriter::writeWithSchemaSet(const QString& schemaSet, const QString& folder, const Size& size,
                                       Layout layout, QVector<File>& files)
{
    // Works the same as for the desktops, with the data set write and its layout.
    EventLog log(false);
    OZRIValidator validator(&log);
    BenchDataParser parser(&log, &validator);
    if (!parser.loadXsdCollection(schemaSet)) {
        std::fprintf(stderr, "the schema set %s does not load\n", qUtf8Printable(schemaSet));
        return false;
    }
    DataSetWriter writer(parser, validator, log);
    if (!writer.write(folder, size, layout)) {
        std::fprintf(stderr, "the data set could not be written: %s\n", qUtf8Printable(writer.failure()));
        return false;
    }
    files = writer.files();
    return true;
}
