// The link lists of every desktop: one table of operations on a map loaded
// from two desktops (duplicates, unknown desktops, empty arguments, renames
// and removals, order, clear), the records the lists hold, the lazy order,
// and the debug lines with the flag taken at construction. Desktop and link
// objects are bound to a desktops tree over the generated schema set.
#include "Interfaces/DataInterface/OZRIDesktopLinkListMap.h"

#include "Interfaces/DataInterface/Generated/AutoGenIf_Desktop.h"
#include "Interfaces/DataInterface/Generated/AutoGenIf_Link.h"
#include "Interfaces/DataInterface/PresentationProperties.h"
#include "panel/DebugHelper.h"
#include "tests/Interfaces/DataInterface/ClassTestEngine.h"
#include "tests/support/EventLogMatch.h"
#include "tests/support/QtMessageCapture.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QMap>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

using dataclasstest::ClassTestEngine;
using testsupport::entriesMatch;
using testsupport::ExpectedEntry;

ExpectedEntry mapError(const QString& key, const QString& hint)
{
    // Map errors carry level E, code 45 and the map's source; mapWarning differs only in the
    // level.
    return ExpectedEntry{'E', 45, QStringLiteral("Interfaces/DataInterface/OZRIDesktopLinkListMap"), key, hint};
}

ExpectedEntry mapWarning(const QString& key, const QString& hint)
{
    return ExpectedEntry{'W', 45, QStringLiteral("Interfaces/DataInterface/OZRIDesktopLinkListMap"), key, hint};
}

ExpectedEntry listWarning(const QString& key, const QString& hint)
{
    // Reports with code 30 from the OZRISortedList source, which some map operations also produce,
    // e.g. a missing link code.
    return ExpectedEntry{'W', 30, QStringLiteral("Interfaces/DataInterface/OZRISortedList"), key, hint};
}

// One stored link: its code and order; its password is "pw-" and the code.
struct StoredLink
{
    // Written as Description/Identification/Code; it is the link's key in its desktop's list.
    QString code;
    // Written as Presentation/Order; it decides the place in the list before the code does.
    int order;
};

QString password(const QString& code)
{
    // Every desktop and link password starts with pw-, so the debug test can search the output for
    // that prefix.
    return QStringLiteral("pw-") + code;
}

QJsonObject linkElement(const StoredLink& link)
{
    // One element of a desktop's Link array in the shape the link binding reads: description with
    // code, order and password, a resource entry, and the removed flag false.
    return QJsonObject{
        {QStringLiteral("Description"),
         QJsonObject{{QStringLiteral("Identification"), QJsonObject{{QStringLiteral("Code"), link.code}}},
                     {QStringLiteral("Presentation"), QJsonObject{{QStringLiteral("Order"), link.order}}},
                     {QStringLiteral("Access"), QJsonObject{{QStringLiteral("Password"), password(link.code)}}}}},
        {QStringLiteral("Resource"), QJsonObject{{QStringLiteral("Orig"), link.code + QStringLiteral(".png")},
                                                 {QStringLiteral("Path"), QStringLiteral("pictures")},
                                                 {QStringLiteral("Type"), QStringLiteral("pic")}}},
        {QStringLiteral("ArrayEntryRemoved"), false}};
}

QJsonObject desktopDocument(const QString& code, const QList<StoredLink>& links)
{
    // Links keep the given order, so the element's position is the index the link binding is
    // given.
    QJsonArray elements;
    for (const StoredLink& link : links)
        elements.append(linkElement(link));
    const QJsonObject description{
        {QStringLiteral("Identification"), QJsonObject{{QStringLiteral("Code"), code}}},
        {QStringLiteral("Access"), QJsonObject{{QStringLiteral("Password"), password(code)}}}};
    return QJsonObject{{QStringLiteral("Desktop"),
                        QJsonObject{{QStringLiteral("Description"), description},
                                    {QStringLiteral("List"), QJsonObject{{QStringLiteral("Link"), elements}}}}}};
}

