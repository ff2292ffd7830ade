/*
 * Tests how GenericValidator turns a JSON schema model into a tree of ValidatorNode objects.
 * walkLevelZero reads each "XSD#nnn@" file entry of the model and builds every global element
 * under one validation root. It numbers keys in post order, files array descriptors by path and
 * takes array paths out of a register the caller passes in. Faults go to an EventLog while the
 * build goes on. The fixture wires a TestValidator to its own log and drives it through build().
 * The checks compare log entries, look nodes up by path and verify that every node's mpParent
 * names the node that holds it.
 */
#include "DataKeeping/Access/GenericValidator.h"
#include "DataKeeping/Access/EventLog.h"
#include "DataKeeping/Access/EventLogEntry.h"
#include "panel/DebugHelper.h"

#include "tests/support/EventLogMatch.h"
#include "tests/support/ModelNode.h"
#include "tests/support/QtMessageCapture.h"
#include "tests/support/TestValidator.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QVariant>

#include <gtest/gtest.h>

#include <type_traits>

using testsupport::ExpectedEntry;
using testsupport::QtMessageCapture;
using testsupport::TestValidator;

namespace {

// Source text that log entries written by the validator itself are expected to carry; error() and
// warning() put it into every expected entry they build.
const QString kSource = QStringLiteral("DataKeeping/Access/GenericValidator");
// Source expected on the duplicate-key entry written when a collection is stored a second time, as
// checked in the collection test.
const QString kStoreSource = QStringLiteral("Interfaces/DataInterface/OZRIValidator");
// Namespace URI used to build the expected xsi declaration text in the namespace cases.
const QString kXsiUri = QStringLiteral("http://www.w3.org/2001/XMLSchema-instance");

// Builds an expected error entry from the validator's source with the fixed code 5 that all of its
// own entries carry here; only the schema key and hint change between cases.
ExpectedEntry error(const QString& key, const QString& hint)
{
    return ExpectedEntry{'E', 5, kSource, key, hint};
}

// Same as error() but for warning entries, which only the type correction cases expect.
ExpectedEntry warning(const QString& key, const QString& hint)
{
    return ExpectedEntry{'W', 5, kSource, key, hint};
}

// Parses JSON test text and records a non-fatal failure with the parser message and the text
// itself, so a typo in a case shows up at once; on a parse failure the returned object is empty.
QJsonObject parse(const QByteArray& text)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(text, &parseError);
    EXPECT_EQ(parseError.error, QJsonParseError::NoError) << parseError.errorString().toStdString() << "\n"
                                                          << text.toStdString();
    return document.object();
}

// A schema model of one XSD file with target namespace urn:a, read from
// /x/a.xsd, whose global elements are given as JSON members.
QJsonObject oneFile(const char* globals)
{
    // The comma is only added for non-empty globals, so an empty string still yields valid JSON;
    // for example "A": {"@node": true} becomes a file entry with the context members, the schema
    // and A.
    return parse(QByteArray(R"({"XSD#000@": {"@ContextPath": "/x/a.xsd", "@ContextFile": "a.xsd",
                                "@schema": {"targetNamespace": "urn:a"})") +
                 (*globals ? QByteArray(", ") + globals : QByteArray()) + "}}");
}

// Sorted because QHash keeps no stable order, so child sets can be compared as lists.
QStringList childNames(const ValidatorNode& node)
{
    QStringList names = node.mqhashChildren.keys();
    names.sort();
    return names;
}

// Every node below node is held by the node its mpParent names, under its
// own name.
::testing::AssertionResult parentsRight(const ValidatorNode& node)
{
    // Recursive walk that stops at the first bad node and passes its failure message up unchanged,
    // so the report names the deepest broken path.
    for (auto it = node.mqhashChildren.constBegin(); it != node.mqhashChildren.constEnd(); ++it) {
        // Compares against the address of the node being walked, so a child whose parent pointer
        // still names an older or copied node fails here.
        if (it->mpParent != &node)
            return ::testing::AssertionFailure() << "wrong parent of '" << it->mqsPath.toStdString() << "'";
        // The hash key and the node's own name must agree; a node stored under another key would
        // not be found by a path lookup.
        if (it->mqsName != it.key())
            return ::testing::AssertionFailure()
                   << "name '" << it->mqsName.toStdString() << "' under key '" << it.key().toStdString() << "'";
        const ::testing::AssertionResult below = parentsRight(*it);
        if (!below)
            return below;
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult modelParentsRight(const GenericValidator& validator)
{
    // The validation root is the only node allowed a null parent; every document root must point
    // at it.
    if (validator.root().mpParent != nullptr)
        return ::testing::AssertionFailure() << "the validation root has a parent";
    return parentsRight(validator.root());
}

class GenericValidatorTest : public ::testing::Test
{
protected:
    // Each path is stored as both key and value; the walk is expected to remove every path it
    // meets, and a path left over is reported as a model mismatch. The register is never cleared
    // here, so paths add up over several builds in one test.
    bool build(const QJsonObject& model, const QStringList& arrayPaths = QStringList())
    {
        for (const QString& path : arrayPaths)
            mArrayPaths.insert(path, path);
        return mValidator.walkLevelZero(model, mArrayPaths);
    }

    // Reports a missing path as a non-fatal failure and returns the root instead of null, so the
    // caller's later checks fail cleanly instead of dereferencing nothing.
    const ValidatorNode& node(const QString& path)
    {
        const ValidatorNode* found = testsupport::modelNode(mValidator, path);
        if (!found) {
            ADD_FAILURE() << "no node " << path.toStdString();
            return mValidator.root();
        }
        return *found;
    }

    // Declared before mValidator because members are built in declaration order and the validator
    // takes the log's address on construction.
    EventLog mLog{false};
    TestValidator mValidator{&mLog};
    QHash<QString, QString> mArrayPaths;
};

// ---------------------------------------------------------------- numbering

struct NumberingCase
{
    const char* name;
    const char* globals;
    // Pairs of node path and the key index expected for it.
    QList<QPair<QString, int>> indexes;
};

// Expected orders traced: in the first case b gets 0 and c gets 1 before A gets 2, then A's three
// context attributes get 3 to 5. In the second, d (0) comes before b (1), then id (2), then A (3);
// Z starts again at 7 after A's context attributes. A node holding only @doc is left out of the
// numbering, so A gets 0.
const NumberingCase kNumberingCases[] = {
    {"childrenBeforeParentThenContext",
     R"("A": {"@node": true, "b": {"@node": true}, "c": {"@node": true}})",
     {{"A/b", 0}, {"A/c", 1}, {"A", 2}, {"A/@ContextPath", 3}, {"A/@ContextFile", 4}, {"A/@ContextFileRemoved", 5}}},
    {"attributeGrandchildAndSecondRoot",
     R"("A": {"@node": true, "id": {"@attribute": true, "@storage": 0, "@dataType": 18},
              "b": {"@node": true, "d": {"@node": true}}},
        "Z": {"@node": true})",
     {{"A/b/d", 0},
      {"A/b", 1},
      {"A/id", 2},
      {"A", 3},
      {"A/@ContextPath", 4},
      {"A/@ContextFile", 5},
      {"A/@ContextFileRemoved", 6},
      {"Z", 7},
      {"Z/@ContextPath", 8},
      {"Z/@ContextFile", 9},
      {"Z/@ContextFileRemoved", 10}}},
    {"nodeWithoutFacetsIsNotNumbered",
     R"("A": {"@node": true, "g": {"@doc": "only a note"}})",
     {{"A", 0}, {"A/@ContextPath", 1}, {"A/@ContextFile", 2}, {"A/@ContextFileRemoved", 3}}},
};

class NumberingTest : public GenericValidatorTest, public ::testing::WithParamInterface<NumberingCase>
{
};

