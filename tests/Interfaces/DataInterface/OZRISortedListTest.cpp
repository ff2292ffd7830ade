// The sorted presentation list: adds from every source with their
// duplicates, the display order, a new order by set, key replacement before
// and after a reorder, removal with and without force and order, lookups,
// clear, dump and the selection anchors that generated objects follow.
#include "Interfaces/DataInterface/OZRISortedList.h"

#include "DataKeeping/Access/EventLog.h"
#include "Interfaces/DataInterface/Generated/AutoGenIf_Desktop.h"
#include "Interfaces/DataInterface/Generated/AutoGenIf_Link.h"
#include "Interfaces/DataInterface/Generated/AutoGenIf_Material.h"
#include "Interfaces/DataInterface/Generated/AutoGenIf_MaterialTemplate.h"
#include "Interfaces/DataInterface/Generated/AutoGenIf_Program.h"
#include "Interfaces/DataInterface/Generated/AutoGenIf_User.h"
#include "Interfaces/DataInterface/OZRIValidator.h"
#include "Interfaces/DataInterface/PresentationProperties.h"
#include "panel/DebugHelper.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/EventLogMatch.h"
#include "tests/support/HangBound.h"
#include "tests/support/QtMessageCapture.h"
#include "tests/support/TestParser.h"

#include <QMap>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

using testsupport::entriesMatch;
using testsupport::ExpectedEntry;

// Exercises OZRISortedList through a fixture that owns an event log, validator and parser, a JSON
// tree, and a parent object for every element the list creates. Generated objects are filled in
// and handed to add. Each test then inspects the list through find, the mqslOrder display list,
// the mbReorderPending flag and the parent's children. Log output is matched against warning and
// error entries tagged with this list's source. Table-driven tests build a fresh fixture per row,
// so no row sees another's elements, order list or log.
const QString kSource = QStringLiteral("Interfaces/DataInterface/OZRISortedList");

// Expected warning for a key and hint; it shares the 30 and the source with error, so only the
// kind letter differs between them.
ExpectedEntry warning(const QString& key, const QString& hint)
{
    return ExpectedEntry{'W', 30, kSource, key, hint};
}

ExpectedEntry error(const QString& key, const QString& hint)
{
    return ExpectedEntry{'E', 30, kSource, key, hint};
}

// One listed user: its code, order number, read-only flag and node (the
// code when empty).
struct Item
{
    QString code;
    int order = 0;
    bool readOnly = false;
    QString node = QString();
};

// A list named "users" whose elements are children of itemParent, and the
// engine objects its sources are bound to.
struct ListFixture
{
    // Members are built in declaration order, so the log exists before the validator and parser
    // that take its address.
    EventLog log{false};
    OZRIValidator validator{&log};
    testsupport::TestParser parser{&log, &validator};
    // One JSON tree shared by every generated object a test creates.
    QJsonObject tree;
    // Parent of every element the list creates; orders() and the children().size() checks read the
    // list's state through it.
    QObject itemParent;
    // Declared last, so it is destroyed before itemParent and the log it points to.
    std::unique_ptr<OZRISortedList> list = std::make_unique<OZRISortedList>("users", &log, &itemParent);

    // Adds the element of a user object that lives only for the add.
    bool addUser(const Item& item)
    {
        QString node = item.node.isEmpty() ? item.code : item.node;
        // The local node and user both go away when addUser returns, yet later finds still see the
        // element, so the element does not depend on them.
        AutoGenIf_User user(&tree, &parser, &log, &node, nullptr, true, 1);
        user.setUserIdentificationCode(item.code);
        user.setUserPresentationOrder(item.order);
        // The third argument is the negation of readOnly, so a read-only user gets the hidden flag
        // off and every other user gets it on.
        return list->add(user, item.readOnly, !item.readOnly);
    }
    void addUsers(const QList<Item>& items)
    {
        // The streamed code names the item whose add was refused.
        for (const Item& item : items)
            EXPECT_TRUE(addUser(item)) << item.code.toStdString();
    }
    // The order number of every element.
    QMap<QString, uint> orders() const
    {
        // A QMap keeps the codes sorted, so the comparison does not depend on the order of
        // itemParent's children.
        QMap<QString, uint> numbers;
        for (const QObject* child : itemParent.children()) {
            const auto* element = qobject_cast<const PresentationProperties*>(child);
            // Codes are unique within one list, because add refuses a taken key, so no insert
            // overwrites another here.
            numbers.insert(element->getCode(), element->getOrder());
        }
        return numbers;
    }
};

