// The generated schema set against the data engine and against xmllint:
// every key of the data-key table has its node in the validation model, and
// every leaf, written alone into an empty document, makes a document that
// the engine writes, xmllint accepts and the engine reads back unchanged.

#include "DataKeeping/Access/EventLog.h"
#include "DataKeeping/Access/EventLogEntry.h"
#include "DataKeeping/Access/XConstraintRule.h"
#include "Interfaces/DataInterface/Generated/AutoGenKeyTable.h"
#include "Interfaces/DataInterface/LocalisationMap.h"
#include "Interfaces/DataInterface/OZRIValidator.h"
#include "tests/Interfaces/DataInterface/GeneratedSetEngine.h"
#include "tests/support/ModelNode.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestParser.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMap>
#include <QProcess>
#include <QSet>
#include <QVector>

#include <memory>

namespace {

const QString kSchemaSet = QStringLiteral(KILN_SCHEMA_SET_DIR);
// Maps the collection roots to the element their entries are written as. Any other top-level node
// is its own document, because writeLeaf passes the root as the fallback of the lookup.
const QMap<QString, QString> kDocumentOfCollection = {
    {QStringLiteral("_MaterialCollection"), QStringLiteral("Material")},
    {QStringLiteral("_TemplateCollection"), QStringLiteral("MaterialTemplate")},
};

// Values for the leaves whose preset breaks their own facets or that have
// none, by leaf name.
const QMap<QString, QVariant> kSamples = {
    {QStringLiteral("Code"), QStringLiteral("Code_1")},
    {QStringLiteral("TemplateCode"), QStringLiteral("Template (1)")},
    {QStringLiteral("Desktop"), QStringLiteral("Desk-1")},
    {QStringLiteral("Type"), QStringLiteral("pdf")},
    {QStringLiteral("CondDesktop"), QStringList{QStringLiteral("Desk-1"), QStringLiteral("Desk-2")}},
};

// All texts of the log, one per line, for the messages of failed assertions.
QString logText(const EventLog& log)
{
    QString text;
    for (const EventLogEntry* entry : log.entries())
        text += entry->text() + QLatin1Char('\n');
    return text;
}

// One leaf written alone: where it goes and what the engine made of it.
struct LeafDocument
{
    // The key's number in the generated table; it also names the file, as "<keyId>.xml".
    quint32 keyId = 0;
    QString path;     // the key path
    QString root;     // the model's top-level node the write names
    QString document; // the root element of the written file
    QJsonObject data; // the data tree the leaf was written into
    // Set only after serialising, and used to import the file back.
    QString fileName;
};

class SchemaSetTest : public ::testing::Test
{
protected:
    // Each test stops here if the engine failed to load the schema set, so no later lookup runs on
    // an empty model.
    void SetUp() override { ASSERT_TRUE(mEngine.loaded); }

    // The validation node of a slash-separated key path. The key-number test checks that it is not
    // null; the other helpers dereference it directly.
    const ValidatorNode* node(const QString& path) const { return testsupport::modelNode(mValidator, path); }

    // A collection, or an array whose items are not simple, is a level that needs an index in a
    // write; a simple array keeps all its values in one node.
    static bool isListLevel(const XValueDescriptor& descriptor)
    {
        return descriptor.mbCollection || (descriptor.mbArray && !descriptor.mbSimpleArray);
    }

    // One index 0 per list level the path crosses before its last part.
    QVector<int> indexes(const QString& path) const
    {
        QVector<int> result;
        const QStringList parts = path.split(QLatin1Char('/'));
        // Only the prefixes before the last part are checked. For "A/B/C" where only "A/B" is a
        // list level, the result is {0, -1}.
        for (int level = 1; level < parts.size(); ++level) {
            if (isListLevel(node(parts.mid(0, level).join(QLatin1Char('/')))->mDescriptor))
                result.append(0);
        }
        // The -1 marks the end, since the parser receives only constData() and no count.
        result.append(-1);
        return result;
    }

    // The value is chosen in this order: the named sample, the fixed value, the preset, the first
    // enumerated value, and last a value by storage kind (case 1 a bool, case 2 an int, case 3 a
    // double, else text).
    static QVariant sample(const QString& name, const XValueDescriptor& descriptor)
    {
        if (kSamples.contains(name))
            return kSamples.value(name);
        if (descriptor.mqvFixed.isValid())
            return descriptor.mqvFixed;
        if (descriptor.mqvPreset.isValid())
            return descriptor.mqvPreset;
        if (!descriptor.mqslEnumeration.isEmpty())
            return descriptor.mqslEnumeration.constFirst();
        switch (descriptor.miStorage) {
        case 1:
            return true;
        case 2:
            // Without a minimum (INT_MIN) the value is 7; a minimum of 3 gives 3, so the value
            // never falls below its lower bound.
            return descriptor.miMin == INT_MIN ? 7 : descriptor.miMin;
        case 3:
            return descriptor.miMin == INT_MIN ? 2.5 : double(descriptor.miMin);
        default:
            return QStringLiteral("text");
        }
    }