// Every expected key is checked in four places, both lookup tables, the node's descriptor and the
// node's path, so the tables and the tree cannot drift apart.
TEST_P(NumberingTest, KeysAreNumberedPostOrderInBothTablesAndDescriptors)
{
    const NumberingCase& c = GetParam();
    EXPECT_TRUE(build(oneFile(c.globals)));
    EXPECT_TRUE(testsupport::entriesMatch(mLog, {}));

    // With all three sizes equal to the case list, no key can be skipped, numbered twice or left
    // out of one table.
    EXPECT_EQ(mValidator.keyCount(), c.indexes.size());
    EXPECT_EQ(mValidator.keyIndexByPath().size(), c.indexes.size());
    EXPECT_EQ(mValidator.keyPathByIndex().size(), c.indexes.size());
    for (const auto& expected : c.indexes) {
        SCOPED_TRACE(expected.first.toStdString());
        EXPECT_EQ(mValidator.keyIndexByPath().value(expected.first, -1), expected.second);
        EXPECT_EQ(mValidator.keyPathByIndex().value(expected.second), expected.first);
        EXPECT_EQ(node(expected.first).mDescriptor.miKeyIndex, expected.second);
        EXPECT_EQ(node(expected.first).mqsPath, expected.first);
    }
    // Checked last so the structure is verified after all the numbering work on the tree.
    EXPECT_TRUE(modelParentsRight(mValidator));
}

INSTANTIATE_TEST_SUITE_P(Cases, NumberingTest, ::testing::ValuesIn(kNumberingCases),
                         [](const ::testing::TestParamInfo<NumberingCase>& info) { return info.param.name; });

TEST_F(GenericValidatorTest, UnnumberedNodeKeepsADefaultDescriptor)
{
    // The note is given with spaces around it; the test expects none of it to reach mqsDoc because
    // the node has no facets that make it assigned.
    EXPECT_TRUE(build(oneFile(R"("A": {"@node": true, "g": {"@doc": " a note "}})")));
    const ValidatorNode& g = node("A/g");
    EXPECT_FALSE(g.mDescriptor.mbAssigned);
    EXPECT_EQ(g.mDescriptor.miKeyIndex, -1);
    EXPECT_TRUE(g.mDescriptor.mqsDoc.isEmpty());
    EXPECT_EQ(g.mqsPath, "A/g");
}

// Each root gets three context attributes numbered right after the root itself, which holds index
// 0 here.
TEST_F(GenericValidatorTest, ContextAttributesDescribeTheRootsFile)
{
    EXPECT_TRUE(build(oneFile(R"("A": {"@node": true})")));
    struct Expected
    {
        const char* name;
        int storage;
        int dataType;
        QVariant preset;
        int keyIndex;
    };
    const Expected expected[] = {{"@ContextPath", 0, 18, QVariant(QString()), 1},
                                 {"@ContextFile", 0, 18, QVariant(QString()), 2},
                                 {"@ContextFileRemoved", 1, 17, QVariant(false), 3}};
    // The attributes differ only in storage, data type, preset and index; every other field is
    // expected to be the same for all three.
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.name);
        const ValidatorNode& attribute = node(QStringLiteral("A/") + e.name);
        const XValueDescriptor& d = attribute.mDescriptor;
        EXPECT_EQ(attribute.mqsName, e.name);
        EXPECT_TRUE(d.mbAssigned);
        EXPECT_TRUE(d.mbContext);
        EXPECT_TRUE(d.mbAttribute);
        EXPECT_FALSE(d.mbNode);
        EXPECT_FALSE(d.mbInternal);
        EXPECT_EQ(d.mqsNodeName, "A");
        EXPECT_EQ(d.mqsOrigType, e.name);
        EXPECT_EQ(d.miWhiteSpace, 0);
        EXPECT_EQ(d.miStorage, e.storage);
        EXPECT_EQ(d.miDataType, e.dataType);
        EXPECT_EQ(d.mqvPreset, e.preset);
        // Checked apart from the value because QVariant equality can compare converted values,
        // which would let a preset of the wrong type pass.
        EXPECT_EQ(d.mqvPreset.type(), e.preset.type());
        EXPECT_EQ(d.miKeyIndex, e.keyIndex);
    }
}

// ------------------------------------------------------- namespace attributes

struct NamespaceCase
{
    const char* name;
    const char* tree;
    bool result;
    QStringList attributes; // empty: no list for the roots
    QList<ExpectedEntry> entries;
};

// Namespace declaration expected as the first entry of a root's attribute list when the file's
// schema has target namespace urn:a.
const QString kNsA = QStringLiteral("xmlns:ns=\"urn:a\"");

// A string path adds the xsi declaration and a schema location pairing the namespace with the file
// path; a missing, empty or non-string path adds only the namespace. A null path is logged but
// still gives the namespace. Without a usable string namespace no list is made and each root is
// logged as having an undefined schema.
const NamespaceCase kNamespaceCases[] = {
    {"withPath",
     R"({"@ContextPath": "/x/a.xsd", "@schema": {"targetNamespace": "urn:a"}, "A": {"@node": true},
         "B": {"@node": true}})",
     true,
     {kNsA, "xmlns:xsi=\"" + kXsiUri + "\"", "xsi:schemaLocation=\"urn:a file:/x/a.xsd\""},
     {}},
    {"withoutPath", R"({"@schema": {"targetNamespace": "urn:a"}, "A": {"@node": true}})", true, {kNsA}, {}},
    {"emptyPath",
     R"({"@ContextPath": "", "@schema": {"targetNamespace": "urn:a"}, "A": {"@node": true}})",
     true,
     {kNsA},
     {}},
    {"pathNotAString",
     R"({"@ContextPath": 5, "@schema": {"targetNamespace": "urn:a"}, "A": {"@node": true}})",
     true,
     {kNsA},
     {}},
    {"pathNull",
     R"({"@ContextPath": null, "@schema": {"targetNamespace": "urn:a"}, "A": {"@node": true}})",
     false,
     {kNsA},
     {error("@ContextPath", "invalid context path")}},
    {"noSchema", R"({"@ContextPath": "/x/a.xsd", "A": {"@node": true}})", false, {}, {error("A", "undefined schema")}},
    {"schemaNull",
     R"({"@ContextPath": "/x/a.xsd", "@schema": null, "A": {"@node": true}})",
     false,
     {},
     {error("@schema", "invalid schema reference"), error("A", "undefined schema")}},
    {"noNamespace",
     R"({"@ContextPath": "/x/a.xsd", "@schema": {}, "A": {"@node": true}})",
     false,
     {},
     {error("A", "undefined schema")}},
    {"namespaceNotAString",
     R"({"@ContextPath": "/x/a.xsd", "@schema": {"targetNamespace": 3}, "A": {"@node": true}})",
     false,
     {},
     {error("A", "undefined schema")}},
    {"namespaceNull",
     R"({"@ContextPath": "/x/a.xsd", "@schema": {"targetNamespace": null}, "A": {"@node": true}})",
     false,
     {},
     {error("@ContextPath", "invalid context path"), error("A", "undefined schema")}},
};

class NamespaceTest : public GenericValidatorTest, public ::testing::WithParamInterface<NamespaceCase>
{
};

// Whatever the fault in the file's context members, every element is still expected to be built
// with its three context attributes.
TEST_P(NamespaceTest, EveryRootOfTheFileGetsTheNamespaceTextsAndIsBuiltAnyway)
{
    const NamespaceCase& c = GetParam();
    // The case holds only the file tree, so it is wrapped here under the single file key.
    const QJsonObject tree = parse(c.tree);
    QJsonObject model;
    model.insert(QStringLiteral("XSD#000@"), tree);

    EXPECT_EQ(build(model), c.result);
    EXPECT_TRUE(testsupport::entriesMatch(mLog, c.entries));

    // Document roots are the members not starting with '@'; QJsonObject returns them sorted, which
    // is the order the walk is expected to use.
    QStringList roots;
    for (const QString& key : tree.keys())
        if (!key.startsWith(QLatin1Char('@')))
            roots << key;
    EXPECT_EQ(childNames(mValidator.root()), roots);
    EXPECT_EQ(mValidator.convertedRoots(), roots);
    for (const QString& root : roots) {
        SCOPED_TRACE(root.toStdString());
        // Checked apart from the value because value() of a missing key returns an empty list,
        // which cannot be told apart from an empty stored list.
        EXPECT_EQ(mValidator.rootAttributes().contains(root), !c.attributes.isEmpty());
        EXPECT_EQ(mValidator.rootAttributes().value(root), c.attributes);
        EXPECT_EQ(childNames(node(root)), (QStringList{"@ContextFile", "@ContextFileRemoved", "@ContextPath"}));
    }
    EXPECT_TRUE(modelParentsRight(mValidator));
}

