/*
 * Loads schema folders into an OZRIValidator through a TestParser and checks the tree the
 * validator builds. It covers the collection roots mirrored from Material and MaterialTemplate
 * with key numbers of their own, re-keying of a subtree, the marking of internal types, and the
 * skipping of entries flagged removed, both in the hook and in the XML writer. It also covers the
 * resource-link collector hook and the fixed names and patterns. The fixture declares the log,
 * validator and parser in that order because each is built from the one before. TearDown
 * unregisters the static collector, so no lambda holding a finished test's locals stays
 * registered.
 */
#include "Interfaces/DataInterface/OZRIValidator.h"

#include "DataKeeping/Access/EventLog.h"
#include "tests/Interfaces/DataInterface/DataInterfaceFixtures.h"
#include "tests/support/EventLogMatch.h"
#include "tests/support/ModelNode.h"
#include "tests/support/SchemaFolder.h"
#include "tests/support/TestParser.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QPair>

#include <gtest/gtest.h>

using datainterfacefixtures::writeRootSchema;
using datainterfacefixtures::writeStoreSchemas;
using testsupport::ExpectedEntry;
using testsupport::SchemaFolder;
using testsupport::TestParser;

namespace {

// Source of entries the OZRI validator logs; kEngineSource is for entries from the generic engine
// beneath it.
const QString kSource = QStringLiteral("Interfaces/DataInterface/OZRIValidator");
const QString kEngineSource = QStringLiteral("DataKeeping/Access/GenericValidator");

ExpectedEntry duplicateKey(const QString& key)
{
    // A duplicate path is logged as error 32 with the path as the entry's key.
    return {'E', 32, kSource, key, QStringLiteral("duplicate key")};
}

QJsonObject json(const char* text)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray(text), &error);
    // A parse error is reported as a test failure, but the document's (possibly empty) object is
    // still returned so the test keeps going.
    EXPECT_EQ(error.error, QJsonParseError::NoError) << text;
    return document.object();
}

QStringList sortedChildNames(const ValidatorNode& node)
{
    // Hash keys come in no fixed order; sorting makes the walk and the comparisons repeatable.
    QStringList names = node.mqhashChildren.keys();
    names.sort();
    return names;
}

// The nodes of a subtree, each before its children, the children by name.
void collectPreorder(QList<const ValidatorNode*>& out, const ValidatorNode& node)
{
    // Parent first, then children by name: the same order in which the re-keying numbers nodes, so
    // index i of an original and of its copy match.
    out.append(&node);
    for (const QString& name : sortedChildNames(node))
        collectPreorder(out, *node.mqhashChildren.constFind(name));
}

class OZRIValidatorTest : public ::testing::Test
{
protected:
    // The collector is registered on the class, not on the fixture's validator, so it has to be
    // cleared after every test.
    void TearDown() override { OZRIValidator::registerResourceLinkTypeCollector(nullptr); }

    bool load() { return mParser.loadXsdCollection(mFolder.path()); }

    const ValidatorNode* find(const QString& path) const { return testsupport::modelNode(mValidator, path); }

    // On a missing path this reports a failure and returns the root, so the test goes on without
    // dereferencing null and later checks on the node fail visibly.
    const ValidatorNode& node(const QString& path) const
    {
        const ValidatorNode* found = find(path);
        if (!found) {
            ADD_FAILURE() << "no node " << path.toStdString();
            return mValidator.root();
        }
        return *found;
    }

    EventLog mLog{false};
    // Members are built in declaration order: the validator takes the log, and the parser takes
    // both.
    OZRIValidator mValidator{&mLog};
    TestParser mParser{&mLog, &mValidator};
    SchemaFolder mFolder;
};

// ------------------------------------------------------------ collections

TEST_F(OZRIValidatorTest, StoreSchemasLoadWithBothCollectionRoots)
{
    writeStoreSchemas(mFolder);
    ASSERT_TRUE(load());
    EXPECT_TRUE(testsupport::entriesMatch(mLog, {}));
    // Besides the four document roots, loading adds the two collection roots.
    EXPECT_EQ(sortedChildNames(mValidator.root()), QStringList({"Desktop", "Material", "MaterialTemplate", "User",
                                                                "_MaterialCollection", "_TemplateCollection"}));
    // One table entry per key in each direction means no key number was given twice or skipped.
    EXPECT_EQ(mValidator.keyIndexByPath().size(), mValidator.keyCount());
    EXPECT_EQ(mValidator.keyPathByIndex().size(), mValidator.keyCount());
}