// ------------------------------------------------------------------ add

TEST(OZRISortedListTest, AddBuildsOneElementPerSourceAndLeavesTheOrderToTheCaller)
{
    ListFixture f;
    // All four sources share this node, which is why every element reports "u7".
    QString node = QStringLiteral("u7");
    // These indices reappear on the program's element as its level A and B indices, 1 and 4.
    int materialIndex = 1;
    int programIndex = 4;
    AutoGenIf_Material material(&f.tree, &f.parser, &f.log, &node, &materialIndex, nullptr, true, 1);
    material.setMaterialDescriptionIdentificationCode(QStringLiteral("Zirconia"));
    AutoGenIf_MaterialTemplate materialTemplate(&f.tree, &f.parser, &f.log, &node, &materialIndex, nullptr, true, 1);
    materialTemplate.setMaterialTemplateIdentificationCode(QStringLiteral("Glaze"));
    AutoGenIf_Program program(&f.tree, &f.parser, &f.log, &node, &materialIndex, &programIndex, nullptr, true, 1);
    // The curve must be loaded before curveSinter() is used; the element then reports "Sinter" as
    // its curve.
    ASSERT_TRUE(program.loadCurve(QStringLiteral("Sinter")));
    program.curveSinter()->setMaterialListProgramSinterIdentificationCode(QStringLiteral("Speed"));

    EXPECT_TRUE(f.addUser({"Ulrike", 0, false, "u7"}));
    // The flags are given per source: the material is read-only, the template is hidden-enabled,
    // and the program has neither.
    EXPECT_TRUE(f.list->add(material, true, false));
    EXPECT_TRUE(f.list->add(materialTemplate, false, true));
    EXPECT_TRUE(f.list->add(program, false, false));
    // Add only raises the pending flag and leaves the order list empty; nothing is sorted until
    // reorder.
    EXPECT_TRUE(f.list->mbReorderPending);
    EXPECT_TRUE(f.list->mqslOrder.isEmpty());
    EXPECT_TRUE(f.log.entries().isEmpty());

    for (const char* code : {"Ulrike", "Zirconia", "Glaze", "Speed"}) {
        const PresentationProperties* element = f.list->find(code, false);
        ASSERT_NE(element, nullptr) << code;
        EXPECT_EQ(element->getCode(), QLatin1String(code));
        EXPECT_EQ(element->parent(), &f.itemParent);
        EXPECT_EQ(element->getNode(), QStringLiteral("u7"));
    }
    EXPECT_TRUE(f.list->find("Zirconia", true)->getReadOnly());
    EXPECT_TRUE(f.list->find("Glaze", true)->getHiddenEnable());
    const PresentationProperties* curve = f.list->find("Speed", true);
    EXPECT_EQ(curve->getCurve(), QStringLiteral("Sinter"));
    EXPECT_EQ(curve->getLevelAIndex(), 1);
    EXPECT_EQ(curve->getLevelBIndex(), 4);
    // All orders are 0, so the sort is by key alone: "Glaze" < "Speed" < "Ulrike" < "Zirconia".
    f.list->reorder();
    EXPECT_EQ(f.list->mqslOrder, QStringList({"Glaze", "Speed", "Ulrike", "Zirconia"}));
}