INSTANTIATE_TEST_SUITE_P(Cases, NamespaceTest, ::testing::ValuesIn(kNamespaceCases),
                         [](const ::testing::TestParamInfo<NamespaceCase>& info) { return info.param.name; });

// ----------------------------------------------------------- schema model

struct ModelCase
{
    const char* name;
    const char* model;
    QStringList arrayPaths;
    bool result;
    QStringList roots;
    QList<ExpectedEntry> entries;
};

// An empty model or a file entry that is not an object builds nothing and logs nothing. A null
// file entry is logged while the next file is still built. Files go in key order, so file 000's B
// and C come before file 001's A. A non-object global is logged and skipped. An array path nobody
// claims ends in a model mismatch keyed by the method name.
const ModelCase kModelCases[] = {
    {"emptyModel", "{}", {}, true, {}, {}},
    {"fileWithoutTree", R"({"XSD#000@": "no tree"})", {}, true, {}, {}},
    {"nullEntry",
     R"({"XSD#000@": null, "XSD#001@": {"@schema": {"targetNamespace": "u"}, "B": {"@node": true}}})",
     {},
     false,
     {"B"},
     {error("XSD#000@", "undefined nodes")}},
    {"filesInKeyOrder",
     R"({"XSD#001@": {"@schema": {"targetNamespace": "u"}, "A": {"@node": true}},
         "XSD#000@": {"@schema": {"targetNamespace": "u"}, "C": {"@node": true}, "B": {"@node": true}}})",
     {},
     true,
     {"B", "C", "A"},
     {}},
    {"globalNotAnObject",
     R"({"XSD#000@": {"@schema": {"targetNamespace": "u"}, "A": 5, "B": {"@node": true}}})",
     {},
     false,
     {"B"},
     {error("A", "descendants missing")}},
    {"unclaimedArrayPath",
     R"({"XSD#000@": {"@schema": {"targetNamespace": "u"}, "A": {"@node": true}}})",
     {"A/zz"},
     false,
     {"A"},
     {error("GenericValidator::walkLevelZero()", "model mismatch")}},
};

class ModelTest : public GenericValidatorTest, public ::testing::WithParamInterface<ModelCase>
{
};

TEST_P(ModelTest, FilesAreWalkedInKeyOrderAndEveryFaultIsReported)
{
    const ModelCase& c = GetParam();
    // convertedRoots keeps walk order, while the root's children are compared sorted because they
    // are held in a hash.
    EXPECT_EQ(build(parse(c.model), c.arrayPaths), c.result);
    EXPECT_TRUE(testsupport::entriesMatch(mLog, c.entries));
    EXPECT_EQ(mValidator.convertedRoots(), c.roots);
    QStringList sortedRoots = c.roots;
    sortedRoots.sort();
    EXPECT_EQ(childNames(mValidator.root()), sortedRoots);
    EXPECT_TRUE(modelParentsRight(mValidator));
}

INSTANTIATE_TEST_SUITE_P(Cases, ModelTest, ::testing::ValuesIn(kModelCases),
                         [](const ::testing::TestParamInfo<ModelCase>& info) { return info.param.name; });

// ------------------------------------------------------------- node faults

struct NodeFaultCase
{
    const char* name;
    const char* globals;
    QStringList arrayPaths;
    bool result;
    QList<ExpectedEntry> entries;
};

// A null facet makes the node undefined, a plain value under an element name is an unexpected
// value name, and unknown or badly typed facets are logged as unresolved tags yet leave the result
// true. An attribute flagged as node and array is logged twice and then as a duplicate.
// Restriction or choice objects without facets are refused by key. An array outside the register
// is a mismatch, and an attribute named both in a sequence and directly is a duplicate.
const NodeFaultCase kNodeFaultCases[] = {
    {"nullFacet", R"("A": {"@node": true, "@min": null})", {}, false, {error("A", "undefined node")}},
    {"plainValueUnderAName", R"("A": {"@node": true, "x": 5})", {}, false, {error("x", "unexpected value name")}},
    {"unknownFacetKey", R"("A": {"@node": true, "@type": "xs:string"})", {}, true, {error("A", "unresolved tag")}},
    {"facetOfWrongType",
     R"("A": {"@node": true, "@maxCount": "5"})",
     {},
     true,
     {{'E', 2, "DataKeeping/Access/XValueDescriptor", "@maxCount", "invalid assignment"},
      error("A", "unresolved tag")}},
    {"attributeThatIsArrayAndElement",
     R"("A": {"@node": true, "x": {"@attribute": true, "@node": true, "@array": true}})",
     {"A/x"},
     false,
     {error("A/x", "unexpected attribute"), error("A/x", "unexpected attribute"), error("A/x", "duplicate node key")}},
    {"restrictionWithoutFacets",
     R"("A": {"@node": true, "@restriction": {}})",
     {},
     false,
     {error("@restriction", "unexpected value name")}},
    {"choiceWithoutFacets",
     R"("A": {"@node": true, "@single": {"x": {"@node": true}}})",
     {},
     false,
     {error("@single", "unexpected value name")}},
    {"faultInsideRestriction",
     R"("A": {"@node": true, "@restriction": {"@max": 3, "y": 1}})",
     {},
     false,
     {error("y", "unexpected value name")}},
    {"arrayNotInRegister",
     R"("A": {"@node": true, "v": {"@node": true, "@array": true}})",
     {},
     false,
     {error("A/v", "mismatch - duplicate array key")}},
    {"attributeNumberedTwice",
     R"("A": {"@node": true, "@ordered": {"x": {"@attribute": true, "@max": 1}}, "x": {"@attribute": true}})",
     {},
     false,
     {error("A/x", "duplicate attribute key"), error("A/x", "x is a duplicate tree node key")}},
};

class NodeFaultTest : public GenericValidatorTest, public ::testing::WithParamInterface<NodeFaultCase>
{
};

TEST_P(NodeFaultTest, FaultIsReportedAndTheBuildGoesOn)
{
    const NodeFaultCase& c = GetParam();
    EXPECT_EQ(build(oneFile(c.globals), c.arrayPaths), c.result);
    EXPECT_TRUE(testsupport::entriesMatch(mLog, c.entries));
    // The root is complete whatever happened below it.
    EXPECT_EQ(mValidator.keyIndexByPath().value("A/@ContextFileRemoved", -1), mValidator.keyCount() - 1);
    EXPECT_TRUE(mValidator.rootAttributes().contains("A"));
    // The register must be empty afterwards, including the case that registered A/x, so a refused
    // attribute still takes its path out of the register.
    EXPECT_TRUE(mArrayPaths.isEmpty());
    EXPECT_TRUE(modelParentsRight(mValidator));
}

INSTANTIATE_TEST_SUITE_P(Cases, NodeFaultTest, ::testing::ValuesIn(kNodeFaultCases),
                         [](const ::testing::TestParamInfo<NodeFaultCase>& info) { return info.param.name; });

// Capture of Qt debug output; the leading spaces grow by one per level, so the A line and the A/b
// line differ in indent.
TEST_F(GenericValidatorTest, UnresolvedTagIsLoggedAndStillOfferedToTheHook)
{
    QtMessageCapture capture;
    EXPECT_TRUE(build(oneFile(R"("A": {"@node": true, "@type": "xs:string", "b": {"@maxCount": "5"}})")));
    EXPECT_TRUE(capture.has("  @ 'A/@type' missed (TODO)"));
    EXPECT_TRUE(capture.has("   @ 'A/b/@maxCount' missed (TODO)"));
    // The hook gets every facet key, the unresolved @type and the wrongly typed @maxCount too, in
    // walk order from A down to b.
    EXPECT_EQ(mValidator.assignedKeys(), (QStringList{"@node", "@type", "@maxCount"}));
    // The text value "5" is not taken, so the child keeps a maximum count of 1.
    EXPECT_EQ(node("A/b").mDescriptor.miMaxCount, 1);
}