struct CollectionCase
{
    const char* root;
    const char* collection;
};

class CollectionTest : public OZRIValidatorTest, public ::testing::WithParamInterface<CollectionCase>
{
};

// Every node of the document root has its twin under the collection root:
// same descriptor but for the key number, the path with the collection name
// in front, numbered anew in the key tables, the collection root first and
// then the children's subtrees by name. The document root keeps its own.
TEST_P(CollectionTest, CollectionRootMirrorsTheDocumentRootWithKeysOfItsOwn)
{
    const QString root = QString::fromLatin1(GetParam().root);
    const QString collection = QString::fromLatin1(GetParam().collection);
    writeStoreSchemas(mFolder);
    ASSERT_TRUE(load());

    QList<const ValidatorNode*> originals;
    collectPreorder(originals, node(root));
    QList<const ValidatorNode*> copies;
    collectPreorder(copies, node(collection));
    ASSERT_EQ(copies.size(), originals.size());
    // More than ten nodes, so the walk covers real nesting and not just a root with a few
    // attributes.
    ASSERT_GT(copies.size(), 10);

    // Copies are numbered in a contiguous run starting at the collection root's key.
    const int firstKey = copies.first()->mDescriptor.miKeyIndex;
    for (int i = 0; i < copies.size(); ++i) {
        const ValidatorNode& original = *originals.at(i);
        const ValidatorNode& copy = *copies.at(i);
        // For example, Material/List maps to _MaterialCollection/List: mid cuts the root name off
        // and the collection name goes in front.
        const QString expectedPath = collection + original.mqsPath.mid(root.size());
        SCOPED_TRACE(expectedPath.toStdString());
        EXPECT_EQ(copy.mqsPath, expectedPath);
        // Only the collection root takes the collection's name; every node below keeps its
        // original name.
        EXPECT_EQ(copy.mqsName, i == 0 ? collection : original.mqsName);
        EXPECT_EQ(copy.mDescriptor.miKeyIndex, firstKey + i);
        EXPECT_EQ(mValidator.keyIndexByPath().value(expectedPath, -1), firstKey + i);
        EXPECT_EQ(mValidator.keyPathByIndex().value(firstKey + i), expectedPath);
        // The original's key still maps to its own path, so mirroring added keys and changed none.
        EXPECT_EQ(mValidator.keyPathByIndex().value(original.mDescriptor.miKeyIndex), original.mqsPath);
        EXPECT_TRUE(original.mqsPath == root || original.mqsPath.startsWith(root + QLatin1Char('/')));
        EXPECT_EQ(copy.mDescriptor.mqsOrigType, original.mDescriptor.mqsOrigType);
        EXPECT_EQ(copy.mDescriptor.mbArray, original.mDescriptor.mbArray);
        EXPECT_EQ(copy.mDescriptor.miStorage, original.mDescriptor.miStorage);
        // Only the collection root carries the collection flag.
        EXPECT_EQ(copy.mDescriptor.mbCollection, i == 0);
        EXPECT_FALSE(original.mDescriptor.mbCollection);
    }
    EXPECT_EQ(copies.first()->mpParent, &mValidator.root());
    // The copies point to copies as parents, not back into the original tree.
    EXPECT_EQ(node(collection + QStringLiteral("/@ContextPath")).mpParent, copies.first());
}

INSTANTIATE_TEST_SUITE_P(Roots, CollectionTest,
                         ::testing::Values(CollectionCase{"Material", "_MaterialCollection"},
                                           CollectionCase{"MaterialTemplate", "_TemplateCollection"}),
                         [](const ::testing::TestParamInfo<CollectionCase>& info) {
                             // The document root's name becomes the test name, e.g.
                             // Roots/CollectionTest.CollectionRootMirrorsTheDocumentRootWithKeysOfItsOwn/Material.
                             return std::string(info.param.root);
                         });