    // Writes the leaf of keyId alone into an empty document the way the
    // classes write it: element values under "@", localised names as a
    // whole array, lists with index 0 on every level.
    bool writeLeaf(LeafDocument& leaf)
    {
        // The first part of the key path is the top-level node; for a path below
        // "_MaterialCollection", the document becomes "Material".
        const QString root = leaf.path.section(QLatin1Char('/'), 0, 0);
        leaf.root = root;
        leaf.document = kDocumentOfCollection.value(root, root);
        const ValidatorNode* leafNode = node(leaf.path);
        const QVector<int> levels = indexes(leaf.path);
        // Localised names go in as one array of two language/name pairs at the Loc node, not as
        // their two parts.
        if (leaf.path.endsWith(QLatin1String("/Loc"))) {
            if (!writeSiblingSamples(leaf, levels))
                return false;
            const QJsonArray names{QJsonObject{{QStringLiteral("Lang"), QStringLiteral("en")},
                                               {QStringLiteral("Name"), QStringLiteral("Clay")}},
                                   QJsonObject{{QStringLiteral("Lang"), QStringLiteral("de")},
                                               {QStringLiteral("Name"), QStringLiteral("Ton")}}};
            return mParser.setArray(leaf.data, root, leaf.path, names, 0, levels.constData());
        }
        if (!writeSiblingSamples(leaf, levels))
            return false;
        const XValueDescriptor& descriptor = leafNode->mDescriptor;
        // Attributes are set at their own path, element values at the "@" child of their element.
        const QString path = descriptor.mbAttribute ? leaf.path : leaf.path + QStringLiteral("/@");
        return mParser.setValue(leaf.data, root, path, sample(leafNode->mqsName, descriptor), 0, levels.constData());
    }

    // The attributes on the leaf's way whose empty value breaks their facets
    // get their sample, as every stored document has them: the reader fills
    // in each attribute an element lacks.
    bool writeSiblingSamples(LeafDocument& leaf, const QVector<int>& levels)
    {
        // Walks every element on the leaf's way, from the top-level node down to the leaf's
        // parent.
        const QStringList parts = leaf.path.split(QLatin1Char('/'));
        for (int level = 1; level < parts.size(); ++level) {
            const QString element = parts.mid(0, level).join(QLatin1Char('/'));
            const ValidatorNode* elementNode = node(element);
            for (auto it = elementNode->mqhashChildren.constBegin(); it != elementNode->mqhashChildren.constEnd();
                 ++it) {
                const QString sibling = element + QLatin1Char('/') + it.key();
                // Skips the leaf itself, child elements, and attributes that have no entry in
                // kSamples.
                if (sibling == leaf.path || !it.value().mDescriptor.mbAttribute || !kSamples.contains(it.key()))
                    continue;
                if (!mParser.setValue(leaf.data, leaf.root, sibling, kSamples.value(it.key()), 0, levels.constData()))
                    return false;
            }
        }
        return true;
    }

    // The leaves the classes address: no inner node, no context key, the
    // localised names as a whole instead of their two parts.
    QVector<LeafDocument> leaves() const
    {
        QVector<LeafDocument> result;
        for (quint32 id = 0; id < kAutoGenKeyCount; ++id) {
            const QString& path = autoGenKeyName(id);
            const ValidatorNode* leafNode = node(path);
            const bool loc = path.endsWith(QLatin1String("/Loc"));
            // Left out: context keys (containing "@"), the parts below a Loc node, inner nodes
            // other than Loc, and top-level nodes, which have no "/".
            if (path.contains(QLatin1Char('@')) || path.contains(QLatin1String("/Loc/")) ||
                (!loc && !leafNode->mqhashChildren.isEmpty()) || !path.contains(QLatin1Char('/')))
                continue;
            LeafDocument leaf;
            leaf.keyId = id;
            leaf.path = path;
            result.append(leaf);
        }
        return result;
    }

    QJsonObject writtenDocument(const LeafDocument& leaf) const
    {
        // Below a collection root the data holds an array, and index 0 is the entry every write
        // went to; other roots hold the document object itself.
        const QJsonValue value = leaf.data.value(leaf.root);
        return value.isArray() ? value.toArray().at(0).toObject() : value.toObject();
    }