// -------------------------------------------------------------- duplicates

TEST_F(GenericValidatorTest, SecondFileDeclaringARootKeepsTheFirstRootAndList)
{
    // Two files declare root A; the second adds an attribute x that the first lacks.
    const QJsonObject model = parse(R"({
        "XSD#000@": {"@ContextPath": "/x/a.xsd", "@schema": {"targetNamespace": "urn:a"},
                     "A": {"@node": true, "b": {"@node": true}}},
        "XSD#001@": {"@ContextPath": "/x/b.xsd", "@schema": {"targetNamespace": "urn:b"},
                     "A": {"@node": true, "b": {"@node": true},
                           "x": {"@attribute": true, "@storage": 0, "@dataType": 18}}}})");

    EXPECT_FALSE(build(model));

    // The second file's b and A are refused as duplicate nodes, A is logged as a duplicate key,
    // its three context attributes as duplicate attribute keys, and A as a duplicate key once
    // more.
    EXPECT_TRUE(testsupport::entriesMatch(
        mLog, {error("A/b", "duplicate node key"), error("A", "duplicate node key"), error("A", "duplicate key"),
               error("A/@ContextPath", "duplicate attribute key"), error("A/@ContextFile", "duplicate attribute key"),
               error("A/@ContextFileRemoved", "duplicate attribute key"), error("A", "duplicate key")}));
    // The first file's namespace list stays; the second file's urn:b list does not replace it.
    EXPECT_EQ(mValidator.rootAttributes().value("A").value(0), kNsA);
    // The refused root's new attribute x is not added to the stored A.
    EXPECT_EQ(childNames(node("A")), (QStringList{"@ContextFile", "@ContextFileRemoved", "@ContextPath", "b"}));
    // A is listed twice because the conversion hook is offered the root once per file, refused or
    // not.
    EXPECT_EQ(mValidator.convertedRoots(), (QStringList{"A", "A"}));
    // The new attribute's path is numbered though its root was refused.
    EXPECT_EQ(mValidator.keyIndexByPath().value("A/x", -1), 5);
    // The first file used indices 0 to 4 (b, A, three context attributes) and x took 5; the second
    // file's duplicates got no new indices.
    EXPECT_EQ(mValidator.keyCount(), 6);
    EXPECT_TRUE(modelParentsRight(mValidator));
}

TEST_F(GenericValidatorTest, DuplicateChildNameKeepsTheChildStoredFirst)
{
    // A sequence member and a direct child of the same name meet in one node.
    EXPECT_FALSE(build(oneFile(R"("A": {"@node": true, "@ordered": {"b": {"@node": true, "@max": 1}},
                                       "b": {"@node": true, "@max": 2}})")));
    EXPECT_TRUE(testsupport::entriesMatch(
        mLog, {error("A/b", "duplicate node key"), error("A/b", "b is a duplicate tree node key")}));
    // The sequence's b keeps its maximum of 1 because "@ordered" sorts before "b", so the sequence
    // member is stored first and the direct child is refused.
    EXPECT_EQ(node("A/b").mDescriptor.miMax, 1);
}

// ------------------------------------------------------------ array nodes

struct ArrayCase
{
    const char* name;
    const char* model;
    QStringList arrayPaths;
    bool result;
    QList<ExpectedEntry> entries;
    QStringList arrayDescriptors;
};

// An array in the register is filed and taken out. Missing from the register, it is logged but
// still filed. Declared in two files, it keeps the first file's descriptor with max count 4 and
// logs the duplicates. Register entries never met, A/w and B, end in a model mismatch.
const ArrayCase kArrayCases[] = {
    {"registeredArray",
     R"({"XSD#000@": {"@schema": {"targetNamespace": "u"},
                      "A": {"@node": true, "v": {"@node": true, "@array": true, "@maxCount": 4}}}})",
     {"A/v"},
     true,
     {},
     {"A/v"}},
    {"arrayMissingFromRegister",
     R"({"XSD#000@": {"@schema": {"targetNamespace": "u"},
                      "A": {"@node": true, "v": {"@node": true, "@array": true, "@maxCount": 4}}}})",
     {},
     false,
     {error("A/v", "mismatch - duplicate array key")},
     {"A/v"}},
    {"sameArrayInTwoFiles",
     R"({"XSD#000@": {"@schema": {"targetNamespace": "u"},
                      "A": {"@node": true, "v": {"@node": true, "@array": true, "@maxCount": 4}}},
         "XSD#001@": {"@schema": {"targetNamespace": "u"},
                      "A": {"@node": true, "v": {"@node": true, "@array": true, "@maxCount": 9}}}})",
     {"A/v"},
     false,
     {error("A/v", "duplicate node key"), error("A/v", "mismatch - duplicate array key"),
      error("A/v", "duplicate array key"), error("A", "duplicate node key"), error("A", "duplicate key"),
      error("A/@ContextPath", "duplicate attribute key"), error("A/@ContextFile", "duplicate attribute key"),
      error("A/@ContextFileRemoved", "duplicate attribute key"), error("A", "duplicate key")},
     {"A/v"}},
    {"registerEntryNeverMet",
     R"({"XSD#000@": {"@schema": {"targetNamespace": "u"},
                      "A": {"@node": true, "v": {"@node": true, "@array": true}}}})",
     {"A/v", "A/w", "B"},
     false,
     {error("GenericValidator::walkLevelZero()", "model mismatch")},
     {"A/v"}},
};

class ArrayTest : public GenericValidatorTest, public ::testing::WithParamInterface<ArrayCase>
{
};

// Array descriptors are filed by path next to the tree, so both copies must carry the same key
// index and max count.
TEST_P(ArrayTest, ArrayNodesAreTakenOutOfTheRegisterAndFiledByPath)
{
    const ArrayCase& c = GetParam();
    EXPECT_EQ(build(parse(c.model), c.arrayPaths), c.result);
    EXPECT_TRUE(testsupport::entriesMatch(mLog, c.entries));
    QStringList filed = mValidator.arrayDescriptors().keys();
    filed.sort();
    EXPECT_EQ(filed, c.arrayDescriptors);
    for (const QString& path : c.arrayDescriptors) {
        const XValueDescriptor& filedDescriptor = mValidator.arrayDescriptors().value(path);
        const XValueDescriptor& nodeDescriptor = node(path).mDescriptor;
        EXPECT_TRUE(filedDescriptor.mbArray);
        // The node and the table hold the same value (the first file's).
        EXPECT_EQ(filedDescriptor.miKeyIndex, nodeDescriptor.miKeyIndex);
        EXPECT_EQ(filedDescriptor.miMaxCount, nodeDescriptor.miMaxCount);
        EXPECT_NE(filedDescriptor.miKeyIndex, -1);
    }
    // Whether or not it was registered, A/v must not be left in the register after the walk.
    EXPECT_FALSE(mArrayPaths.contains("A/v"));
    EXPECT_TRUE(modelParentsRight(mValidator));
}

INSTANTIATE_TEST_SUITE_P(Cases, ArrayTest, ::testing::ValuesIn(kArrayCases),
                         [](const ::testing::TestParamInfo<ArrayCase>& info) { return info.param.name; });

struct SimpleArrayCase
{
    const char* name;
    const char* node;
    QStringList arrayPaths;
    bool simple;
    int capacity;
    int dataType;
};

