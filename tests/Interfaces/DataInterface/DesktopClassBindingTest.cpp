// The desktop and link objects bound to their data: inside a desktops tree
// (key prefix on, one skipped level) and over one document (prefix off), the
// reference checks, the link index on every key, elements appended and
// marked removed; then the collection's two bindings, and the order in which
// every data operation handles the keys. Every case runs on a fresh engine
// with the generated schema set.
#include "DataKeeping/Access/EventLogEntry.h"
#include "Interfaces/DataInterface/Generated/AutoGenIf_Desktop.h"
#include "Interfaces/DataInterface/Generated/AutoGenIf_DesktopCollection.h"
#include "Interfaces/DataInterface/Generated/AutoGenIf_Link.h"
#include "Interfaces/DataInterface/Generated/AutoGenKeyTable.h"
#include "tests/Interfaces/DataInterface/ClassTestEngine.h"
#include "tests/Interfaces/DataInterface/ClassTreeAccess.h"
#include "tests/Interfaces/DataInterface/DesktopClassObject.h"
#include "tests/Interfaces/DataInterface/ProgramKindObject.h"
#include "tests/support/EventLogMatch.h"
#include "tests/support/QtMessageCapture.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

using dataclasstest::ClassTestEngine;
using dataclasstest::DesktopClass;
using dataclasstest::valueAt;
using testsupport::entriesMatch;

// Binds the generated desktop, link and collection objects to JSON data and checks what their data
// operations read, write and report. Binding gives each case a fresh engine, a desktops tree under
// node N, a single document and live references, and make() picks the tree when the key prefix is
// on and the document when it is off. The kCases table pairs a name and body with the classes it
// runs for, and bindingCases() expands it into one parameterised test per pair. The order test
// captures the engine's messages during a refused reset, turns each reported path back into a key
// number and compares the sequence with the member table.
const QString kNode = QStringLiteral("N");

// Only Description/Identification/Code is set, so an array element that no operation touched still
// equals this object exactly, which is how the cases show a write stayed in its own element.
QJsonObject linkElement(const QString& code)
{
    return QJsonObject{
        {QStringLiteral("Description"),
         QJsonObject{{QStringLiteral("Identification"), QJsonObject{{QStringLiteral("Code"), code}}}}}};
}

// A desktop document: its code and links with the codes L0, L1, ...
QJsonObject desktopDocument(const QString& code, int links)
{
    QJsonArray elements;
    // Codes follow the array index, so with three links element i holds "L<i>" and index 3 is the
    // array size.
    for (int i = 0; i < links; ++i)
        elements.append(linkElement(QStringLiteral("L%1").arg(i)));
    return QJsonObject{
        {QStringLiteral("Desktop"),
         QJsonObject{{QStringLiteral("Description"),
                      QJsonObject{{QStringLiteral("Identification"), QJsonObject{{QStringLiteral("Code"), code}}}}},
                     {QStringLiteral("List"), QJsonObject{{QStringLiteral("Link"), elements}}}}}};
}

// The Desktop object reads its document's own code, the Link object the code of the element at its
// index, so one property name per class lets the cases compare codes without caring which class
// runs.
QString codeProperty(DesktopClass cls)
{
    return QLatin1String(cls == DesktopClass::Desktop ? "desktopDescriptionIdentificationCode"
                                                      : "desktopListLinkDescriptionIdentificationCode");
}

// Per-case fixture whose objects reach node and index through references, so a case may change
// references after make() and the next operation on the same object uses the new values.
struct Binding
{
    // Fresh for every case, so log entries, parser calls and notifications start empty.
    ClassTestEngine engine;
    // A desktops tree holding the node N (a desktop of three links) and D2.
    QJsonObject tree{{kNode, desktopDocument(QStringLiteral("Desk-N"), 3)},
                     {QStringLiteral("D2"), desktopDocument(QStringLiteral("Desk-2"), 1)}};
    // One document of the same desktop.
    QJsonObject document = desktopDocument(QStringLiteral("Desk-N"), 3);
    // Node N with index 1, so by default a Link addresses the element coded L1.
    dataclasstest::DesktopReferences references{kNode, 1};