// A taken key refuses the add, reported with the list's name; the stored
// element and the order list stay as they were. A program reports its node.
TEST(OZRISortedListTest, DuplicateKeyKeepsTheStoredElement)
{
    ListFixture f;
    f.addUsers({{"a", 3, false, "n1"}});
    // Reordering first puts "a" in the order list, so the check below shows that the refused adds
    // leave it alone.
    f.list->reorder();
    PresentationProperties* stored = f.list->find("a", true);

    // The same key with another order, node and read-only flag is refused as a whole.
    EXPECT_FALSE(f.addUser({"a", 8, true, "n2"}));

    QString node = QStringLiteral("u7");
    int materialIndex = 0;
    int programIndex = 0;
    // A program whose Dry curve code collides with "a"; its warning is keyed by its node "u7", not
    // by the code.
    AutoGenIf_Program program(&f.tree, &f.parser, &f.log, &node, &materialIndex, &programIndex, nullptr, true, 1);
    ASSERT_TRUE(program.loadCurve(QStringLiteral("Dry")));
    program.curveDry()->setMaterialListProgramDryIdentificationCode(QStringLiteral("a"));
    EXPECT_FALSE(f.list->add(program, false, false));

    EXPECT_TRUE(entriesMatch(f.log, {warning("a", "users: duplicate key"), warning("u7", "users: duplicate key")}));
    EXPECT_EQ(f.list->find("a", true), stored);
    // Order 3, node n1 and writable are the first add's values, so none of the refused add's
    // fields leaked in.
    EXPECT_EQ(stored->getOrder(), 3u);
    EXPECT_EQ(stored->getNode(), QStringLiteral("n1"));
    EXPECT_FALSE(stored->getReadOnly());
    EXPECT_EQ(f.list->mqslOrder, QStringList({"a"}));
    EXPECT_EQ(f.itemParent.children().size(), 1);
}

// Desktops and links are listed under their codes with the flags the
// caller gives; a link's element carries its index; a taken code is the
// list's duplicate warning, keyed by the code.
TEST(OZRISortedListTest, DesktopsAndLinksAreListedUnderTheirCodes)
{
    ListFixture f;
    // A second list with its own name that shares itemParent, hence the two children at the end.
    OZRISortedList links("dll", &f.log, &f.itemParent);
    QString node = QStringLiteral("desk1");
    AutoGenIf_Desktop desktop(&f.tree, &f.parser, &f.log, &node, nullptr, true, 1);
    desktop.setDesktopDescriptionIdentificationCode(QStringLiteral("Desk-1"));
    desktop.setDesktopDescriptionPresentationOrder(2);
    desktop.setDesktopDescriptionAccessReadOnly(false);
    // The caller's read-only true wins over the desktop's own read-only false, as the checks below
    // show.
    EXPECT_TRUE(f.list->add(desktop, true, false));
    EXPECT_FALSE(f.list->add(desktop, false, true));
    int index = 3;
    AutoGenIf_Link link(&f.tree, &f.parser, &f.log, &node, &index, nullptr, true, 1);
    link.setDesktopListLinkDescriptionIdentificationCode(QStringLiteral("Link-1"));
    link.setDesktopListLinkDescriptionAccessReadOnly(true);
    // The link sets its own read-only flag to true, but the caller passes false and the element is
    // writable.
    EXPECT_TRUE(links.add(link, false, true));
    EXPECT_FALSE(links.add(link, false, false));

    EXPECT_TRUE(entriesMatch(f.log, {warning("Desk-1", "users: duplicate key"), warning("Link-1", "dll: duplicate key")}));
    const PresentationProperties* listedDesktop = f.list->find(QStringLiteral("Desk-1"), true);
    ASSERT_NE(listedDesktop, nullptr);
    EXPECT_TRUE(listedDesktop->getReadOnly());
    EXPECT_FALSE(listedDesktop->getHiddenEnable());
    EXPECT_EQ(listedDesktop->getNode(), QStringLiteral("desk1"));
    EXPECT_EQ(listedDesktop->getOrder(), 2u);
    // A desktop has no level index, so -1 is reported.
    EXPECT_EQ(listedDesktop->getLevelAIndex(), -1);
    const PresentationProperties* listedLink = links.find(QStringLiteral("Link-1"), true);
    ASSERT_NE(listedLink, nullptr);
    EXPECT_FALSE(listedLink->getReadOnly());
    EXPECT_TRUE(listedLink->getHiddenEnable());
    EXPECT_EQ(listedLink->getLevelAIndex(), 3);
    EXPECT_EQ(listedLink->getNode(), QStringLiteral("desk1"));
    // Each list keeps its own pending flag.
    EXPECT_TRUE(f.list->mbReorderPending);
    EXPECT_TRUE(links.mbReorderPending);
    EXPECT_EQ(f.itemParent.children().size(), 2);
}