// A node element with storage, data type and declared type repeated without bound, or with a max
// count of 0, gets capacity 2000; a max count of 5 gives 5. An attribute, a type known only
// through a restriction, missing storage, missing data type or no max count at all leave it a
// plain value with capacity 1.
const SimpleArrayCase kSimpleArrayCases[] = {
    {"unbounded",
     R"({"@node": true, "@maxCount": -1, "@dataType": 11, "@storage": 2, "@origType": "xs:int"})",
     {},
     true,
     2000,
     11},
    {"fiveAtMost",
     R"({"@node": true, "@maxCount": 5, "@dataType": 11, "@storage": 2, "@origType": "xs:int"})",
     {},
     true,
     5,
     11},
    {"zeroAtMost",
     R"({"@node": true, "@maxCount": 0, "@dataType": 11, "@storage": 2, "@origType": "xs:int"})",
     {},
     true,
     2000,
     11},
    {"arrayFlag",
     R"({"@node": true, "@array": true, "@maxCount": 3, "@dataType": 11, "@storage": 2, "@origType": "xs:int"})",
     {"A/v"},
     true,
     3,
     11},
    {"attribute",
     R"({"@attribute": true, "@maxCount": -1, "@dataType": 11, "@storage": 2, "@origType": "xs:int"})",
     {},
     false,
     1,
     11},
    {"typeOnlyByRestriction",
     R"({"@node": true, "@maxCount": -1, "@origType": "T", "@restriction": {"@dataType": 11, "@storage": 2}})",
     {},
     false,
     1,
     11},
    {"noStorage", R"({"@node": true, "@maxCount": -1, "@dataType": 11, "@origType": "xs:int"})", {}, false, 1, 11},
    {"noDataType", R"({"@node": true, "@maxCount": -1, "@storage": 2, "@origType": "xs:int"})", {}, false, 1, 0},
    {"once", R"({"@node": true, "@dataType": 11, "@storage": 2, "@origType": "xs:int"})", {}, false, 1, 11},
};

class SimpleArrayTest : public GenericValidatorTest, public ::testing::WithParamInterface<SimpleArrayCase>
{
};

TEST_P(SimpleArrayTest, RepeatedTypedElementHoldsAListOfValues)
{
    const SimpleArrayCase& c = GetParam();
    QtMessageCapture capture;
    // The QByteArray built here lives until the end of the full expression, so its constData()
    // stays valid while oneFile reads it.
    EXPECT_TRUE(build(oneFile((QByteArray(R"("A": {"@node": true, "v": )") + c.node + "}").constData()), c.arrayPaths));
    EXPECT_TRUE(testsupport::entriesMatch(mLog, {}));
    const XValueDescriptor& d = node("A/v").mDescriptor;
    EXPECT_EQ(d.mbSimpleArray, c.simple);
    EXPECT_EQ(d.miArrayCapacity, c.capacity);
    EXPECT_EQ(d.miDataType, c.dataType);
    // The debug line naming the declared type and element must appear exactly once for a simple
    // array and never otherwise.
    EXPECT_EQ(capture.has("SIMPLE ARRAY: 'xs:int' 'v'"), c.simple);
    EXPECT_EQ(capture.count("SIMPLE ARRAY"), c.simple ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, SimpleArrayTest, ::testing::ValuesIn(kSimpleArrayCases),
                         [](const ::testing::TestParamInfo<SimpleArrayCase>& info) { return info.param.name; });

// -------------------------------------------------------- type correction

struct TypeCorrectionCase
{
    const char* name;
    const char* node;
    int dataType;
    int storage;
    const char* origType;
    const char* hint; // null: no warning
};

// A value with no declared type, storage or data type gets one from its preset, or from its fixed
// value when there is no preset. JSON numbers and booleans give the same pair as whole numbers.
// Text is read as a whole number, a fraction or plain text. The declared type becomes "-unknown-"
// and a warning is logged. A preset inside a restriction counts too. If any of the three is known,
// nothing changes and nothing is logged.
const TypeCorrectionCase kTypeCorrectionCases[] = {
    {"presetWholeNumber", R"({"@node": true, "@preset": 5})", 2, 2, "-unknown-",
     "correcting an unknown data type to int"},
    {"presetFraction", R"({"@node": true, "@preset": 2.5})", 2, 2, "-unknown-",
     "correcting an unknown data type to int"},
    {"presetBoolean", R"({"@node": true, "@preset": true})", 2, 2, "-unknown-",
     "correcting an unknown data type to int"},
    {"presetWholeNumberText", R"({"@node": true, "@preset": "42"})", 2, 2, "-unknown-",
     "correcting an unknown data type to int"},
    {"presetFractionText", R"({"@node": true, "@preset": "1.5"})", 15, 3, "-unknown-",
     "correcting an unknown data type to double"},
    {"presetText", R"({"@node": true, "@preset": "abc"})", 18, 0, "-unknown-",
     "correcting an unknown data type to string"},
    {"fixedWhenNoPreset", R"({"@node": true, "@fixed": "abc"})", 18, 0, "-unknown-",
     "correcting an unknown data type to string"},
    {"presetBeforeFixed", R"({"@node": true, "@fixed": "abc", "@preset": 1})", 2, 2, "-unknown-",
     "correcting an unknown data type to int"},
    {"presetFromRestriction", R"({"@node": true, "@restriction": {"@preset": "1.5"}})", 15, 3, "-unknown-",
     "correcting an unknown data type to double"},
    {"attributeToo", R"({"@attribute": true, "@preset": "abc"})", 18, 0, "-unknown-",
     "correcting an unknown data type to string"},
    {"noValue", R"({"@node": true})", 0, -1, "", nullptr},
    {"declaredType", R"({"@node": true, "@origType": "T", "@preset": 5})", 0, -1, "T", nullptr},
    {"storageKnown", R"({"@node": true, "@storage": 0, "@preset": 5})", 0, 0, "", nullptr},
    {"dataTypeKnown", R"({"@node": true, "@dataType": 18, "@preset": 5})", 18, -1, "", nullptr},
};

class TypeCorrectionTest : public GenericValidatorTest, public ::testing::WithParamInterface<TypeCorrectionCase>
{
};

TEST_P(TypeCorrectionTest, UntypedNodeTakesItsTypeFromItsValue)
{
    const TypeCorrectionCase& c = GetParam();
    EXPECT_TRUE(build(oneFile((QByteArray(R"("A": {"@node": true, "v": )") + c.node + "}").constData())));
    QList<ExpectedEntry> expected;
    // A null hint means the case expects an empty log.
    if (c.hint)
        expected << warning("A/v", c.hint);
    EXPECT_TRUE(testsupport::entriesMatch(mLog, expected));
    const XValueDescriptor& d = node("A/v").mDescriptor;
    EXPECT_EQ(d.miDataType, c.dataType);
    EXPECT_EQ(d.miStorage, c.storage);
    EXPECT_EQ(d.mqsOrigType, c.origType);
}

INSTANTIATE_TEST_SUITE_P(Cases, TypeCorrectionTest, ::testing::ValuesIn(kTypeCorrectionCases),
                         [](const ::testing::TestParamInfo<TypeCorrectionCase>& info) { return info.param.name; });

// ----------------------------------------------------------------- groups

struct GroupCase
{
    const char* name;
    const char* node;
    bool result;
    bool single;
    QStringList members;
    QStringList children;
    QList<ExpectedEntry> entries;
};

// A choice or sequence with one member lists no group members, though the member still becomes a
// child. Members are listed in key order. A member with an '@' name is listed but logged and not
// made a child. After a sequence, a restriction leaves the members listed but no children. When
// both groups are present, the choice's members replace the sequence's because "@ordered" sorts
// first.
const GroupCase kGroupCases[] = {
    {"choiceOfOne", R"({"@node": true, "@single": {"@minCount": 0, "x": {"@node": true}}})", true, true, {}, {"x"}, {}},
    {"choiceOfThree",
     R"({"@node": true, "@single": {"@minCount": 0, "z": {"@node": true}, "x": {"@node": true},
                                     "y": {"@node": true}}})",
     true,
     true,
     {"x", "y", "z"},
     {"x", "y", "z"},
     {}},
    {"choiceMemberWithContextKey",
     R"({"@node": true, "@single": {"@minCount": 0, "@odd": {"@node": true}, "x": {"@node": true}}})",
     true,
     true,
     {"@odd", "x"},
     {"x"},
     {error("@odd", "undefined node")}},
    {"sequenceOfTwo",
     R"({"@node": true, "@ordered": {"x": {"@node": true}, "y": {"@node": true}}})",
     true,
     false,
     {"x", "y"},
     {"x", "y"},
     {}},
    {"sequenceOfOne", R"({"@node": true, "@ordered": {"x": {"@node": true}}})", true, false, {}, {"x"}, {}},
    {"sequenceThenRestriction",
     R"({"@node": true, "@ordered": {"x": {"@node": true}, "y": {"@node": true}},
         "@restriction": {"@dataType": 18, "@storage": 0}})",
     true,
     false,
     {"x", "y"},
     {},
     {}},
    {"choiceThenSequence",
     R"({"@node": true, "@ordered": {"p": {"@node": true}, "q": {"@node": true}},
         "@single": {"@minCount": 0, "x": {"@node": true}, "y": {"@node": true}, "z": {"@node": true}}})",
     true,
     true,
     {"x", "y", "z"},
     {"x", "y", "z"},
     {}},
};