    // With the prefix on, keys resolve under node N of the tree; off, the same object is bound to
    // the bare document and the node takes no part in the paths.
    std::unique_ptr<QObject> make(DesktopClass cls, bool keyPrefix)
    {
        return dataclasstest::makeDesktopObject(cls, keyPrefix ? &tree : &document, &engine.parser, &engine.log,
                                                references, keyPrefix);
    }
    // The data operations and reference getters are reached through the shared base rather than
    // the generated class.
    AutoGenCommonBase& base(QObject& object) { return dataclasstest::commonBase(object); }
    // Empties the log and the recorded parser calls so that later checks see only what follows.
    void forget()
    {
        engine.log.clear();
        engine.parser.clearCalls();
    }
};

// One named case and the classes it applies to; each class in the list yields a separate test run
// with the same body.
struct BindingCase
{
    const char* name;
    std::vector<DesktopClass> classes;
    std::function<void(Binding&, DesktopClass)> run;
};

const std::vector<DesktopClass> kBoth = {DesktopClass::Desktop, DesktopClass::Link};
// Index cases run only for Link, the one class whose data position depends on an index.
const std::vector<DesktopClass> kLink = {DesktopClass::Link};

// Every operation that checks the references fails with the one report and
// touches nothing.
void everyOperationFails(Binding& b, QObject& object, const QString& member)
{
    // The class name completes the source path that the expected log entry names.
    const QString source = QString::fromLatin1(object.metaObject()->className());
    AutoGenCommonBase& base = b.base(object);
    const QJsonObject treeBefore = b.tree;
    const QJsonObject documentBefore = b.document;
    // Set before the operations so the later check shows that a failing reset or undo leaves the
    // member untouched.
    object.setProperty("isOverlayDesktopUser", true);
    // Six operations that all check the references first; copyFrom is given the object itself, so
    // no second binding is involved.
    const std::vector<std::function<bool()>> operations = {
        [&] { return base.boxIntoClassMemberFromDataObject(); }, [&] { return base.boxOutOfClassMemberToDataObject(); },
        [&] { return base.resetJson(); },                        [&] { return base.copyFrom(base); },
        [&] { return base.undoJson(); },                         [&] { return base.undo(); }};
    for (const auto& operation : operations) {
        // Cleared before each call, so each operation must add exactly one entry: error 24 naming
        // the member and "unassigned member".
        b.engine.log.clear();
        EXPECT_FALSE(operation());
        EXPECT_TRUE(entriesMatch(b.engine.log,
                                 {{'E', 24, QStringLiteral("Interfaces/DataInterface/Generated/") + source, member,
                                   QStringLiteral("unassigned member")}}));
    }
    EXPECT_TRUE(object.property("isOverlayDesktopUser").toBool());
    // The tree, the document and the parser all stay as they were, so a failed check writes and
    // parses nothing.
    EXPECT_EQ(b.tree, treeBefore);
    EXPECT_EQ(b.document, documentBefore);
    EXPECT_TRUE(b.engine.parser.calls().isEmpty());
}