TEST(OZRISortedListTest, ProgramWithoutCurveIsASeriousError)
{
    ListFixture f;
    QString node = QStringLiteral("u7");
    int materialIndex = 0;
    int programIndex = 0;
    AutoGenIf_Program program(&f.tree, &f.parser, &f.log, &node, &materialIndex, &programIndex, nullptr, true, 1);

    // With no curve loaded, add fails before building anything: an error keyed by the node, no
    // child, and no pending flag.
    EXPECT_FALSE(f.list->add(program, false, false));

    EXPECT_TRUE(entriesMatch(f.log, {error("u7", "serious error!")}));
    EXPECT_FALSE(f.list->mbReorderPending);
    EXPECT_TRUE(f.itemParent.children().isEmpty());
}

// ------------------------------------------------------------ ordering

struct OrderCase
{
    // Passed to SCOPED_TRACE, so a failure names its row.
    const char* name;
    QList<Item> items;
    QStringList expected;
};

TEST(OZRISortedListTest, ReorderPutsUnnumberedByKeyBeforeNumberedByNumber)
{
    // Order 0 means unnumbered; those come first by key. "B" precedes "a" because the comparison
    // is case-sensitive and uppercase sorts first. Equal numbers fall back to the key, so m(5)
    // precedes z(5).
    const std::vector<OrderCase> cases = {
        {"numbered after unnumbered", {{"b", 0}, {"a", 0}, {"x", 2}, {"y", 1}}, {"a", "b", "y", "x"}},
        {"keys case-sensitive", {{"b", 0}, {"B", 0}, {"a", 0}}, {"B", "a", "b"}},
        {"-1 is the largest number", {{"m", -1}, {"k", 4000}, {"c", 0}}, {"c", "k", "m"}},
        {"equal numbers by key", {{"z", 5}, {"m", 5}, {"a", 0}, {"q", 2}}, {"a", "q", "m", "z"}},
        {"empty list", {}, {}},
    };
    for (const OrderCase& c : cases) {
        SCOPED_TRACE(c.name);
        ListFixture f;
        f.addUsers(c.items);
        // A stale entry shows that reorder rebuilds the list rather than appending to it.
        f.list->mqslOrder = QStringList{"stale"};
        f.list->reorder();
        EXPECT_EQ(f.list->mqslOrder, c.expected);
        // Reorder leaves the flag as add set it, and an empty list never raised it.
        EXPECT_EQ(f.list->mbReorderPending, !c.items.isEmpty());
        // Cleared by hand, the flag stays clear after a second reorder, which also yields the same
        // order.
        f.list->mbReorderPending = false;
        f.list->reorder();
        EXPECT_EQ(f.list->mqslOrder, c.expected);
        EXPECT_FALSE(f.list->mbReorderPending);
        EXPECT_TRUE(f.log.entries().isEmpty());
    }
}

// ------------------------------------------------------------------ set

struct SetCase
{
    const char* name;
    QList<Item> items;
    // The keys handed to set, in the wanted display order.
    QStringList order;
    // The order number each element must hold after set.
    QMap<QString, uint> numbers;
    // The out-list's expected contents; it starts as {"kept"}, so set appends to it.
    QStringList unlisted;
    QStringList displayed;
    QList<ExpectedEntry> reports;
};