class GroupTest : public GenericValidatorTest, public ::testing::WithParamInterface<GroupCase>
{
};

TEST_P(GroupTest, GroupMembersBecomeChildrenWithoutALevelOfTheirOwn)
{
    const GroupCase& c = GetParam();
    EXPECT_EQ(build(oneFile((QByteArray(R"("A": {"@node": true, "v": )") + c.node + "}").constData())), c.result);
    EXPECT_TRUE(testsupport::entriesMatch(mLog, c.entries));
    // The group adds no level of its own: members sit directly under v and their paths have no
    // group segment.
    const ValidatorNode& v = node("A/v");
    EXPECT_EQ(v.mqsPath, "A/v");
    EXPECT_EQ(v.mqsName, "v");
    EXPECT_EQ(v.mDescriptor.mbSingle, c.single);
    EXPECT_EQ(v.mDescriptor.mqslGroupMembers, c.members);
    EXPECT_EQ(childNames(v), c.children);
    for (const QString& child : c.children) {
        const ValidatorNode& member = node("A/v/" + child);
        EXPECT_EQ(member.mqsPath, "A/v/" + child);
        // Each member's descriptor index must match the path table, so members are numbered like
        // any child.
        EXPECT_EQ(mValidator.keyIndexByPath().value("A/v/" + child, -1), member.mDescriptor.miKeyIndex);
    }
    // The holder of a group is itself numbered.
    EXPECT_NE(v.mDescriptor.miKeyIndex, -1);
    EXPECT_TRUE(modelParentsRight(mValidator));
}

INSTANTIATE_TEST_SUITE_P(Cases, GroupTest, ::testing::ValuesIn(kGroupCases),
                         [](const ::testing::TestParamInfo<GroupCase>& info) { return info.param.name; });

TEST_F(GenericValidatorTest, RestrictionFacetsAreMergedButNotClampedByTheNode)
{
    EXPECT_TRUE(build(oneFile(R"("A": {"@node": true, "@dataType": 7, "@storage": 2, "@max": 1000,
                                       "@restriction": {"@min": -1000, "@max": 500}})")));
    const XValueDescriptor& d = node("A").mDescriptor;
    // The node's own maximum was clamped to byte; the merged bounds are not.
    EXPECT_EQ(d.miMin, -1000);
    EXPECT_EQ(d.miMax, 500);
    EXPECT_EQ(d.miDataType, 7);
}

// ------------------------------------------------------------- debug mode

struct DebugModeCase
{
    const char* name;
    bool atConstruction;
    bool afterwards;
};

const DebugModeCase kDebugModeCases[] = {
    {"on", true, true},
    {"off", false, false},
    {"switchedOnLater", false, true},
    {"switchedOffLater", true, false},
};

// The debug flag lives in a shared singleton, so it is switched off after each case to keep other
// tests from seeing it.
class DebugModeTest : public ::testing::TestWithParam<DebugModeCase>
{
protected:
    void TearDown() override { DebugHelper::instance()->setDebuggingActivated(false); }
};

TEST_P(DebugModeTest, FlagReadAtConstructionDecidesTheDebugOnlyLines)
{
    const DebugModeCase& c = GetParam();
    // The validator is built between the two flag changes, so only the value it reads on
    // construction can decide its output.
    DebugHelper::instance()->setDebuggingActivated(c.atConstruction);
    EventLog log(false);
    TestValidator validator(&log);
    DebugHelper::instance()->setDebuggingActivated(c.afterwards);
    QHash<QString, QString> arrayPaths;
    QtMessageCapture capture;

    // The "@group" facet and the "@m" member are two keys that have debug-only output.
    EXPECT_TRUE(validator.walkLevelZero(oneFile(R"("A": {"@node": true, "@group": {"@node": true}, "b": {"@node": true,
                         "@ordered": {"@m": {"@node": true}, "x": {"@node": true}}}})"),
                                        arrayPaths));

    // Both debug lines follow the flag at construction, not its value when walkLevelZero runs.
    EXPECT_EQ(capture.has("  Fault @ node 'A/TODO::@group'"), c.atConstruction);
    EXPECT_EQ(capture.has("   TODO '@m'"), c.atConstruction);
    // Always logged, whatever the flag.
    EXPECT_EQ(capture.count("missed (TODO)"), 0);
    // The '@' member of the sequence is logged as an undefined node whatever the flag.
    EXPECT_TRUE(testsupport::entriesMatch(log, {error("@m", "undefined node")}));
    EXPECT_EQ(validator.keyIndexByPath().value("A/TODO::@group", -1), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, DebugModeTest, ::testing::ValuesIn(kDebugModeCases),
                         [](const ::testing::TestParamInfo<DebugModeCase>& info) { return info.param.name; });

// Holder v has a sequence but no "@node" facet: the test expects a fault line with an empty name,
// the members still made children, and v left unassigned.
TEST_F(GenericValidatorTest, UnassignedSequenceHolderIsLogged)
{
    QtMessageCapture capture;
    EXPECT_TRUE(build(oneFile(R"("A": {"@node": true, "v": {"@ordered": {"x": {"@node": true},
                                                                      "y": {"@node": true}}}})")));
    EXPECT_TRUE(capture.has("   Fault @ ordered node ''"));
    EXPECT_EQ(childNames(node("A/v")), (QStringList{"x", "y"}));
    EXPECT_FALSE(node("A/v").mDescriptor.mbAssigned);
}

// ------------------------------------------------------- parent pointers

const char* const kRichModel = R"({
    "XSD#000@": {"@ContextPath": "/x/a.xsd", "@schema": {"targetNamespace": "urn:a"},
                 "Material": {"@node": true, "Name": {"@node": true, "@dataType": 18, "@storage": 0},
                              "Layer": {"@node": true, "@array": true, "@maxCount": -1,
                                        "@single": {"@minCount": 0, "p": {"@node": true}, "q": {"@node": true}}}},
                 "User": {"@node": true, "id": {"@attribute": true, "@dataType": 11, "@storage": 2},
                          "@ordered": {"Group": {"@node": true, "Deep": {"@node": true, "Leaf": {"@node": true}}},
                                       "Other": {"@node": true}}}}})";

TEST_F(GenericValidatorTest, ParentsAreRightAfterAFailedBuild)
{
    // Every kind of refusal at once: a duplicate root, its collection, an
    // unclaimed and a missing array path, a duplicate child.
    QJsonObject model = parse(kRichModel);
    // The second file repeats Material with an unregistered array Extra, and adds Z, whose direct
    // child a repeats its sequence member a.
    model.insert("XSD#001@", parse(R"({"@schema": {"targetNamespace": "urn:b"},
        "Material": {"@node": true, "Extra": {"@node": true, "@array": true}},
        "Z": {"@node": true, "@ordered": {"a": {"@node": true}}, "a": {"@node": true}}})"));

    // "Never/Met" is registered but never declared, so the build must end in a model mismatch.
    EXPECT_FALSE(build(model, {"Material/Layer", "Never/Met"}));

    // The mismatch is the last entry, so the register is checked only after every file has been
    // walked.
    EXPECT_TRUE(testsupport::entryMatches(*mLog.entries().last(),
                                          error("GenericValidator::walkLevelZero()", "model mismatch")));
    // _MaterialCollection is a root child because a Material root is also stored as a numbered
    // collection.
    EXPECT_EQ(childNames(mValidator.root()), (QStringList{"Material", "User", "Z", "_MaterialCollection"}));
    EXPECT_TRUE(modelParentsRight(mValidator));
    EXPECT_EQ(node("Material").mpParent, &mValidator.root());
    EXPECT_EQ(node("User/Group/Deep/Leaf").mpParent, &node("User/Group/Deep"));
}