// A declared collection root comes first (its file sorts before the
// material's): the re-keyed paths that it numbered already and the root
// itself are duplicates, and the engine reports the failed conversion. The
// key tables keep the other re-keyed paths; the declared root stays.
TEST_F(OZRIValidatorTest, DeclaredCollectionRootIsADuplicate)
{
    writeStoreSchemas(mFolder);
    writeRootSchema(mFolder, QStringLiteral("_MaterialCollection"), QStringLiteral(R"(
<xs:element name="_MaterialCollection" type="CollectionType"/>
<xs:complexType name="CollectionType"><xs:attribute name="Code" type="xs:string"/></xs:complexType>)"));
    // The result is not asserted, because the load is expected to log a failed conversion.
    load();
    // Order of the entries: the root and its three context attributes when mirroring hits the
    // declared paths, the root once more, then the engine's conversion failure for Material.
    EXPECT_TRUE(testsupport::entriesMatch(mLog, {duplicateKey("_MaterialCollection"),
                                                 duplicateKey("_MaterialCollection/@ContextFile"),
                                                 duplicateKey("_MaterialCollection/@ContextFileRemoved"),
                                                 duplicateKey("_MaterialCollection/@ContextPath"),
                                                 duplicateKey("_MaterialCollection"),
                                                 {'E', 5, kEngineSource, "Material", "conversion failed"}}));
    // The declared root keeps its own Code attribute and gains the three context attributes, but
    // no List: the mirrored subtree was not attached.
    EXPECT_EQ(sortedChildNames(node("_MaterialCollection")),
              QStringList({"@ContextFile", "@ContextFileRemoved", "@ContextPath", "Code"}));
    EXPECT_FALSE(node("_MaterialCollection").mDescriptor.mbCollection);
    // Re-keyed paths that were not duplicates stay in the key table even though no node under the
    // declared root carries them.
    EXPECT_TRUE(mValidator.keyIndexByPath().contains("_MaterialCollection/List/Program/Single/Temperature"));
    // The Material tree itself keeps its paths.
    EXPECT_EQ(node("Material/List").mqsPath, "Material/List");
    // The template collection, which was not declared, is mirrored as usual.
    EXPECT_TRUE(node("_TemplateCollection").mDescriptor.mbCollection);
}

// ------------------------------------------------------------ re-keying

TEST_F(OZRIValidatorTest, RekeyNumbersTheNodeBeforeItsChildrenByName)
{
    writeStoreSchemas(mFolder);
    ASSERT_TRUE(load());
    // New keys are appended after those numbered by the load.
    const int firstKey = mValidator.keyCount();
    ValidatorNode top;
    top.mqsPath = QStringLiteral("Board");
    // Children are inserted out of order so that the numbering's sort by name shows in the result.
    for (const char* name : {"Zeta", "Alpha", "Mid"}) {
        ValidatorNode child;
        top.addChild(QString::fromLatin1(name), QStringLiteral("Board/") + QString::fromLatin1(name), child);
    }
    ValidatorNode grandChild;
    // The grandchild goes under the child stored in the hash, which is the node the expectations
    // below read.
    top.mqhashChildren["Alpha"].addChild("Leaf", "Board/Alpha/Leaf", grandChild);

    // The pattern replaces the leading "Board" in every path of the subtree with "Panel".
    mValidator.rekeySubtree(top, QStringLiteral("Panel"), QRegExp(QStringLiteral("^Board")));

    // Expected order: Panel, then Alpha, its Leaf, Mid and Zeta, numbered firstKey to firstKey +
    // 4.
    const QList<QPair<const ValidatorNode*, QString>> expected = {
        {&top, "Panel"},
        {&top.mqhashChildren["Alpha"], "Panel/Alpha"},
        {&top.mqhashChildren["Alpha"].mqhashChildren["Leaf"], "Panel/Alpha/Leaf"},
        {&top.mqhashChildren["Mid"], "Panel/Mid"},
        {&top.mqhashChildren["Zeta"], "Panel/Zeta"}};
    for (int i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(expected.at(i).first->mqsPath, expected.at(i).second);
        EXPECT_EQ(expected.at(i).first->mDescriptor.miKeyIndex, firstKey + i);
        EXPECT_EQ(mValidator.keyIndexByPath().value(expected.at(i).second, -1), firstKey + i);
    }
    // Exactly one new key per node of the subtree.
    EXPECT_EQ(mValidator.keyCount(), firstKey + expected.size());
    EXPECT_TRUE(testsupport::entriesMatch(mLog, {}));
}

// A path that is numbered already keeps its number and is reported; the
// walk goes on below it.
TEST_F(OZRIValidatorTest, RekeyReportsNumberedPathsAndGoesOn)
{
    writeStoreSchemas(mFolder);
    ASSERT_TRUE(load());
    const int firstKey = mValidator.keyCount();
    ValidatorNode top;
    top.mqsPath = QStringLiteral("Draft");
    // Keys 7 and 8 are preset, so these two nodes count as numbered already.
    top.mDescriptor.miKeyIndex = 7;
    ValidatorNode list;
    list.mDescriptor.miKeyIndex = 8;
    top.addChild("List", "Draft/List", list);
    ValidatorNode fresh;
    top.mqhashChildren["List"].addChild("Fresh", "Draft/List/Fresh", fresh);

    mValidator.rekeySubtree(top, QStringLiteral("Desktop"), QRegExp(QStringLiteral("^Draft")));

    // Both duplicates are reported under their rewritten paths.
    EXPECT_TRUE(testsupport::entriesMatch(mLog, {duplicateKey("Desktop"), duplicateKey("Desktop/List")}));
    EXPECT_EQ(top.mDescriptor.miKeyIndex, 7);
    EXPECT_EQ(top.mqhashChildren["List"].mDescriptor.miKeyIndex, 8);
    // The path is rewritten even where the number is kept.
    EXPECT_EQ(top.mqhashChildren["List"].mqsPath, "Desktop/List");
    // Fresh takes the first free number, the only key this walk adds.
    EXPECT_EQ(top.mqhashChildren["List"].mqhashChildren["Fresh"].mDescriptor.miKeyIndex, firstKey);
    EXPECT_EQ(mValidator.keyPathByIndex().value(firstKey), "Desktop/List/Fresh");
    EXPECT_EQ(mValidator.keyCount(), firstKey + 1);
}

// ------------------------------------------------------------ internal types

// The internal types, declared in the settings' own file and in a types
// file that it imports under a prefix.
const QString kInternalTypes = QStringLiteral(R"(
<xs:simpleType name="InternalGradientType"><xs:restriction base="xs:double"/></xs:simpleType>
<xs:simpleType name="InternalPhaseDurationType"><xs:restriction base="xs:int"/></xs:simpleType>
<xs:simpleType name="InternalBooleanType"><xs:restriction base="xs:boolean"/></xs:simpleType>)");

// Gradient and PrefixedGradient reach InternalGradientType only as a restriction base, with and
// without the typ prefix. Wider and Longer use names that contain an internal name but are not
// equal to it.
const QString kSettingsSchema = QStringLiteral(R"(
<xs:import namespace="urn:kiln:panel:Types" schemaLocation="types.xsd"/>
<xs:simpleType name="MyInternalBooleanType"><xs:restriction base="xs:boolean"/></xs:simpleType>
<xs:simpleType name="InternalBooleanTypes"><xs:restriction base="xs:boolean"/></xs:simpleType>
<xs:simpleType name="Gradient">
  <xs:restriction base="InternalGradientType"><xs:maxInclusive value="100"/></xs:restriction>
</xs:simpleType>
<xs:simpleType name="PrefixedGradient">
  <xs:restriction base="typ:InternalGradientType"><xs:minInclusive value="0"/></xs:restriction>
</xs:simpleType>
<xs:element name="Settings" type="SettingsType"/>
<xs:complexType name="SettingsType">
  <xs:sequence><xs:element name="Hold" type="InternalPhaseDurationType" minOccurs="0"/></xs:sequence>
  <xs:attribute name="Declared" type="InternalGradientType"/>
  <xs:attribute name="Duration" type="InternalPhaseDurationType"/>
  <xs:attribute name="Flag" type="InternalBooleanType"/>
  <xs:attribute name="Gradient" type="Gradient"/>
  <xs:attribute name="Longer" type="InternalBooleanTypes"/>
  <xs:attribute name="Plain" type="xs:int"/>
  <xs:attribute name="PrefixedDuration" type="typ:InternalPhaseDurationType"/>
  <xs:attribute name="PrefixedFlag" type="typ:InternalBooleanType"/>
  <xs:attribute name="PrefixedGradient" type="PrefixedGradient"/>
  <xs:attribute name="Wider" type="MyInternalBooleanType"/>
</xs:complexType>)");

struct InternalCase
{
    const char* path;
    bool internal;
};

// The gradient type marks as a base type, the other two as declared types,
// with or without a namespace prefix, by whole names only.
const InternalCase kInternalCases[] = {
    {"Settings/Gradient", true}, {"Settings/PrefixedGradient", true},
    {"Settings/Duration", true}, {"Settings/PrefixedDuration", true},
    {"Settings/Flag", true},     {"Settings/PrefixedFlag", true},
    {"Settings/Hold", true},     {"Settings/Declared", false},
    {"Settings/Wider", false},   {"Settings/Longer", false},
    {"Settings/Plain", false},   {"Settings", false},
};

TEST_F(OZRIValidatorTest, InternalTypesAreMarked)
{
    writeRootSchema(mFolder, QStringLiteral("Types"), kInternalTypes);
    // The settings file repeats the internal types and binds the typ prefix to the types file's
    // namespace, so prefixed and unprefixed names both resolve.
    writeRootSchema(mFolder, QStringLiteral("Settings"), kInternalTypes + kSettingsSchema,
                    QStringLiteral("xmlns:typ=\"urn:kiln:panel:Types\""));
    ASSERT_TRUE(load());
    EXPECT_TRUE(testsupport::entriesMatch(mLog, {}));
    for (const InternalCase& c : kInternalCases) {
        SCOPED_TRACE(c.path);
        const XValueDescriptor& descriptor = node(QString::fromLatin1(c.path)).mDescriptor;
        EXPECT_EQ(descriptor.mbInternal, c.internal);
        // The descriptor's flag and isInternal agree in every case.
        EXPECT_EQ(mValidator.isInternal(descriptor), c.internal);
    }
}

// ------------------------------------------------------------ removed entries

struct SkipCase
{
    const char* label;
    const char* name;
    const char* nodePath;
    const char* element;
    bool skipped;
};

// Program and ProgramChoice entries are skipped only when their kind object holds
// ArrayEntryRemoved as JSON true; Link entries only when the entry itself holds it. Text, numbers,
// a missing flag, a flag on the wrong level, a non-object kind or the Sinter kind keep the entry.
// The name decides together with an array node: Link on the Loc array is skipped, while names on
// non-array nodes never are.
const SkipCase kSkipCases[] = {
    {"programRemoved", "Program", "Material/List/Program", R"({"Single": {"ArrayEntryRemoved": true}})", true},
    {"programKept", "Program", "Material/List/Program", R"({"Single": {"ArrayEntryRemoved": false}})", false},
    {"collectionProgramRemoved", "Program", "_MaterialCollection/List/Program",
     R"({"Double": {"ArrayEntryRemoved": true, "Temperature": 900}})", true},
    {"programFlagAsText", "Program", "Material/List/Program", R"({"Single": {"ArrayEntryRemoved": "true"}})", false},
    {"programWithoutFlag", "Program", "Material/List/Program", R"({"Single": {"Temperature": 900}})", false},
    {"programFlagOnTheEntry", "Program", "Material/List/Program", R"({"ArrayEntryRemoved": true})", false},
    {"programUnknownKind", "Program", "Material/List/Program", R"({"Sinter": {"ArrayEntryRemoved": true}})", false},
    {"programKindNotAnObject", "Program", "Material/List/Program", R"({"Single": [true]})", false},
    {"choiceRemoved", "ProgramChoice", "MaterialTemplate/ProgramChoice", R"({"Double": {"ArrayEntryRemoved": true}})",
     true},
    {"choiceKept", "ProgramChoice", "_TemplateCollection/ProgramChoice", R"({"Double": {"ArrayEntryRemoved": false}})",
     false},
    {"linkRemoved", "Link", "Desktop/List/Link", R"({"ArrayEntryRemoved": true, "Target": "a"})", true},
    {"linkKept", "Link", "Desktop/List/Link", R"({"ArrayEntryRemoved": false})", false},
    {"linkFlagAsNumber", "Link", "Desktop/List/Link", R"({"ArrayEntryRemoved": 1})", false},
    {"linkWithoutFlag", "Link", "Desktop/List/Link", R"({"Target": "a"})", false},
    {"otherRepeatedNode", "Loc", "User/Identification/Loc", R"({"ArrayEntryRemoved": true})", false},
    {"linkNameOnAnotherArray", "Link", "User/Identification/Loc", R"({"ArrayEntryRemoved": true})", true},
    {"programNameOnANonArray", "Program", "Material/List/Program/Single", R"({"Single": {"ArrayEntryRemoved": true}})",
     false},
    {"linkNameOnANonArray", "Link", "Desktop/List", R"({"ArrayEntryRemoved": true})", false},
};

class SkipTest : public OZRIValidatorTest, public ::testing::WithParamInterface<SkipCase>
{
};

TEST_P(SkipTest, RemovedEntriesAreSkipped)
{
    const SkipCase& c = GetParam();
    writeStoreSchemas(mFolder);
    ASSERT_TRUE(load());
    // skipNode is called through the GenericValidator base, the interface the engine calls the
    // hook through.
    const GenericValidator& validator = mValidator;
    EXPECT_EQ(validator.skipNode(json(c.element), node(QString::fromLatin1(c.nodePath)), QString::fromLatin1(c.name)),
              c.skipped);
}

INSTANTIATE_TEST_SUITE_P(Cases, SkipTest, ::testing::ValuesIn(kSkipCases),
                         [](const ::testing::TestParamInfo<SkipCase>& info) { return info.param.label; });

// The XML writer asks the hook for every entry and leaves the removed ones
// out of the file.
TEST_F(OZRIValidatorTest, WriterLeavesRemovedProgramsAndLinksOut)
{
    writeStoreSchemas(mFolder);
    ASSERT_TRUE(load());
    QString material;
    // The two Material programs differ only in their flag and temperature, so the temperatures
    // show which one was written.
    ASSERT_TRUE(mParser.iterateSerialiseAsRootName(
        material, json(R"({"List": {"Program": [{"Single": {"ArrayEntryRemoved": true, "Temperature": 111}},
                                       {"Double": {"ArrayEntryRemoved": false, "Temperature": 222}}]}})"),
        QStringLiteral("Material")));
    EXPECT_FALSE(material.contains("111")) << material.toStdString();
    EXPECT_TRUE(material.contains("222")) << material.toStdString();
    QString desktop;
    ASSERT_TRUE(mParser.iterateSerialiseAsRootName(
        desktop, json(R"({"List": {"Link": [{"ArrayEntryRemoved": true, "Target": "gone"},
                                    {"ArrayEntryRemoved": false, "Target": "kept"}]}})"),
        QStringLiteral("Desktop")));
    EXPECT_FALSE(desktop.contains("gone")) << desktop.toStdString();
    EXPECT_TRUE(desktop.contains("kept")) << desktop.toStdString();
}