// A desktops tree of two desktops: node n1 with the code Desk-1 and five
// links, node n2 with Desk-2 and one link.
const QList<StoredLink> kDesk1Links = {{"Kiln", 0}, {"Zeta", 2}, {"Atelier", 0}, {"Moss", 2}, {"Beta", 1}};
// Worked from kDesk1Links: order 0 sorted by code gives Atelier, Kiln; then Beta with 1; then
// order 2 by code gives Moss, Zeta.
const QStringList kDesk1Order = {"Atelier", "Kiln", "Beta", "Moss", "Zeta"};

// The map under test over the desktops tree, with its own engine and owner.
struct MapFixture
{
    // Supplies the parser and log the bindings use, and the loaded flag each test asserts first.
    ClassTestEngine engine;
    // Parent of every record the map builds; records() counts its children.
    QObject owner;
    // Tree keys are node names; the codes Desk-1 and Desk-2 live inside, so a node name is not a
    // desktop code.
    QJsonObject tree{{QStringLiteral("n1"), desktopDocument(QStringLiteral("Desk-1"), kDesk1Links)},
                     {QStringLiteral("n2"), desktopDocument(QStringLiteral("Desk-2"), {{"Glaze", 0}})}};
    // The map logs into the engine's log and gives its records the owner as parent.
    std::unique_ptr<OZRIDesktopLinkListMap> map = std::make_unique<OZRIDesktopLinkListMap>(&engine.log, &owner);

    // A desktop object bound to the node's desktop, its members read.
    std::unique_ptr<AutoGenIf_Desktop> desktop(QString& node)
    {
        // The binding receives the address of node, so callers pass a string that lives at least
        // as long as the binding; boxing in reads the members so the map can see the code.
        auto object = std::make_unique<AutoGenIf_Desktop>(&tree, &engine.parser, &engine.log, &node, nullptr, true, 1);
        object->boxIntoClassMemberFromDataObject();
        return object;
    }
    // A link object bound to the node's link of that index, its members read.
    std::unique_ptr<AutoGenIf_Link> link(QString& node, int& index)
    {
        // Same as desktop, with the address of the index in the desktop's Link array as well.
        auto object =
            std::make_unique<AutoGenIf_Link>(&tree, &engine.parser, &engine.log, &node, &index, nullptr, true, 1);
        object->boxIntoClassMemberFromDataObject();
        return object;
    }
    bool addDesktop(const QString& node)
    {
        // A local copy, since the binding is given the address of its node string.
        QString ref = node;
        return map->add(*desktop(ref));
    }
    bool addLink(const QString& desktopCode, const QString& node, int index)
    {
        QString ref = node;
        int linkIndex = index;
        // Returns whether the map took the link into that desktop's list.
        return map->add(desktopCode, *link(ref, linkIndex));
    }
    // Both desktops and all their links, as the desktop administration loads
    // them; the collector is emptied of the binding's reports.
    void load()
    {
        // Every add must succeed and nothing may be logged, otherwise each case would start from a
        // different state.
        EXPECT_TRUE(addDesktop(QStringLiteral("n1")));
        EXPECT_TRUE(addDesktop(QStringLiteral("n2")));
        for (int i = 0; i < kDesk1Links.size(); ++i)
            EXPECT_TRUE(addLink(QStringLiteral("Desk-1"), QStringLiteral("n1"), i)) << i;
        EXPECT_TRUE(addLink(QStringLiteral("Desk-2"), QStringLiteral("n2"), 0));
        EXPECT_TRUE(engine.log.entries().isEmpty());
        // Emptied so each case's expected reports cover only its own operations.
        engine.log.clear();
    }
    // Each record is a child of the owner, as RecordsCarryTheLinksMembersAndIndex checks, so this
    // counts records.
    int records() const { return owner.children().size(); }
};