TEST_F(GenericValidatorTest, ParentsStayRightWhileTheModelIsReadAndCopied)
{
    static_assert(!std::is_copy_constructible<TestValidator>::value, "the model points into its validator");
    static_assert(!std::is_copy_assignable<TestValidator>::value, "the model points into its validator");
    // Material/Layer is registered so the rich model builds with no fault.
    ASSERT_TRUE(build(parse(kRichModel), {"Material/Layer"}));
    const ValidatorNode* const deep = &node("User/Group/Deep");
    {
        // ValidatorNode itself may be copied; only the validator that owns the tree may not.
        const ValidatorNode rootCopy = mValidator.root();
        ValidatorNode groupCopy = node("User/Group");
        const QHash<QString, ValidatorNode> tableCopy = node("User").mqhashChildren;
        // A copy is a snapshot: its children still name the original's nodes.
        EXPECT_EQ(groupCopy.mqhashChildren.constFind("Deep")->mpParent, &node("User/Group"));
        // Writing a copy moves the copy's nodes, never the original's.
        groupCopy.mqhashChildren["Deep"].mqsPath = QStringLiteral("changed");
        groupCopy.mqhashChildren.insert("New", ValidatorNode());
        // Inserting into the group copy added nothing to the real tree, so the sizes from the
        // untouched copies still match the originals.
        EXPECT_EQ(rootCopy.mqhashChildren.size(), mValidator.root().mqhashChildren.size());
        EXPECT_EQ(tableCopy.size(), node("User").mqhashChildren.size());
        EXPECT_TRUE(modelParentsRight(mValidator));
    }
    // The original node keeps its address after the copies are destroyed, so pointers into the
    // tree stay valid.
    EXPECT_EQ(&node("User/Group/Deep"), deep);
    EXPECT_EQ(node("User/Group/Deep").mqsPath, "User/Group/Deep");
    EXPECT_EQ(node("User/Group/Deep/Leaf").mpParent, deep);
    EXPECT_TRUE(modelParentsRight(mValidator));
    // The document roots' parent is the validation root, which has none.
    for (const ValidatorNode& rootNode : mValidator.root().mqhashChildren)
        EXPECT_EQ(rootNode.mpParent, &mValidator.root());
}

// ------------------------------------------------------------------ reset

TEST_F(GenericValidatorTest, ResetEmptiesTheModelAndTheNextBuildNumbersFromZero)
{
    ASSERT_TRUE(build(parse(kRichModel), {"Material/Layer"}));
    ASSERT_GT(mValidator.keyCount(), 0);

    // Resets the tree, the key tables, the root attributes and the filed arrays together; the log
    // is kept.
    mValidator.resetModel();

    EXPECT_EQ(mValidator.keyCount(), 0);
    EXPECT_TRUE(mValidator.root().mqhashChildren.isEmpty());
    EXPECT_TRUE(mValidator.rootAttributes().isEmpty());
    EXPECT_TRUE(mValidator.arrayDescriptors().isEmpty());
    EXPECT_TRUE(mValidator.keyIndexByPath().isEmpty());
    EXPECT_TRUE(mValidator.keyPathByIndex().isEmpty());
    EXPECT_TRUE(mValidator.root().mqsName.isEmpty());
    EXPECT_TRUE(mValidator.root().mqsPath.isEmpty());
    EXPECT_EQ(mValidator.root().mpParent, nullptr);
    // The root is back to a fresh node: no name, path, parent or assigned descriptor.
    EXPECT_FALSE(mValidator.root().mDescriptor.mbAssigned);

    // Numbering starts again at 0: B takes 0 and its three context attributes bring the count to
    // 4.
    EXPECT_TRUE(build(oneFile(R"("B": {"@node": true})")));
    EXPECT_EQ(childNames(mValidator.root()), QStringList{"B"});
    EXPECT_EQ(mValidator.keyIndexByPath().value("B", -1), 0);
    EXPECT_EQ(mValidator.keyCount(), 4);
    // The log was never cleared, so an empty log also shows that the first build logged nothing.
    EXPECT_TRUE(testsupport::entriesMatch(mLog, {}));
}

// ---------------------------------------------------------- internal values

TEST_F(GenericValidatorTest, FreshDescriptorIsNotInternal)
{
    XValueDescriptor descriptor;
    // isInternal follows the descriptor's mbInternal flag, as turning the flag on shows.
    EXPECT_FALSE(mValidator.isInternal(descriptor));
    descriptor.mbInternal = true;
    EXPECT_TRUE(mValidator.isInternal(descriptor));
}

struct InternalCase
{
    const char* name;
    const char* facets;
    bool internal;
};

// A base type is internal when the part after its last colon is exactly the gradient type name,
// with any number of prefixes. A longer name does not count, nor does that name as a declared
// type. The phase duration and boolean names count only as declared types. An empty prefix before
// the colon does not count.
const InternalCase kInternalCases[] = {
    {"gradientBase", R"("@baseType": "xs:InternalGradientType")", true},
    {"gradientBaseWithoutPrefix", R"("@baseType": "InternalGradientType")", true},
    {"gradientBaseTwoPrefixes", R"("@baseType": "a:b:InternalGradientType")", true},
    {"gradientBaseLonger", R"("@baseType": "xs:InternalGradientTypes")", false},
    {"gradientAsDeclaredType", R"("@origType": "InternalGradientType")", false},
    {"phaseDuration", R"("@origType": "ns:InternalPhaseDurationType")", true},
    {"internalBoolean", R"("@origType": "InternalBooleanType")", true},
    {"booleanAsBaseType", R"("@baseType": "InternalBooleanType")", false},
    {"emptyPrefix", R"("@origType": ":InternalBooleanType")", false},
    {"otherType", R"("@origType": "xs:string")", false},
};

class InternalTest : public GenericValidatorTest, public ::testing::WithParamInterface<InternalCase>
{
};

TEST_P(InternalTest, HookMarksTheInternalTypes)
{
    const InternalCase& c = GetParam();
    // The attribute gets a storage facet, so only the case's type facet decides the flag.
    EXPECT_TRUE(build(
        oneFile((QByteArray(R"("A": {"@node": true, "x": {"@attribute": true, "@storage": 0, )") + c.facets + "}}")
                    .constData())));
    const XValueDescriptor& d = node("A/x").mDescriptor;
    EXPECT_EQ(d.mbInternal, c.internal);
    EXPECT_EQ(mValidator.isInternal(d), c.internal);
    // The root A has no type facets and must never be marked internal.
    EXPECT_FALSE(mValidator.isInternal(node("A").mDescriptor));
}

INSTANTIATE_TEST_SUITE_P(Cases, InternalTest, ::testing::ValuesIn(kInternalCases),
                         [](const ::testing::TestParamInfo<InternalCase>& info) { return info.param.name; });

// ------------------------------------------------------------------ hooks

TEST_F(GenericValidatorTest, HooksAreCalledPerRootAndPerFacetKey)
{
    // Two files with roots in non-sorted order; A has a known facet, an unknown one, an attribute
    // and a restriction, and C has only @optional.
    const QJsonObject model = parse(R"({
        "XSD#000@": {"@schema": {"targetNamespace": "u"},
                     "B": {"@node": true},
                     "A": {"@node": true, "@doc": "d", "@zz": 1, "x": {"@attribute": true},
                           "@restriction": {"@max": 4}}},
        "XSD#001@": {"@schema": {"targetNamespace": "u"}, "C": {"@optional": true}}})");
    EXPECT_TRUE(build(model));
    // Roots are offered in walk order: file 000 sorted (A, B), then file 001's C.
    EXPECT_EQ(mValidator.convertedRoots(), (QStringList{"A", "B", "C"}));
    // For A the hook sees its own facets in key order, then the restriction's facet, then its
    // child x; then B and C follow.
    EXPECT_EQ(mValidator.assignedKeys(),
              (QStringList{"@doc", "@node", "@zz", "@max", "@attribute", "@node", "@optional"}));
    // Only the unknown "@zz" facet is logged.
    EXPECT_TRUE(testsupport::entriesMatch(mLog, {error("A", "unresolved tag")}));
    // A build never asks skipNode anything.
    EXPECT_TRUE(mValidator.skipQueries().isEmpty());
}