TEST(OZRISortedListTest, SetNumbersTheListedThenTheLeftOutReadOnlyOnes)
{
    // First row traced: c gets 1 and a gets 2. Left-out read-only b gets 3. Left-out writable d
    // keeps 0 and is appended to the out-list. Since 0 sorts first, the display is d, c, a, b.
    const std::vector<SetCase> cases = {
        {"left-out read-only numbered behind, the others handed back",
         {{"a", 0}, {"b", 0, true}, {"c", 0}, {"d", 0}},
         {"c", "a"},
         {{"a", 2}, {"b", 3}, {"c", 1}, {"d", 0}},
         {"kept", "d"},
         {"d", "c", "a", "b"},
         {}},
        {"left-out elements keep their old numbers",
         {{"a", 7}, {"c", 9}, {"d", 4}},
         {"c", "a"},
         {{"a", 2}, {"c", 1}, {"d", 4}},
         {"kept", "d"},
         {"c", "a", "d"},
         {}},
        {"a missing key takes no number",
         {{"a", 0}, {"c", 0}},
         {"c", "zz", "a"},
         {{"a", 2}, {"c", 1}},
         {"kept"},
         {"c", "a"},
         {warning("zz", "key missed"), warning("zz", "missing key")}},
        {"left-out read-only and handed-back keys by key",
         {{"r2", 5, true}, {"y", 0}, {"p", 0}, {"r1", 6, true}, {"x", 0}},
         {"p"},
         {{"p", 1}, {"r1", 2}, {"r2", 3}, {"x", 0}, {"y", 0}},
         {"kept", "x", "y"},
         {"x", "y", "p", "r1", "r2"},
         {}},
    };
    for (const SetCase& c : cases) {
        SCOPED_TRACE(c.name);
        ListFixture f;
        f.addUsers(c.items);
        // Cleared first, so the check below shows that set does not raise the flag.
        f.list->mbReorderPending = false;
        QStringList unlisted{"kept"};
        f.list->set(c.order, unlisted);
        EXPECT_EQ(f.orders(), c.numbers);
        EXPECT_EQ(unlisted, c.unlisted);
        EXPECT_EQ(f.list->mqslOrder, c.displayed);
        EXPECT_FALSE(f.list->mbReorderPending);
        // Set neither creates nor deletes elements.
        EXPECT_EQ(f.itemParent.children().size(), c.items.size());
        EXPECT_TRUE(entriesMatch(f.log, c.reports));
    }
}

// With the process's debug flag on (in a child process, as the flag is
// process-wide), set traces each number it gives; "(RO)" marks a left-out
// read-only element.
TEST(OZRISortedListTest, SetTracesItsNumbersWhileDebugging)
{
    const auto result = testsupport::ChildProcess::run(
        [] {
            // The flag is set only inside the child process.
            DebugHelper::instance()->setDebuggingActivated(true);
            ListFixture f;
            f.addUsers({{"a", 0}, {"b", 0, true}, {"c", 0}, {"d", 0}});
            // The capture starts after the adds, so only set's messages are counted.
            testsupport::QtMessageCapture capture;
            QStringList unlisted;
            f.list->set({"c", "a"}, unlisted);
            const QStringList expected = {"\tList order: [1]\t'c'", "\tList order: [2]\t'a'",
                                          "\tList order: [3]\t'b' (RO)"};
            if (capture.messages() == expected)
                return 0;
            // On mismatch the messages are printed joined by '|', and the parent shows that output
            // in its failure message.
            std::printf("%s\n", capture.messages().join(QLatin1Char('|')).toUtf8().constData());
            return 1;
        },
        testsupport::hangBoundMs());
    EXPECT_EQ(result.exitCode, 0) << result.output.constData();
}

TEST(OZRISortedListTest, SetTracesNothingWithoutDebugging)
{
    // Confirms the debug flag is off in this process, so the child's setting did not carry over.
    ASSERT_FALSE(DebugHelper::instance()->isDebuggingActivated());
    ListFixture f;
    f.addUsers({{"a", 0}, {"b", 0, true}});
    testsupport::QtMessageCapture capture;
    QStringList unlisted;
    f.list->set({"a"}, unlisted);
    EXPECT_EQ(capture.messages(), QStringList());
}

// ----------------------------------------------------------- replaceKey

struct ReplaceCase
{
    const char* name;
    // Whether reorder runs before the replacement, so that the order list holds the keys.
    bool reordered;
    QString newKey;
    QString oldKey;
    QStringList displayed;
    QList<ExpectedEntry> reports;
};