// ------------------------------------------------------------- the table

struct MapCase
{
    // Shown through SCOPED_TRACE, so a failure names its case.
    const char* name;
    // The operations under test; their results in sequence.
    std::function<QList<bool>(MapFixture&)> run;
    // One entry per operation in run, in the same order.
    QList<bool> results;
    // The link lists the map then gives; every other desktop code gives the
    // empty list.
    QMap<QString, QStringList> lists;
    QList<ExpectedEntry> reports;
};

// The lists right after load(), before a case changes anything.
const QMap<QString, QStringList> kLoaded = {{"Desk-1", kDesk1Order}, {"Desk-2", {"Glaze"}}};

std::vector<MapCase> mapCases()
{
    // Each case runs on a freshly built and loaded fixture.
    return {
        {"loaded: order 0 first by code, then by order, equal orders by code",
         [](MapFixture&) { return QList<bool>(); },
         {},
         kLoaded,
         {}},
        {"a duplicate desktop keeps the first list",
         [](MapFixture& f) {
             // n3 declares the already held code Desk-1: refused with a warning, and Desk-1's list
             // is unchanged.
             f.tree.insert(QStringLiteral("n3"), desktopDocument(QStringLiteral("Desk-1"), {}));
             return QList<bool>{f.addDesktop(QStringLiteral("n3"))};
         },
         {false},
         kLoaded,
         {mapWarning("Desk-1", "duplicate key")}},
        {"a link for an unknown desktop",
         [](MapFixture& f) {
             // An unknown code and a node name used as a code are both refused without a report.
             return QList<bool>{f.addLink(QStringLiteral("Desk-9"), QStringLiteral("n1"), 0),
                                f.addLink(QStringLiteral("n1"), QStringLiteral("n1"), 0)};
         },
         {false, false},
         kLoaded,
         {}},
        {"a link whose stored code is listed, also under another current code",
         [](MapFixture& f) {
             // Index 2 of n1 is Atelier, which is already listed under Desk-1.
             QString node = QStringLiteral("n1");
             int index = 2;
             std::unique_ptr<AutoGenIf_Link> link = f.link(node, index);
             const bool listed = f.map->add(QStringLiteral("Desk-1"), *link);
             // The second add, after the binding's code is set to Fresh, is refused too, and no
             // Fresh entry appears in the list.
             link->setDesktopListLinkDescriptionIdentificationCode(QStringLiteral("Fresh"));
             return QList<bool>{listed, f.map->add(QStringLiteral("Desk-1"), *link)};
         },
         {false, false},
         kLoaded,
         {}},
        {"a link added to an empty desktop",
         [](MapFixture& f) {
             // Desk-3 starts empty, and n2's link Glaze is added to it, so Glaze is listed under
             // both desktops.
             f.tree.insert(QStringLiteral("n3"), desktopDocument(QStringLiteral("Desk-3"), {}));
             return QList<bool>{f.addDesktop(QStringLiteral("n3")),
                                f.addLink(QStringLiteral("Desk-3"), QStringLiteral("n2"), 0)};
         },
         {true, true},
         {{"Desk-1", kDesk1Order}, {"Desk-2", {"Glaze"}}, {"Desk-3", {"Glaze"}}},
         {}},
        {"a link just boxed in: listed, for an unknown desktop, an empty code, an empty desktop",
         [](MapFixture& f) {
             // An empty desktop, added only after the first three calls.
             f.tree.insert(QStringLiteral("n3"), desktopDocument(QStringLiteral("Desk-3"), {}));
             QString node = QStringLiteral("n2");
             int index = 0;
             std::unique_ptr<AutoGenIf_Link> link = f.link(node, index);
             OZRIDesktopLinkListMap& m = *f.map;
             // addBoxedIn refuses a link already listed, an unknown desktop (silently) and an
             // empty code (with an error under add); once Desk-3 exists it accepts the link.
             return QList<bool>{m.addBoxedIn(QStringLiteral("Desk-2"), *link),
                                m.addBoxedIn(QStringLiteral("Desk-9"), *link), m.addBoxedIn(QString(), *link),
                                f.addDesktop(QStringLiteral("n3")), m.addBoxedIn(QStringLiteral("Desk-3"), *link)};
         },
         {false, false, false, true, true},
         {{"Desk-1", kDesk1Order}, {"Desk-2", {"Glaze"}}, {"Desk-3", {"Glaze"}}},
         {mapError("add", "empty code")}},
        {"every empty argument",
         [](MapFixture& f) {
             OZRIDesktopLinkListMap& m = *f.map;
             // Each empty argument is refused with one error keyed by the method name, in call
             // order; the hints show the argument order renameDesktopLinkCode(desktop, new link,
             // old link) and renameDesktopCode(new, old).
             return QList<bool>{
                 f.addLink(QString(), QStringLiteral("n1"), 0),
                 m.removeDesktopCode(QString()),
                 m.removeLinkCode(QString(), QStringLiteral("Kiln")),
                 m.removeLinkCode(QStringLiteral("Desk-1"), QString()),
                 m.renameDesktopLinkCode(QString(), QStringLiteral("New"), QStringLiteral("Kiln")),
                 m.renameDesktopLinkCode(QStringLiteral("Desk-1"), QString(), QStringLiteral("Kiln")),
                 m.renameDesktopLinkCode(QStringLiteral("Desk-1"), QStringLiteral("New"), QString()),
                 m.renameDesktopCode(QString(), QStringLiteral("Desk-1")),
                 m.renameDesktopCode(QStringLiteral("Desk-3"), QString()),
                 m.reorderedDesktopLinks(QString()),
             };
         },
         {false, false, false, false, false, false, false, false, false, false},
         kLoaded,
         {mapError("add", "empty code"), mapError("removeDesktopCode", "empty code"),
          mapError("removeLinkCode", "empty desktop code"), mapError("removeLinkCode", "empty link code"),
          mapError("renameDesktopLinkCode", "empty desktop code"),
          mapError("renameDesktopLinkCode", "empty new link code"),
          mapError("renameDesktopLinkCode", "empty old link code"),
          mapError("renameDesktopCode", "empty new desktop code"),
          mapError("renameDesktopCode", "empty old desktop code"),
          mapError("reorderedDesktopLinks", "empty new desktop code")}},
        {"an unknown desktop in the changing operations",
         [](MapFixture& f) {
             OZRIDesktopLinkListMap& m = *f.map;
             // Keys join desktop and link codes with '/', e.g. Desk-9/Kiln; renameDesktopCode
             // reports old/new as Desk-9/Desk-8.
             return QList<bool>{
                 m.removeDesktopCode(QStringLiteral("Desk-9")),
                 m.removeLinkCode(QStringLiteral("Desk-9"), QStringLiteral("Kiln")),
                 m.renameDesktopLinkCode(QStringLiteral("Desk-9"), QStringLiteral("New"), QStringLiteral("Kiln")),
                 m.renameDesktopCode(QStringLiteral("Desk-8"), QStringLiteral("Desk-9")),
                 m.reorderedDesktopLinks(QStringLiteral("Desk-9")),
             };
         },
         {false, false, false, false, false},
         kLoaded,
         {mapError("Desk-9", "failed to remove"), mapError("Desk-9/Kiln", "failed to remove"),
          mapError("Desk-9/Kiln", "failed to rename link code"), mapError("Desk-9/Desk-8", "failed to rename desktop code"),
          mapError("Desk-9", "failed to reorder desktop code")}},
        {"renameDesktopCode moves the list",
         [](MapFixture& f) {
             // New code first: Desk-1's list moves to Desk-3, and Desk-1 then gives the empty
             // list.
             return QList<bool>{f.map->renameDesktopCode(QStringLiteral("Desk-3"), QStringLiteral("Desk-1"))};
         },
         {true},
         {{"Desk-3", kDesk1Order}, {"Desk-2", {"Glaze"}}},
         {}},
        {"renameDesktopCode onto a held code replaces that list",
         [](MapFixture& f) {
             // Desk-1 is renamed onto the held Desk-2: Glaze's record goes, leaving five records,
             // and looking Glaze up logs the list's warning.
             const bool renamed = f.map->renameDesktopCode(QStringLiteral("Desk-2"), QStringLiteral("Desk-1"));
             EXPECT_EQ(f.records(), kDesk1Links.size());
             EXPECT_EQ(f.map->getLinkPropertyByDesktopLinkCode(QStringLiteral("Desk-2"), QStringLiteral("Glaze")),
                       nullptr);
             return QList<bool>{renamed};
         },
         {true},
         {{"Desk-2", kDesk1Order}},
         {listWarning("Glaze", "key missed")}},
        {"renameDesktopCode onto its own code",
         [](MapFixture& f) {
             // Renaming onto its own code succeeds and changes nothing.
             return QList<bool>{f.map->renameDesktopCode(QStringLiteral("Desk-1"), QStringLiteral("Desk-1"))};
         },
         {true},
         kLoaded,
         {}},
        {"removeDesktopCode",
         [](MapFixture& f) {
             // Removing Desk-1 takes its five records with it, leaving only Glaze.
             const bool removed = f.map->removeDesktopCode(QStringLiteral("Desk-1"));
             EXPECT_EQ(f.records(), 1);
             return QList<bool>{removed};
         },
         {true},
         {{"Desk-2", {"Glaze"}}},
         {}},
        {"removeLinkCode of a listed link, before and after the order is read",
         [](MapFixture& f) {
             // Moss is removed before the order is read, Atelier after; both removals hold in the
             // final list.
             const bool first = f.map->removeLinkCode(QStringLiteral("Desk-1"), QStringLiteral("Moss"));
             f.map->getLinkListByDesktopCode(QStringLiteral("Desk-1"));
             return QList<bool>{first, f.map->removeLinkCode(QStringLiteral("Desk-1"), QStringLiteral("Atelier"))};
         },
         {true, true},
         {{"Desk-1", {"Kiln", "Beta", "Zeta"}}, {"Desk-2", {"Glaze"}}},
         {}},
        {"removeLinkCode of a missing link: the list's warning",
         [](MapFixture& f) {
             // The map returns true and passes on the sorted list's two warnings for the missing
             // code.
             return QList<bool>{f.map->removeLinkCode(QStringLiteral("Desk-1"), QStringLiteral("Nope"))};
         },
         {true},
         kLoaded,
         {listWarning("Nope", "key missed"), listWarning("Nope", "missing key")}},
        {"a renamed link keeps its place, before and after the order is read",
         [](MapFixture& f) {
             // Atelier renamed to Zulu stays first and Zeta renamed to Alpha stays last: a rename
             // does not re-sort by the new code.
             const bool first =
                 f.map->renameDesktopLinkCode(QStringLiteral("Desk-1"), QStringLiteral("Zulu"), QStringLiteral("Atelier"));
             f.map->getLinkListByDesktopCode(QStringLiteral("Desk-1"));
             return QList<bool>{first, f.map->renameDesktopLinkCode(QStringLiteral("Desk-1"), QStringLiteral("Alpha"),
                                                                   QStringLiteral("Zeta"))};
         },
         {true, true},
         {{"Desk-1", {"Zulu", "Kiln", "Beta", "Moss", "Alpha"}}, {"Desk-2", {"Glaze"}}},
         {}},
        {"a link renamed by its record's own code",
         [](MapFixture& f) {
             const PresentationProperties* record =
                 f.map->getLinkPropertyByDesktopLinkCode(QStringLiteral("Desk-1"), QStringLiteral("Kiln"));
             const bool renamed =
                 f.map->renameDesktopLinkCode(QStringLiteral("Desk-1"), QStringLiteral("Oven"), record->getCode());
             f.map->removeLinkCode(QStringLiteral("Desk-1"), QStringLiteral("Oven"));
             // The owner still holds five records after the rename and the remove.
             EXPECT_EQ(f.records(), kDesk1Links.size());
             return QList<bool>{renamed};
         },
         {true},
         {{"Desk-1", {"Atelier", "Beta", "Moss", "Zeta"}}, {"Desk-2", {"Glaze"}}},
         {}},
        {"a link renamed onto a listed code or from a missing one",
         [](MapFixture& f) {
             OZRIDesktopLinkListMap& m = *f.map;
             // Renaming onto the held Kiln gives the list's warning; renaming from the missing
             // Nope gives its error, with code 30 and level E.
             return QList<bool>{
                 m.renameDesktopLinkCode(QStringLiteral("Desk-1"), QStringLiteral("Kiln"), QStringLiteral("Atelier")),
                 m.renameDesktopLinkCode(QStringLiteral("Desk-1"), QStringLiteral("New"), QStringLiteral("Nope")),
             };
         },
         {false, false},
         kLoaded,
         {listWarning("Kiln", "key exists already"),
          ExpectedEntry{'E', 30, QStringLiteral("Interfaces/DataInterface/OZRISortedList"), "Nope",
                        "replacement key missed"}}},
        {"reorderedDesktopLinks after a rename",
         [](MapFixture& f) {
             f.map->renameDesktopLinkCode(QStringLiteral("Desk-1"), QStringLiteral("Zulu"), QStringLiteral("Atelier"));
             // Reordering sorts Zulu among the order-0 links by code, so it lands after Kiln.
             return QList<bool>{f.map->reorderedDesktopLinks(QStringLiteral("Desk-1"))};
         },
         {true},
         {{"Desk-1", {"Kiln", "Zulu", "Beta", "Moss", "Zeta"}}, {"Desk-2", {"Glaze"}}},
         {}},
        {"clear",
         [](MapFixture& f) {
             f.map->clear();
             // clear leaves the owner with no records, and every probe gives the empty list.
             EXPECT_EQ(f.records(), 0);
             return QList<bool>();
         },
         {},
         {},
         {}},
    };
}