// ------------------------------------------------------------ link types

// Every document root goes to the registered collector as the hook leaves
// it: a collection root under its collection name, a material root whose
// collection was declared already with its paths re-keyed but its name kept.
TEST_F(OZRIValidatorTest, EveryRootIsOfferedToTheRegisteredCollector)
{
    QStringList offered;
    // Records each root as name=path, so a renamed name or a re-keyed path shows in the list.
    OZRIValidator::registerResourceLinkTypeCollector([&offered, this](ValidatorNode& root, EventLog* log) {
        offered.append(root.mqsName + QLatin1Char('=') + root.mqsPath);
        // The hook passes on the fixture's log.
        EXPECT_EQ(log, &mLog);
    });
    writeStoreSchemas(mFolder);
    writeRootSchema(mFolder, QStringLiteral("_MaterialCollection"),
                    QStringLiteral("<xs:element name=\"_MaterialCollection\" type=\"CollectionType\"/>"
                                   "<xs:complexType name=\"CollectionType\"/>"));
    // Not asserted, because the declared collection root makes the load report duplicates.
    load();
    // Sorted, so the check does not depend on the order in which roots are offered.
    offered.sort();
    // Five roots: Material is offered with its name kept but re-keyed under the declared
    // _MaterialCollection, and MaterialTemplate appears only as _TemplateCollection.
    EXPECT_EQ(offered.join(QStringLiteral(", ")).toStdString(),
              "Desktop=Desktop, Material=_MaterialCollection, User=User, _MaterialCollection=_MaterialCollection, "
              "_TemplateCollection=_TemplateCollection");
}