TEST(OZRISortedListTest, ReplaceKeyKeepsTheElementAndItsPosition)
{
    // In the first row "zz" takes b's slot and is not re-sorted. Without a reorder the replacement
    // fails with an error keyed by the old key. A taken new key warns under the new key. A missing
    // old key gives an error under the old key.
    const std::vector<ReplaceCase> cases = {
        {"after a reorder", true, "zz", "b", {"a", "zz", "c"}, {}},
        {"added, not yet reordered", false, "zz", "b", {}, {error("b", "replacement failed")}},
        {"new key taken", true, "c", "b", {"a", "b", "c"}, {warning("c", "key exists already")}},
        {"old key missing", true, "zz", "q", {"a", "b", "c"}, {error("q", "replacement key missed")}},
    };
    for (const ReplaceCase& c : cases) {
        SCOPED_TRACE(c.name);
        ListFixture f;
        f.addUsers({{"a", 0}, {"b", 0}, {"c", 0}});
        if (c.reordered)
            f.list->reorder();
        PresentationProperties* element = f.list->find("b", true);
        int emitted = 0;
        // Counts code-change signals; a successful replacement emits exactly one.
        QObject::connect(element, &PresentationProperties::xCode, [&emitted] { ++emitted; });

        PresentationProperties* replaced = f.list->replaceKey(c.newKey, c.oldKey);

        // A row succeeds exactly when it expects no log entries.
        const bool succeeds = c.reports.isEmpty();
        EXPECT_EQ(replaced, succeeds ? element : nullptr);
        EXPECT_EQ(emitted, succeeds ? 1 : 0);
        EXPECT_EQ(element->getCode(), succeeds ? c.newKey : QStringLiteral("b"));
        // Whatever the outcome, the element is found under the code it now carries.
        EXPECT_EQ(f.list->find(element->getCode(), true), element);
        EXPECT_EQ(f.list->find("b", true) == nullptr, succeeds);
        EXPECT_EQ(f.list->mqslOrder, c.displayed);
        EXPECT_TRUE(entriesMatch(f.log, c.reports));
    }
}

// QML bound to the element's code sees the new code once.
TEST(OZRISortedListTest, ReplacedKeyReachesQmlBindings)
{
    ListFixture f;
    f.addUsers({{"a", 0}, {"b", 0}});
    f.list->reorder();
    QQmlEngine qml;
    qml.rootContext()->setContextProperty(QStringLiteral("item"), f.list->find("b", true));
    QQmlComponent component(&qml);
    // shown is bound to the element's code, and changes counts how often shown changes.
    component.setData("import QtQml 2.15\n"
                      "QtObject { property string shown: item.code; property int changes: 0;"
                      " onShownChanged: changes++ }\n",
                      QUrl());
    std::unique_ptr<QObject> view(component.create());
    ASSERT_NE(view, nullptr) << component.errorString().toStdString();
    ASSERT_EQ(view->property("shown"), QVariant(QStringLiteral("b")));
    // The baseline is taken after creation, so any change during creation is not counted.
    const int changesBefore = view->property("changes").toInt();

    ASSERT_NE(f.list->replaceKey("Bea", "b"), nullptr);

    EXPECT_EQ(view->property("shown"), QVariant(QStringLiteral("Bea")));
    EXPECT_EQ(view->property("changes").toInt(), changesBefore + 1);
    // The view is destroyed and the context property cleared while the element is still alive.
    view.reset();
    qml.rootContext()->setContextProperty(QStringLiteral("item"), nullptr);
}

// A caller may pass the element's own code as the old key; the re-keying
// overwrites that code and must still remove the old key, not the new one.
TEST(OZRISortedListTest, ReplaceKeyTakesTheElementsOwnCodeAsOldKey)
{
    ListFixture f;
    f.addUsers({{"a", 0}, {"b", 0}});
    f.list->reorder();
    PresentationProperties* element = f.list->find("b", true);
    ASSERT_NE(element, nullptr);

    ASSERT_EQ(f.list->replaceKey(QStringLiteral("Bea"), element->getCode()), element);

    EXPECT_EQ(f.list->find("Bea", false), element);
    EXPECT_EQ(f.list->find("b", false), nullptr);
    // "Bea" stays in b's slot after "a"; it is not moved by key.
    EXPECT_EQ(f.list->mqslOrder, QStringList({"a", "Bea"}));
}

// --------------------------------------------------------------- remove

struct RemoveCase
{
    const char* name;
    bool readOnly;
    bool reordered;
    QString key;
    // Whether remove also drops the key from mqslOrder.
    bool fromOrder;
    // Force allows a read-only element to be removed.
    bool force;
    bool result;
    bool deleted;
    QStringList displayed;
    // The expected pending flag; the loop clears it before remove, so true means remove raised it.
    bool pending;
    QList<ExpectedEntry> reports;
};