const std::vector<BindingCase> kCases = {
    {"PrefixOnOverTheDesktopsTreeAndOffOverOneDocumentReadTheSameCode", kBoth,
     [](Binding& b, DesktopClass cls) {
         // Two objects with the same references but opposite prefix flags must reach the same
         // desktop data.
         const std::unique_ptr<QObject> inTree = b.make(cls, true);
         const std::unique_ptr<QObject> inDocument = b.make(cls, false);
         ASSERT_TRUE(b.base(*inTree).boxIntoClassMemberFromDataObject());
         ASSERT_TRUE(b.base(*inDocument).boxIntoClassMemberFromDataObject());
         // Index 1 selects the second link, hence "L1" for Link, while Desktop reads the
         // document's own code.
         const QString expected = QLatin1String(cls == DesktopClass::Desktop ? "Desk-N" : "L1");
         EXPECT_EQ(inTree->property(qPrintable(codeProperty(cls))).toString(), expected);
         EXPECT_EQ(inDocument->property(qPrintable(codeProperty(cls))).toString(), expected);
         EXPECT_TRUE(b.engine.log.entries().isEmpty());
         // Each of the two successful reads records one false notification and no log entry.
         EXPECT_EQ(b.engine.notifications(), QList<bool>({false, false}));
     }},
    {"EmptyNodeFailsWithThePrefixOnAndOff", kBoth,
     [](Binding& b, DesktopClass cls) {
         // An empty node fails the same way with the prefix on and off, so the node check does not
         // depend on the flag.
         b.references.node.clear();
         for (bool keyPrefix : {true, false}) {
             const std::unique_ptr<QObject> object = b.make(cls, keyPrefix);
             everyOperationFails(b, *object, QStringLiteral("mqsDesktopNodeRef"));
         }
     }},
    {"NegativeIndexFailsAfterTheNodeCheck", kLink,
     [](Binding& b, DesktopClass cls) {
         // With a valid node and index -1 the index is reported; clearing the node afterwards on
         // the same object switches the report to the node, so the node is checked before the
         // index.
         b.references.index = -1;
         const std::unique_ptr<QObject> object = b.make(cls, true);
         everyOperationFails(b, *object, QStringLiteral("miResIndexRef"));
         b.references.node.clear();
         everyOperationFails(b, *object, QStringLiteral("mqsDesktopNodeRef"));
     }},
    {"IndexBeyondTheArrayReadsNothing", kLink,
     [](Binding& b, DesktopClass cls) {
         // Index 3 equals the size of N's three-link array: the read succeeds but sets the code to
         // the empty text, leaves the other member as it was and writes nothing.
         b.references.index = 3;
         const std::unique_ptr<QObject> object = b.make(cls, true);
         object->setProperty("desktopListLinkDescriptionPresentationIcon2", QStringLiteral("kept"));
         const QJsonObject before = b.tree;
         EXPECT_TRUE(b.base(*object).boxIntoClassMemberFromDataObject());
         EXPECT_EQ(object->property(qPrintable(codeProperty(cls))).toString(), QString());
         EXPECT_EQ(object->property("desktopListLinkDescriptionPresentationIcon2").toString(), QStringLiteral("kept"));
         EXPECT_EQ(b.tree, before);
     }},
    {"ResetAtTheArraySizeAppendsOneCompleteElement", kLink,
     [](Binding& b, DesktopClass cls) {
         // At index 3, the array size, reset appends one element with all 24 leaves, carrying the
         // code set just before; element 2 is unchanged and the one write records a true
         // notification.
         b.references.index = 3;
         const std::unique_ptr<QObject> object = b.make(cls, true);
         object->setProperty(qPrintable(codeProperty(cls)), QStringLiteral("L3"));
         EXPECT_TRUE(b.base(*object).resetJson());
         const QJsonArray links = valueAt(b.tree, QStringLiteral("N/Desktop/List/Link")).toArray();
         ASSERT_EQ(links.size(), 4);
         EXPECT_EQ(dataclasstest::leafCount(links.at(3).toObject()), 24);
         EXPECT_EQ(valueAt(links.at(3).toObject(), QStringLiteral("Description/Identification/Code")).toString(),
                   QStringLiteral("L3"));
         EXPECT_EQ(links.at(2).toObject(), linkElement(QStringLiteral("L2")));
         EXPECT_EQ(b.engine.notifications(), QList<bool>({true}));
     }},
    {"IndexTwoAddressesElementTwo", kLink,
     [](Binding& b, DesktopClass cls) {
         // Reading and writing at index 2 touch only element 2: elements 0 and 1 and the other
         // desktop D2 keep their original objects.
         b.references.index = 2;
         const std::unique_ptr<QObject> object = b.make(cls, true);
         ASSERT_TRUE(b.base(*object).boxIntoClassMemberFromDataObject());
         EXPECT_EQ(object->property(qPrintable(codeProperty(cls))).toString(), QStringLiteral("L2"));
         object->setProperty("desktopListLinkDescriptionPresentationOrder", 7);
         ASSERT_TRUE(b.base(*object).boxOutOfClassMemberToDataObject());
         EXPECT_EQ(valueAt(b.tree, QStringLiteral("N/Desktop/List/Link/2/Description/Presentation/Order")).toInt(), 7);
         EXPECT_EQ(valueAt(b.tree, QStringLiteral("N/Desktop/List/Link/0")).toObject(), linkElement("L0"));
         EXPECT_EQ(valueAt(b.tree, QStringLiteral("N/Desktop/List/Link/1")).toObject(), linkElement("L1"));
         EXPECT_EQ(b.tree.value(QStringLiteral("D2")).toObject(), desktopDocument(QStringLiteral("Desk-2"), 1));
     }},
    {"RemovedLinkKeepsItsIndexAndTheNextLinkItsOwn", kLink,
     [](Binding& b, DesktopClass cls) {
         // Marking element 1 removed only sets its flag: the array keeps three elements and
         // element 1 keeps L1, so an object at index 2 still reads L2, unflagged, with resource
         // index 2.
         const std::unique_ptr<QObject> removed = b.make(cls, true);
         ASSERT_TRUE(b.base(*removed).boxIntoClassMemberFromDataObject());
         removed->setProperty("desktopListLinkArrayEntryRemoved", true);
         ASSERT_TRUE(b.base(*removed).boxOutOfClassMemberToDataObject());
         const QJsonArray links = valueAt(b.tree, QStringLiteral("N/Desktop/List/Link")).toArray();
         ASSERT_EQ(links.size(), 3);
         EXPECT_TRUE(valueAt(links.at(1).toObject(), QStringLiteral("ArrayEntryRemoved")).toBool());
         EXPECT_EQ(valueAt(links.at(1).toObject(), QStringLiteral("Description/Identification/Code")).toString(),
                   QStringLiteral("L1"));
         dataclasstest::DesktopReferences next{kNode, 2};
         const std::unique_ptr<QObject> after =
             dataclasstest::makeDesktopObject(cls, &b.tree, &b.engine.parser, &b.engine.log, next, true);
         ASSERT_TRUE(b.base(*after).boxIntoClassMemberFromDataObject());
         EXPECT_EQ(after->property(qPrintable(codeProperty(cls))).toString(), QStringLiteral("L2"));
         EXPECT_FALSE(after->property("desktopListLinkArrayEntryRemoved").toBool());
         EXPECT_EQ(b.base(*after).getResourceIndex(), 2);
     }},
    {"ReboundByIndexReadsAnotherLinkOfTheSameDesktop", kLink,
     [](Binding& b, DesktopClass cls) {
         // The same object, with index changed from 1 to 0 between reads, reads L0 on the second
         // read.
         const std::unique_ptr<QObject> object = b.make(cls, true);
         ASSERT_TRUE(b.base(*object).boxIntoClassMemberFromDataObject());
         b.references.index = 0;
         ASSERT_TRUE(b.base(*object).boxIntoClassMemberFromDataObject());
         EXPECT_EQ(object->property(qPrintable(codeProperty(cls))).toString(), QStringLiteral("L0"));
     }},
};