TEST_F(OZRIValidatorTest, RemovedCollectorIsNotCalled)
{
    int calls = 0;
    OZRIValidator::registerResourceLinkTypeCollector([&calls](ValidatorNode&, EventLog*) { ++calls; });
    // Registering null replaces the earlier collector, so nothing is called during the load.
    OZRIValidator::registerResourceLinkTypeCollector(nullptr);
    writeStoreSchemas(mFolder);
    ASSERT_TRUE(load());
    EXPECT_EQ(calls, 0);
}

// ------------------------------------------------------------ fixed names

TEST(OZRISpecFixedTest, WellKnownNames)
{
    EXPECT_EQ(OZRISpecFixed::mqsWellKnownUserNode, "User");
    EXPECT_EQ(OZRISpecFixed::mqsWellKnownSettingsNode, "Settings");
    EXPECT_EQ(OZRISpecFixed::mqsInternalGradientTypePattern, "^(.+:|)InternalGradientType$");
    EXPECT_EQ(OZRISpecFixed::mqsInternalPhaseDurationTypePattern, "^(.+:|)InternalPhaseDurationType$");
    EXPECT_EQ(OZRISpecFixed::mqsInternalBooleanTypePattern, "^(.+:|)InternalBooleanType$");
    EXPECT_EQ(OZRISpecFixed::mqsWellKnownXmlExtension, ".xml");
    // The same element name the threshold files in the store test use as their root.
    EXPECT_EQ(OZRISpecFixed::mqsSectionContextThresholdElement, "Threshholds");
    EXPECT_EQ(OZRISpecFixed::mqsMaterialCollection, "_MaterialCollection");
    EXPECT_EQ(OZRISpecFixed::mqsTemplateCollection, "_TemplateCollection");
    // The flag name that the skip cases and the writer test put into entries.
    EXPECT_EQ(OZRISpecFixed::mqsWellKnownArrayEntryRemoved, "ArrayEntryRemoved");
}