TEST(OZRISortedListTest, RemoveWithAndWithoutForceAndOrder)
{
    // A read-only element without force is refused and nothing changes. Leaving the key in the
    // order list still deletes the element but raises the pending flag. An element not yet ordered
    // is deleted with an "inconsistent user list" warning. A missing key fails even when forced.
    const std::vector<RemoveCase> cases = {
        {"read-only, not forced", true, true, "b", true, false, false, false, {"a", "b", "c"}, false, {}},
        {"read-only, forced", true, true, "b", true, true, true, true, {"a", "c"}, false, {}},
        {"from the order list", false, true, "b", true, false, true, true, {"a", "c"}, false, {}},
        {"left in the order list", false, true, "b", false, false, true, true, {"a", "b", "c"}, true, {}},
        {"not yet in the order list",
         false,
         false,
         "b",
         true,
         false,
         true,
         true,
         {},
         true,
         {warning("b", "inconsistent user list")}},
        {"missing key",
         false,
         true,
         "q",
         true,
         true,
         false,
         false,
         {"a", "b", "c"},
         false,
         {warning("q", "key missed"), warning("q", "missing key")}},
    };
    for (const RemoveCase& c : cases) {
        SCOPED_TRACE(c.name);
        ListFixture f;
        f.addUsers({{"a", 0}, {"b", 0, c.readOnly}, {"c", 0}});
        if (c.reordered)
            f.list->reorder();
        f.list->mbReorderPending = false;
        // A QPointer turns null when the element is deleted, so deletion can be checked without a
        // dangling pointer.
        const QPointer<PresentationProperties> element = f.list->find("b", true);

        EXPECT_EQ(f.list->remove(c.key, c.fromOrder, c.force), c.result);

        EXPECT_EQ(element.isNull(), c.deleted);
        EXPECT_EQ(f.list->find("b", true) == nullptr, c.deleted);
        // Three users were added, so one deletion leaves two children.
        EXPECT_EQ(f.itemParent.children().size(), c.deleted ? 2 : 3);
        EXPECT_EQ(f.list->mqslOrder, c.displayed);
        EXPECT_EQ(f.list->mbReorderPending, c.pending);
        EXPECT_TRUE(entriesMatch(f.log, c.reports));
    }
}

// The caller may name the element by its own code, which goes with it.
TEST(OZRISortedListTest, RemoveByTheCodeOfTheElementItDeletes)
{
    ListFixture f;
    f.addUsers({{"a", 0}, {"b", 0}});
    f.list->reorder();
    EXPECT_TRUE(f.list->remove(f.list->find("b", true)->getCode(), true, false));
    // Only "b" left the order list, and the empty log shows that the key held up through the whole
    // removal.
    EXPECT_EQ(f.list->mqslOrder, QStringList({"a"}));
    EXPECT_TRUE(f.log.entries().isEmpty());
}

// -------------------------------------------------------------- lookups

TEST(OZRISortedListTest, FindReportsUnlessQuiet)
{
    ListFixture f;
    f.addUsers({{"a", 0}});
    EXPECT_NE(f.list->find("a", false), nullptr);
    // With true, a miss is quiet and nothing is logged.
    EXPECT_EQ(f.list->find("A", true), nullptr);
    EXPECT_TRUE(f.log.entries().isEmpty());
    // With false, the same miss logs "key missed"; matching is case-sensitive, so "A" does not
    // find "a".
    EXPECT_EQ(f.list->find("A", false), nullptr);
    EXPECT_TRUE(entriesMatch(f.log, {warning("A", "key missed")}));
}

TEST(OZRISortedListTest, FindNodeTakesTheSmallestKeyOfTheNode)
{
    ListFixture f;
    // Node n2 holds m, c and x; findNode returns c, the smallest key, though m was added first.
    f.addUsers({{"m", 0, false, "n2"}, {"c", 0, false, "n2"}, {"x", 0, false, "n2"}, {"a", 0, false, "n1"}});
    EXPECT_EQ(f.list->findNode("n2"), f.list->find("c", true));
    EXPECT_EQ(f.list->findNode("n1"), f.list->find("a", true));
    EXPECT_TRUE(f.log.entries().isEmpty());
    // Node names are matched case-sensitively, so "N1" misses and logs "node missed".
    EXPECT_EQ(f.list->findNode("N1"), nullptr);
    EXPECT_TRUE(entriesMatch(f.log, {warning("N1", "node missed")}));
}

// ------------------------------------------------ clear, dump, lifetime