TEST(OZRIDesktopLinkListMapTest, OperationsOnTwoLoadedDesktops)
{
    // Probes cover held, new, unknown, node-name and empty codes; any code missing from the case's
    // lists must give the empty list, since QMap::value returns an empty default.
    const QStringList probes = {"Desk-1", "Desk-2", "Desk-3", "Desk-8", "Desk-9", "n1", ""};
    for (const MapCase& c : mapCases()) {
        SCOPED_TRACE(c.name);
        // A new fixture per case keeps one case's changes out of the next.
        MapFixture f;
        ASSERT_TRUE(f.engine.loaded);
        f.load();

        // The results list compares every operation's return value in order.
        EXPECT_EQ(c.run(f), c.results);

        EXPECT_TRUE(entriesMatch(f.engine.log, c.reports));
        // Reading the lists last also triggers any pending reordering.
        for (const QString& code : probes)
            EXPECT_EQ(f.map->getLinkListByDesktopCode(code), c.lists.value(code)) << code.toStdString();
    }
}

// ------------------------------------------------------------ the records

// A record is built from the link's members as the list's parent's child:
// not read-only, not hidden, with the link's index; its password stays in
// the record.
TEST(OZRIDesktopLinkListMapTest, RecordsCarryTheLinksMembersAndIndex)
{
    MapFixture f;
    ASSERT_TRUE(f.engine.loaded);
    f.load();

    for (int i = 0; i < kDesk1Links.size(); ++i) {
        const QString& code = kDesk1Links[i].code;
        SCOPED_TRACE(code.toStdString());
        // Looked up by the stored code, so each record matches one entry of kDesk1Links.
        const PresentationProperties* record =
            f.map->getLinkPropertyByDesktopLinkCode(QStringLiteral("Desk-1"), code);
        ASSERT_NE(record, nullptr);
        // The map's owner is the record's parent.
        EXPECT_EQ(record->parent(), &f.owner);
        EXPECT_EQ(record->getCode(), code);
        // The stored int order is compared as the record's unsigned order.
        EXPECT_EQ(record->getOrder(), uint(kDesk1Links[i].order));
        // The level-A index is the link's position in n1's Link array.
        EXPECT_EQ(record->getLevelAIndex(), i);
        EXPECT_EQ(record->getNode(), QStringLiteral("n1"));
        EXPECT_EQ(record->getPassword(), password(code));
        EXPECT_FALSE(record->getReadOnly());
        EXPECT_FALSE(record->getHiddenEnable());
    }
    // An unknown desktop gives nullptr without a report.
    EXPECT_EQ(f.map->getLinkPropertyByDesktopLinkCode(QStringLiteral("Desk-9"), QStringLiteral("Kiln")), nullptr);
    EXPECT_TRUE(f.engine.log.entries().isEmpty());
    // A held desktop without the link gives nullptr and the list's warning.
    EXPECT_EQ(f.map->getLinkPropertyByDesktopLinkCode(QStringLiteral("Desk-2"), QStringLiteral("Kiln")), nullptr);
    EXPECT_TRUE(entriesMatch(f.engine.log, {listWarning("Kiln", "key missed")}));
}