    QString serialise(const LeafDocument& leaf)
    {
        QString out;
        // A collection entry is serialised as one element named by its document, at index 0; any
        // other root is serialised whole. EXPECT rather than ASSERT lets a failure still return
        // the text and name the path.
        const bool written = leaf.root != leaf.document
                                 ? mParser.iterateSerialiseEntry(out, leaf.data, leaf.document, leaf.root, 0)
                                 : mParser.iterateSerialise(out, leaf.data, leaf.root);
        EXPECT_TRUE(written) << leaf.path.toStdString();
        return out;
    }

    static QJsonObject withoutContext(QJsonObject object)
    {
        // Keys starting with "@" are dropped from the copy, but "@" itself, which holds an
        // element's value, stays.
        for (const QString& key : object.keys()) {
            if (key.startsWith(QLatin1Char('@')) && key != QLatin1String("@"))
                object.remove(key);
        }
        return object;
    }

    // What the reader fills in for an attribute the element lacks.
    static QJsonValue filledValue(const XValueDescriptor& descriptor)
    {
        // Fixed wins over preset. With neither, the storage kind's zero is used: false, 0, 0.0 or
        // an empty string.
        const QVariant& value = descriptor.mqvFixed.isValid() ? descriptor.mqvFixed : descriptor.mqvPreset;
        switch (descriptor.miStorage) {
        case 1:
            return value.isValid() ? value.toBool() : false;
        case 2:
            return value.isValid() ? value.toInt() : 0;
        case 3:
            return value.isValid() ? value.toDouble() : 0.0;
        default:
            return value.isValid() ? value.toString() : QString();
        }
    }

    // Empty when read equals written, but for the attributes the reader
    // fills in; else the path of the first difference.
    static QString difference(const QJsonValue& read, const QJsonValue& written, const ValidatorNode& node,
                              const QString& where)
    {
        // Objects and arrays recurse; anything else must be equal as a JSON value.
        if (read.isObject() && written.isObject())
            return objectDifference(read.toObject(), written.toObject(), node, where);
        if (read.isArray() && written.isArray()) {
            const QJsonArray readArray = read.toArray();
            const QJsonArray writtenArray = written.toArray();
            if (readArray.size() != writtenArray.size())
                return where + QStringLiteral(" (element count)");
            for (int i = 0; i < readArray.size(); ++i) {
                // Items of an array share the array's node, so each pair is compared against that
                // same node.
                const QString found = difference(readArray.at(i), writtenArray.at(i), node, where);
                if (!found.isEmpty())
                    return found;
            }
            return QString();
        }
        return read == written ? QString() : where;
    }

    static QString objectDifference(const QJsonObject& read, const QJsonObject& written, const ValidatorNode& node,
                                    const QString& where)
    {
        // Every written key must survive reading; a lost key is reported before any added one is
        // looked at.
        for (auto it = written.constBegin(); it != written.constEnd(); ++it) {
            if (!read.contains(it.key()))
                return where + QLatin1Char('/') + it.key() + QStringLiteral(" (lost)");
        }
        for (auto it = read.constBegin(); it != read.constEnd(); ++it) {
            const ValidatorNode& child = node.mqhashChildren.value(it.key());
            const QString path = where + QLatin1Char('/') + it.key();
            if (!written.contains(it.key())) {
                // A key only the reader has is accepted only as an attribute holding exactly what
                // filledValue gives. For example, an integer attribute with no fixed value and no
                // preset must read back as 0.
                if (!child.mDescriptor.mbAttribute || filledValue(child.mDescriptor) != it.value())
                    return path + QStringLiteral(" (added)");
                continue;
            }
            const QString found = difference(it.value(), written.value(it.key()), child, path);
            if (!found.isEmpty())
                return found;
        }
        return QString();
    }