// Each parameter is one case paired with one of the classes it lists.
class DesktopBindingTest : public ::testing::TestWithParam<std::pair<BindingCase, DesktopClass>>
{
};

TEST_P(DesktopBindingTest, Case)
{
    Binding binding;
    // The schema set must be loaded before any case body runs; otherwise every case would fail for
    // that reason.
    ASSERT_TRUE(binding.engine.loaded);
    GetParam().first.run(binding, GetParam().second);
}

// Two cases list both classes and six list only Link, so the eight cases expand into 2·2 + 6 = 10
// tests.
std::vector<std::pair<BindingCase, DesktopClass>> bindingCases()
{
    std::vector<std::pair<BindingCase, DesktopClass>> cases;
    for (const BindingCase& c : kCases) {
        for (DesktopClass cls : c.classes)
            cases.emplace_back(c, cls);
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(
    Bindings, DesktopBindingTest, ::testing::ValuesIn(bindingCases()),
    [](const ::testing::TestParamInfo<std::pair<BindingCase, DesktopClass>>& info) {
        // The class suffix keeps names unique, for example
        // "EmptyNodeFailsWithThePrefixOnAndOff_Link".
        return std::string(info.param.first.name) +
               (info.param.second == DesktopClass::Desktop ? std::string("_Desktop") : std::string("_Link"));
    });

// The collection has no references and no key prefix: the flag on or off,
// it reads and writes the plain key paths of its document.
TEST(DesktopCollectionBindingTest, ReadsAndWritesThePlainPathsWithThePrefixOnAndOff)
{
    // Built on its own, without Binding, since the collection takes neither node nor index.
    ClassTestEngine engine;
    ASSERT_TRUE(engine.loaded);
    QJsonObject document{
        {QStringLiteral("DesktopCollection"),
         QJsonObject{{QStringLiteral("Selected"), QJsonObject{{QStringLiteral("Desktop"), QStringLiteral("Desk-3")}}}}}};
    // Both flag values read Desk-3 from the same path.
    for (bool keyPrefix : {true, false}) {
        AutoGenIf_DesktopCollection collection(&document, &engine.parser, &engine.log, nullptr, keyPrefix, 0);
        ASSERT_TRUE(collection.boxIntoClassMemberFromDataObject());
        EXPECT_EQ(collection.getDesktopCollectionSelectedDesktop(), QStringLiteral("Desk-3"));
    }
    // With the flag on, the write still lands on the plain path
    // DesktopCollection/Selected/Desktop.
    AutoGenIf_DesktopCollection collection(&document, &engine.parser, &engine.log, nullptr, true, 0);
    collection.setDesktopCollectionSelectedDesktop(QStringLiteral("Desk-4"));
    ASSERT_TRUE(collection.boxOutOfClassMemberToDataObject());
    EXPECT_EQ(valueAt(document, QStringLiteral("DesktopCollection/Selected/Desktop")).toString(),
              QStringLiteral("Desk-4"));

    // With no Selected key the read still succeeds, returns the empty text and logs nothing.
    QJsonObject withoutSelection{{QStringLiteral("DesktopCollection"), QJsonObject()}};
    AutoGenIf_DesktopCollection empty(&withoutSelection, &engine.parser, &engine.log, nullptr, true, 0);
    ASSERT_TRUE(empty.boxIntoClassMemberFromDataObject());
    EXPECT_EQ(empty.getDesktopCollectionSelectedDesktop(), QString());
    EXPECT_TRUE(engine.log.entries().isEmpty());
}

// Every data operation handles the keys in the table's order: a reset
// whose every write the engine refuses (the node is missing from the tree)
// names the keys in the order it tried them.
TEST(DesktopProcessingOrderTest, ResetWritesTheKeysInTableOrder)
{
    // Each class gets its own engine so messages and log entries do not mix across classes.
    for (DesktopClass cls : {DesktopClass::Desktop, DesktopClass::Link, DesktopClass::Collection}) {
        SCOPED_TRACE(dataclasstest::desktopClassInfo(cls).className);
        ClassTestEngine engine;
        ASSERT_TRUE(engine.loaded);
        // The node is missing from the tree; the collection, which has no
        // prefix, finds a text in the place of its root.
        QJsonObject tree = cls == DesktopClass::Collection
                               ? QJsonObject{{QStringLiteral("DesktopCollection"), QStringLiteral("scalar")}}
                               : QJsonObject{{QStringLiteral("other"), QJsonObject()}};
        // The node "missing" is absent from the tree, so every write of the reset is refused.
        dataclasstest::DesktopReferences references{QStringLiteral("missing"), 0};
        const std::unique_ptr<QObject> object =
            dataclasstest::makeDesktopObject(cls, &tree, &engine.parser, &engine.log, references, true);
        // Captures only messages raised during the reset that follows.
        testsupport::QtMessageCapture capture;
        EXPECT_FALSE(dataclasstest::commonBase(*object).resetJson());
        QList<int> keys;
        // The optional "missing/" strips the node prefix and delimiter, leaving the key path as
        // the key table names it.
        const QRegularExpression missed(QStringLiteral("^MISSED KEY: '(?:missing/)?([^']*)'"));
        for (const QString& message : capture.messages()) {
            const QRegularExpressionMatch match = missed.match(message);
            if (!match.hasMatch())
                continue;
            QString path = match.captured(1);
            // For example "A/B/@" becomes "A/B" before the lookup.
            if (path.endsWith(QLatin1String("/@")))
                path.chop(2);
            // Every key number whose name equals the path is appended; a message matching no key
            // adds nothing.
            for (quint32 key = 0; key < 71; ++key) {
                if (autoGenKeyName(key) == path)
                    keys.append(static_cast<int>(key));
            }
        }
        // Passing needs each member key reported once and in the member table's order.
        QList<int> expected;
        for (const dataclasstest::DesktopMemberRow& row : dataclasstest::desktopMemberRows(cls))
            expected.append(row.key);
        EXPECT_EQ(keys, expected);
    }
}

} // namespace