struct CollectionCase
{
    const char* name;
    const char* root;
    const char* collection;
};

const CollectionCase kCollectionCases[] = {
    {"material", "Material", "_MaterialCollection"},
    {"template", "MaterialTemplate", "_TemplateCollection"},
};

class CollectionTest : public GenericValidatorTest, public ::testing::WithParamInterface<CollectionCase>
{
};

// A root named Material or MaterialTemplate is expected to be stored a second time under its
// collection name with the same children, and only that copy is marked as a collection.
TEST_P(CollectionTest, RootIsAlsoStoredAsANumberedCollection)
{
    const CollectionCase& c = GetParam();
    const QString root = c.root;
    const QString collection = c.collection;
    EXPECT_TRUE(
        build(oneFile((QByteArray("\"") + c.root + R"(": {"@node": true, "Name": {"@node": true}})").constData())));
    EXPECT_TRUE(testsupport::entriesMatch(mLog, {}));

    const ValidatorNode& stored = node(collection);
    EXPECT_TRUE(stored.mDescriptor.mbCollection);
    EXPECT_FALSE(node(root).mDescriptor.mbCollection);
    EXPECT_EQ(stored.mqsName, collection);
    EXPECT_EQ(childNames(stored), childNames(node(root)));
    // Root keys take 0 to 4 (Name, the root, its three context attributes). The collection's
    // children follow in sorted name order from 5, and the collection itself takes 9, so the total
    // is 10.
    const QStringList order = {"/@ContextFile", "/@ContextFileRemoved", "/@ContextPath", "/Name", ""};
    for (int i = 0; i < order.size(); ++i) {
        const QString path = collection + order[i];
        SCOPED_TRACE(path.toStdString());
        EXPECT_EQ(node(path).mqsPath, path);
        EXPECT_EQ(node(path).mDescriptor.miKeyIndex, 5 + i);
        EXPECT_EQ(mValidator.keyIndexByPath().value(path, -1), 5 + i);
        EXPECT_EQ(mValidator.keyPathByIndex().value(5 + i), path);
    }
    EXPECT_EQ(node(root + "/Name").mqsPath, root + "/Name");
    EXPECT_EQ(mValidator.keyCount(), 10);
    EXPECT_TRUE(modelParentsRight(mValidator));

    // A second file with the same root: the collection stays as it is.
    mValidator.resetModel();
    mLog.clear();
    // The same file tree is inserted under a second file key, so the root and its collection both
    // come twice.
    QJsonObject model = oneFile((QByteArray("\"") + c.root + R"(": {"@node": true})").constData());
    model.insert("XSD#001@", model.value("XSD#000@"));
    EXPECT_FALSE(build(model));
    const QList<EventLogEntry*>& entries = mLog.entries();
    ASSERT_GE(entries.size(), 2);
    // The store's duplicate-key entry for the collection carries its own source and code 32 and
    // comes just before the conversion failure logged for the root.
    EXPECT_TRUE(
        testsupport::entryMatches(*entries[entries.size() - 2], {'E', 32, kStoreSource, collection, "duplicate key"}));
    EXPECT_TRUE(testsupport::entryMatches(*entries.last(), error(root, "conversion failed")));
    // The test expects the root name three times in the hook's list after two files.
    EXPECT_EQ(mValidator.convertedRoots().count(root), 3);
    EXPECT_TRUE(modelParentsRight(mValidator));
}

INSTANTIATE_TEST_SUITE_P(Cases, CollectionTest, ::testing::ValuesIn(kCollectionCases),
                         [](const ::testing::TestParamInfo<CollectionCase>& info) { return info.param.name; });

struct SkipCase
{
    const char* name;
    bool array;
    QStringList children;
    const char* element;
    const char* elementName;
    bool skip;
};

// Only array nodes can be skipped. For Program or ProgramChoice, the element is checked through
// the model node's children: the first child found in the element whose ArrayEntryRemoved is a
// boolean decides, so A1's text is passed over and B1 decides. A Link reads its own
// ArrayEntryRemoved, which must be a boolean. Any other element name is never skipped.
const SkipCase kSkipCases[] = {
    {"notAnArray",
     false,
     {"Phase"},
     R"({"Phase": {"ArrayEntryRemoved": true}, "ArrayEntryRemoved": true})",
     "Program",
     false},
    {"programRemoved", true, {"Phase"}, R"({"Phase": {"ArrayEntryRemoved": true}})", "Program", true},
    {"programKept", true, {"Phase"}, R"({"Phase": {"ArrayEntryRemoved": false}})", "Program", false},
    {"programFirstBooleanCounts",
     true,
     {"A1", "B1", "C1"},
     R"({"A1": {"ArrayEntryRemoved": "yes"}, "B1": {"ArrayEntryRemoved": true}, "C1": {"ArrayEntryRemoved": false}})",
     "Program",
     true},
    {"programOwnFlagIgnored", true, {"Phase"}, R"({"ArrayEntryRemoved": true})", "Program", false},
    {"programDataNotAChild", true, {"Phase"}, R"({"Other": {"ArrayEntryRemoved": true}})", "Program", false},
    {"choiceRemoved", true, {"Single"}, R"({"Single": {"ArrayEntryRemoved": true}})", "ProgramChoice", true},
    {"linkRemoved", true, {}, R"({"ArrayEntryRemoved": true})", "Link", true},
    {"linkFlagNotBoolean", true, {}, R"({"ArrayEntryRemoved": 1})", "Link", false},
    {"linkWithoutFlag", true, {}, R"({})", "Link", false},
    {"otherName",
     true,
     {"Phase"},
     R"({"Phase": {"ArrayEntryRemoved": true}, "ArrayEntryRemoved": true})",
     "Entry",
     false},
};

class SkipTest : public GenericValidatorTest, public ::testing::WithParamInterface<SkipCase>
{
};

TEST_P(SkipTest, RemovedArrayEntriesAreSkipped)
{
    const SkipCase& c = GetParam();
    // The model node is built by hand, not by a walk, so skipNode sees only the array flag and the
    // child names given by the case.
    ValidatorNode modelNode;
    modelNode.mDescriptor.mbArray = c.array;
    for (const QString& child : c.children) {
        ValidatorNode member;
        modelNode.addChild(child, child, member);
    }
    EXPECT_EQ(mValidator.skipNode(parse(c.element), modelNode, c.elementName), c.skip);
    // Each call records the element name it was asked about.
    EXPECT_EQ(mValidator.skipQueries(), QStringList{c.elementName});
    EXPECT_TRUE(testsupport::entriesMatch(mLog, {}));
}

INSTANTIATE_TEST_SUITE_P(Cases, SkipTest, ::testing::ValuesIn(kSkipCases),
                         [](const ::testing::TestParamInfo<SkipCase>& info) { return info.param.name; });

// The walks take the members of a schema node in key order, facets ("@"
// keys) before element names and the schema keys in import order; this
// rests on QJsonObject keeping its keys sorted, whatever the insertion order.
TEST(SchemaModelKeyOrder, JsonObjectKeepsItsKeysSorted)
{
    QJsonObject node;
    for (const char* key : {"b", "XSD#010@", "@single", "A", "@", "XSD#002@", "@array", "_Collection"})
        node.insert(QString::fromLatin1(key), true);
    // Sorting is by code point: '@' comes before upper case letters, which come before '_', which
    // comes before lower case letters.
    EXPECT_EQ(node.keys(), QStringList({"@", "@array", "@single", "A", "XSD#002@", "XSD#010@", "_Collection", "b"}));
}

} // namespace