    datamodeltest::GeneratedSetEngine mEngine;
    // References into mEngine; they are declared after it, so they bind to an engine that is
    // already built.
    EventLog& mLog = mEngine.log;
    OZRIValidator& mValidator = mEngine.validator;
    testsupport::TestParser& mParser = mEngine.parser;
};

// Each generated path must be in the validator's key index. Counting distinct numbers shows that
// no two paths share one, and context keys containing "@" need no node.
TEST_F(SchemaSetTest, EveryKeyPathHasItsOwnNodeAndKeyNumber)
{
    QSet<int> numbers;
    for (quint32 id = 0; id < kAutoGenKeyCount; ++id) {
        const QString& path = autoGenKeyName(id);
        ASSERT_TRUE(mValidator.keyIndexByPath().contains(path)) << path.toStdString();
        numbers.insert(mValidator.keyIndexByPath().value(path));
        if (!path.contains(QLatin1Char('@'))) {
            EXPECT_NE(node(path), nullptr) << path.toStdString();
        }
    }
    EXPECT_EQ(numbers.size(), int(kAutoGenKeyCount));
    EXPECT_EQ(mValidator.keyCount(), int(kAutoGenKeyCount));
}

// LocalisationMap is static: a second loader over the same set must report nothing and leave the
// language list of the first load as it was.
TEST_F(SchemaSetTest, TheLocalisedNamesTakeTheirLanguagesFromTheSet)
{
    ASSERT_TRUE(LocalisationMap::isResolved());
    EXPECT_EQ(LocalisationMap::keyLang(), QStringLiteral("Lang"));
    EXPECT_EQ(LocalisationMap::keyName(), QStringLiteral("Name"));
    const QStringList languages =
        QStringLiteral("de da en es fi fr hr hu it nl pt ru pl cs sr sv tr bg").split(QLatin1Char(' '));
    EXPECT_EQ(LocalisationMap::mqslEnum, languages);

    EventLog secondLog(false);
    OZRIValidator secondValidator(&secondLog);
    testsupport::TestParser secondParser(&secondLog, &secondValidator);
    ASSERT_TRUE(secondParser.loadXsdCollection(kSchemaSet));
    EXPECT_TRUE(secondLog.entries().isEmpty()) << logText(secondLog).toStdString();
    EXPECT_EQ(LocalisationMap::mqslEnum, languages);
}

// Three passes. Each leaf is written, validated and serialised into its own file; xmllint then
// checks the files of each document kind against that kind's schema; last, each file is read back
// and compared with what was written.
TEST_F(SchemaSetTest, EveryLeafWritesValidatesAndReadsBack)
{
    testsupport::TempDir temp;
    QVector<LeafDocument> documents = leaves();
    // A floor on the number of leaves, so a filter in leaves() that drops nearly every key can't
    // let the test pass.
    ASSERT_GT(documents.size(), 600);
    QMap<QString, QStringList> filesByDocument;
    for (LeafDocument& leaf : documents) {
        ASSERT_TRUE(writeLeaf(leaf)) << leaf.path.toStdString() << "\n" << logText(mLog).toStdString();
        ASSERT_TRUE(mLog.entries().isEmpty()) << leaf.path.toStdString() << "\n" << logText(mLog).toStdString();
        // The written tree is checked against the model under its top-level node before it is
        // serialised.
        ASSERT_TRUE(mParser.validateKey(leaf.data, mValidator.root(), leaf.root)) << leaf.path.toStdString();
        ASSERT_TRUE(mLog.entries().isEmpty()) << leaf.path.toStdString() << "\n" << logText(mLog).toStdString();
        const QString text = serialise(leaf);
        leaf.fileName = QStringLiteral("%1.xml").arg(leaf.keyId);
        QFile file(temp.path() + QLatin1Char('/') + leaf.fileName);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.toUtf8());
        // Grouping the files by document lets one xmllint run cover each schema.
        filesByDocument[leaf.document].append(file.fileName());
    }

    for (auto it = filesByDocument.constBegin(); it != filesByDocument.constEnd(); ++it) {
        QProcess xmllint;
        // --noout keeps the documents from being echoed; only the exit code and the errors on
        // stderr are used.
        xmllint.start(QStringLiteral("xmllint"),
                      QStringList{QStringLiteral("--noout"), QStringLiteral("--schema"),
                                  kSchemaSet + QLatin1Char('/') + it.key() + QStringLiteral(".xsd")} +
                          it.value());
        // Waits up to a minute for each document kind.
        ASSERT_TRUE(xmllint.waitForFinished(60000));
        EXPECT_EQ(xmllint.exitCode(), 0) << it.key().toStdString() << "\n"
                                         << xmllint.readAllStandardError().toStdString();
    }

    for (const LeafDocument& leaf : documents) {
        QJsonObject imported;
        XConstraintRule keepAll;
        // The imported tree is keyed by the document element, e.g. "Material", not by the
        // collection root.
        mParser.importXmlFile(imported, temp.path(), leaf.fileName, keepAll, QString());
        ASSERT_TRUE(mLog.entries().isEmpty()) << leaf.path.toStdString() << "\n" << logText(mLog).toStdString();
        const QJsonObject read = withoutContext(imported.value(leaf.document).toObject());
        // The node named by the document under the validation root, which the comparison walks in
        // step with the data.
        const ValidatorNode& documentNode = mValidator.root().mqhashChildren.value(leaf.document);
        EXPECT_EQ(difference(read, writtenDocument(leaf), documentNode, leaf.document), QString())
            << leaf.path.toStdString() << "\n"
            << QJsonDocument(imported).toJson().toStdString();
        // The read-back tree must also validate under its document name.
        EXPECT_TRUE(mParser.validateKey(imported, mValidator.root(), leaf.document)) << leaf.path.toStdString();
        ASSERT_TRUE(mLog.entries().isEmpty()) << leaf.path.toStdString() << "\n" << logText(mLog).toStdString();
    }
}

} // namespace