// The type patterns take the whole name, case-sensitive; the choice types
// only without prefix or with "kx:", the others with any prefix.
TEST(OZRISpecFixedTest, PatternsMatchWholeNames)
{
    struct Match
    {
        const QRegExp& pattern;
        const char* name;
        bool matches;
    };
    const Match matches[] = {
        {OZRISpecFixed::mqreMaterial, "Material", true},
        {OZRISpecFixed::mqreMaterial, "kx:Material", true},
        {OZRISpecFixed::mqreMaterial, "MaterialTemplate", false},
        {OZRISpecFixed::mqreMaterial, "material", false},
        {OZRISpecFixed::mqreMaterialTemplate, "a:b:MaterialTemplate", true},
        {OZRISpecFixed::mqreMaterialTemplate, "Material", false},
        {OZRISpecFixed::mqreOrigTypeThresholdElement, "xs:OvenType", true},
        {OZRISpecFixed::mqreOrigTypeThresholdElement, "OvenTypes", false},
        {OZRISpecFixed::mqreOrigTypeLinkElement, "LinkElement", true},
        {OZRISpecFixed::mqreOrigTypeLinkElement, ":LinkElement", false},
        {OZRISpecFixed::mqreOrigTypeSingleChoice, "kx:CurveSingleSelection", true},
        {OZRISpecFixed::mqreOrigTypeSingleChoice, "CurveSingleSelection", true},
        {OZRISpecFixed::mqreOrigTypeSingleChoice, "xs:CurveSingleSelection", false},
        {OZRISpecFixed::mqreOrigTypeMultipleChoice, "kx:CurveMultipleChoice", true},
        {OZRISpecFixed::mqreOrigTypeMultipleChoice, "kx:CurveMultipleChoices", false},
    };
    // exactMatch needs the whole name to match. For example, mqreMaterial accepts "kx:Material"
    // but not "MaterialTemplate" or "material", and ":LinkElement" fails because the prefix before
    // the colon may not be empty.
    for (const Match& match : matches)
        EXPECT_EQ(match.pattern.exactMatch(QString::fromLatin1(match.name)), match.matches)
            << match.pattern.pattern().toStdString() << " " << match.name;
}

} // namespace