// The order is computed when it is read after a change, not on every read:
// new orders written into the records show only after
// reorderedDesktopLinks.
TEST(OZRIDesktopLinkListMapTest, ListsReorderOnlyAfterAChange)
{
    MapFixture f;
    ASSERT_TRUE(f.engine.loaded);
    f.load();
    // Reading here sets the order, so no change is pending afterwards.
    ASSERT_EQ(f.map->getLinkListByDesktopCode(QStringLiteral("Desk-1")), kDesk1Order);

    QString node = QStringLiteral("n1");
    int index = 2;
    std::unique_ptr<AutoGenIf_Link> atelier = f.link(node, index);
    // A second binding on Atelier (index 2) gets order 9, and a record built from it overwrites
    // the listed record in place.
    atelier->setDesktopListLinkDescriptionPresentationOrder(9);
    *f.map->getLinkPropertyByDesktopLinkCode(QStringLiteral("Desk-1"), QStringLiteral("Atelier")) =
        PresentationProperties(*atelier, false, false, nullptr);

    // Writing a record is not a change the map sees, so the old order is still returned.
    EXPECT_EQ(f.map->getLinkListByDesktopCode(QStringLiteral("Desk-1")), kDesk1Order);
    EXPECT_TRUE(f.map->reorderedDesktopLinks(QStringLiteral("Desk-1")));
    // After reorderedDesktopLinks, Atelier with order 9 moves after Zeta's 2.
    EXPECT_EQ(f.map->getLinkListByDesktopCode(QStringLiteral("Desk-1")),
              QStringList({"Kiln", "Beta", "Moss", "Zeta", "Atelier"}));
    EXPECT_TRUE(f.engine.log.entries().isEmpty());
}