TEST(OZRISortedListTest, ClearDeletesTheElementsAndKeepsTheAnchors)
{
    ListFixture f;
    f.addUsers({{"a", 0}, {"b", 0}});
    f.list->reorder();
    // The anchors are set by hand to show that clear does not touch them.
    f.list->mqsSelectedKey = QStringLiteral("b");
    f.list->mqsSelectedNode = QStringLiteral("b");
    f.list->miSelectedIndex = 1;
    const QPointer<PresentationProperties> element = f.list->find("a", true);

    f.list->clear();

    EXPECT_TRUE(element.isNull());
    EXPECT_TRUE(f.itemParent.children().isEmpty());
    EXPECT_TRUE(f.list->mqslOrder.isEmpty());
    EXPECT_EQ(f.list->find("b", true), nullptr);
    // Clear raises the pending flag, so the next reorder rebuilds from scratch.
    EXPECT_TRUE(f.list->mbReorderPending);
    EXPECT_EQ(f.list->mqsSelectedKey, QStringLiteral("b"));
    EXPECT_EQ(f.list->mqsSelectedNode, QStringLiteral("b"));
    EXPECT_EQ(f.list->miSelectedIndex, 1);
    // The key can be added again, so clear also empties the key lookup.
    EXPECT_TRUE(f.addUser({"a", 0}));
}

TEST(OZRISortedListTest, DestructionDeletesTheElements)
{
    ListFixture f;
    f.addUsers({{"a", 0}, {"b", 0}});
    const QPointer<PresentationProperties> element = f.list->find("a", true);
    // The list goes while itemParent lives, so its destructor must delete the elements itself.
    f.list.reset();
    EXPECT_TRUE(element.isNull());
    EXPECT_TRUE(f.itemParent.children().isEmpty());
}

// The anchors start empty; a material object bound to them follows what the
// owner writes there, across adds, removals and clears of the list.
TEST(OZRISortedListTest, GeneratedObjectsFollowTheSelectionAnchors)
{
    ListFixture f;
    EXPECT_TRUE(f.list->mqsSelectedKey.isNull());
    EXPECT_TRUE(f.list->mqsSelectedNode.isNull());
    EXPECT_EQ(f.list->miSelectedIndex, -1);
    // The material gets the addresses of the list's anchors, so it reads whatever is currently
    // stored there.
    AutoGenIf_Material material(&f.tree, &f.parser, &f.log, &f.list->mqsSelectedNode, &f.list->miSelectedIndex, nullptr,
                                true, 1);
    f.addUsers({{"a", 0}, {"b", 0}, {"c", 0}});
    f.list->reorder();
    f.list->mqsSelectedNode = QStringLiteral("b");
    f.list->miSelectedIndex = 1;
    EXPECT_TRUE(f.list->remove("a", true, false));
    f.list->clear();
    // After a removal and a clear the material still sees "b" and 1, because the list leaves its
    // anchors as they are.
    EXPECT_EQ(material.getNode(), QStringLiteral("b"));
    EXPECT_EQ(material.getMaterialIndex(), 1);
}

TEST(OZRISortedListTest, DumpListsTheOrderAndMarksTheSelection)
{
    ListFixture f;
    {
        testsupport::QtMessageCapture capture;
        f.list->dump();
        // An empty list prints only the header.
        EXPECT_EQ(capture.messages(), QStringList({"=== dump('users') ==="}));
    }
    f.addUsers({{"a", 2, false, "n1"}, {"b", 0, false, "n2"}});
    f.list->reorder();
    // A key with no element prints only its position line.
    f.list->mqslOrder.append(QStringLiteral("gone"));
    // The selected key gets '*' after its order number in its detail line.
    f.list->mqsSelectedKey = QStringLiteral("a");
    testsupport::QtMessageCapture capture;
    f.list->dump();
    // Each ordered key gives a position line, then a detail line with its order number, node and
    // code; b comes first because its order 0 is unnumbered.
    EXPECT_EQ(capture.messages(), QStringList({"=== dump('users') ===", "[1]\t'b'", "\t[0] \t'n2'\t'b'\t''", "[2]\t'a'",
                                               "\t[2]*\t'n1'\t'a'\t''", "[3]\t'gone'"}));
    // Dumping a key with no element logs nothing.
    EXPECT_TRUE(f.log.entries().isEmpty());
}

} // namespace