// ------------------------------------------------------------ debug lines

// Resets the process-wide debug flag when a case ends.
struct DebugFlagReset
{
    // Runs even when an assertion ends the case early, so the next case and test start with the
    // flag off.
    ~DebugFlagReset() { DebugHelper::instance()->setDebuggingActivated(false); }
};

struct DebugCase
{
    const char* name;
    // The flag's value while the map is constructed.
    bool atConstruction;
    // The flag's value while the operations run.
    bool afterwards;
    // The expected debug lines, in call order.
    QStringList lines;
};

// The flag counts as it was when the map was made. The getters and clear
// write nothing; no line holds a password.
TEST(OZRIDesktopLinkListMapTest, DebugLinesFollowTheFlagAtConstruction)
{
    // One line per changing call, in call order; the desktop add shows the node and code separated
    // by tabs, and link calls show their arguments quoted.
    const QStringList allLines = {
        "add\t'n1'\t'Desk-1'",
        "add('Desk-1', 'Kiln')",
        "add('Desk-1', 'Zeta')",
        "removeLinkCode('Desk-1', 'Zeta')",
        "renameDesktopLinkCode('Desk-1', 'Oven', 'Kiln')",
        "reorderedDesktopLinks('Desk-1')",
        "renameDesktopCode('Desk-5', 'Desk-1')",
        "removeDesktopCode('Desk-5')",
    };
    // The flag on only after construction gives no lines, showing the map reads it once.
    const std::vector<DebugCase> cases = {
        {"on at construction", true, false, allLines},
        {"on only afterwards", false, true, {}},
    };
    for (const DebugCase& c : cases) {
        SCOPED_TRACE(c.name);
        DebugFlagReset reset;
        MapFixture f;
        ASSERT_TRUE(f.engine.loaded);
        QString node = QStringLiteral("n1");
        // Positions in kDesk1Links: Kiln is index 0 and Zeta index 1.
        int kiln = 0;
        int zeta = 1;
        // The bindings are made before the flag is set and before capture starts, so only the
        // map's own lines are recorded.
        std::unique_ptr<AutoGenIf_Desktop> desktop = f.desktop(node);
        std::unique_ptr<AutoGenIf_Link> link0 = f.link(node, kiln);
        std::unique_ptr<AutoGenIf_Link> link1 = f.link(node, zeta);
        DebugHelper::instance()->setDebuggingActivated(c.atConstruction);
        // A map separate from the fixture's, so it is constructed under this case's flag value.
        OZRIDesktopLinkListMap map(&f.engine.log, &f.owner);
        DebugHelper::instance()->setDebuggingActivated(c.afterwards);
        testsupport::QtMessageCapture capture;

        EXPECT_TRUE(map.add(*desktop));
        EXPECT_TRUE(map.add(QStringLiteral("Desk-1"), *link0));
        EXPECT_TRUE(map.add(QStringLiteral("Desk-1"), *link1));
        // The getters must not add lines; allLines has none for them.
        EXPECT_EQ(map.getLinkListByDesktopCode(QStringLiteral("Desk-1")), QStringList({"Kiln", "Zeta"}));
        EXPECT_NE(map.getLinkPropertyByDesktopLinkCode(QStringLiteral("Desk-1"), QStringLiteral("Zeta")), nullptr);
        EXPECT_TRUE(map.removeLinkCode(QStringLiteral("Desk-1"), QStringLiteral("Zeta")));
        EXPECT_TRUE(map.renameDesktopLinkCode(QStringLiteral("Desk-1"), QStringLiteral("Oven"), QStringLiteral("Kiln")));
        EXPECT_TRUE(map.reorderedDesktopLinks(QStringLiteral("Desk-1")));
        // New code first: Desk-1 becomes Desk-5, which is then removed.
        EXPECT_TRUE(map.renameDesktopCode(QStringLiteral("Desk-5"), QStringLiteral("Desk-1")));
        EXPECT_TRUE(map.removeDesktopCode(QStringLiteral("Desk-5")));
        map.clear();

        EXPECT_EQ(capture.complaints(), c.lines);
        // No captured message may contain the password prefix.
        EXPECT_EQ(capture.count(QStringLiteral("pw-")), 0);
        // None of these operations may log anything.
        EXPECT_TRUE(f.engine.log.entries().isEmpty());
    }
}

} // namespace
