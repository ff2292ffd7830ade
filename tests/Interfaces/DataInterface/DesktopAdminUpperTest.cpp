// The desktop service as the data store's upper administration: the class
// types of the notifications and validation requests, the refresh of the
// selected desktop's and link's list entries, the selected desktop's
// folder and the service's leaving.

#include "DataKeeping/Access/EventLog.h"
#include "Interfaces/DataInterface/DataStoreAccess.h"
#include "Interfaces/DataInterface/DataStoreParser.h"
#include "Interfaces/DataInterface/DesktopAdmin.h"
#include "Interfaces/DataInterface/PresentationProperties.h"
#include "tests/Interfaces/DataInterface/DesktopRoot.h"
#include "tests/Interfaces/DataInterface/Generated/TestDataObject.h"
#include "tests/Interfaces/DataInterface/StoreRoot.h"

#include <gtest/gtest.h>

#include <QQmlEngine>

#include <memory>

namespace {

using datastoretest::StoreRoot;
using desktoptest::desktopEntry;
using desktoptest::link;
using desktoptest::writeDesktop;
using testsupport::ExpectedEntry;

// Relative path of the desktops root inside the store root. It is used for the collection file and
// as the base of the expected selected-desktop path.
const QString kDesktops = QStringLiteral("data/desktop");

// A data object of any class type.
class TypedObject : public datamodeltest::BareDataObject
{
public:
    // The data object, the parser and the type come from the test; the remaining base arguments
    // are fixed as empty, zero and null.
    TypedObject(QJsonObject* data, GenericParser* parser, int type)
        : BareDataObject(data, parser, QString(), 0, nullptr)
        , miType(type)
    {}

    // This name is the key of the expected log entries for class types 0, 14 and 16.
    const char* getClassName() const override { return "TypedObject"; }
    // Returns the type given at construction, so one class can take the place of any class type
    // the service tells apart.
    int getClassType() const override { return miType; }

private:
    int miType;
};

class DesktopUpperAdminTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The settings and both desktops are written before init, so the store reads them all at
        // start-up.
        ASSERT_TRUE(root.writeSettings(QString(), QStringLiteral("<GuiType>1</GuiType>")));
        // Desktop folder "A" has code "Alpha" and order 1, with links L1 (order 1) and L2 (path
        // b.pdf). The refresh tests start from exactly these values.
        ASSERT_TRUE(writeDesktop(root, "A", "Alpha", 1, {link("L1", 1, "pic", "a.png"), link("L2", 2, "pdf", "b.pdf")}));
        ASSERT_TRUE(writeDesktop(root, "B", "Beta", 2, {}));
        ASSERT_TRUE(root.init(access));
    }

    DesktopAdmin* admin() { return access.getDesktopAdmin(); }
    DataStoreParser* store() { return access.getDataStoreParser(); }

    StoreRoot root;
    QQmlEngine engine;
    // Declared after the engine, so the engine already exists when it is passed here.
    DataStoreAccess access{&engine};
};

// A class type and the log entries each of the two operations must leave for it. An empty list
// means no entry at all.
struct ClassTypeRow
{
    int type;
    QList<ExpectedEntry> entries;
};

// Both operations report alike for every class type but the exception.
TEST_F(DesktopUpperAdminTest, ClassTypeTable)
{
    // This hint is expected twice per operation for type -1, and once for a null object.
    const QString mistake = QStringLiteral("BAD: a programming mistake?");
    const QList<ExpectedEntry> unexpected{
        desktopEntry('W', 26, "TypedObject", "unexpected function pointer (case statement missing? error?)")};
    // Types 1 and 9 are not in the table; they are the service's own desktop and link types,
    // covered by the next test.
    const QList<ClassTypeRow> rows = {
        {-1, {}}, {0, {desktopEntry('W', 26, "TypedObject", "we have no serious case here, a programming mistake?")}},
        {2, {}},  {3, {}},  {4, {}},  {5, {}},  {6, {}},  {7, {}},  {8, {}},  {10, {}},
        {14, unexpected}, {16, unexpected},
    };
    EventLog log(false);
    // A separate service bound to its own log, so only its reports are compared.
    DesktopAdmin service(store(), &log);
    // One empty document serves every row; only the class type changes.
    QJsonObject data;
    for (const ClassTypeRow& row : rows) {
        SCOPED_TRACE(row.type);
        TypedObject object(&data, store()->engine(), row.type);
        for (const char* operation : {"notifyDataChanged", "validateDataObject"}) {
            SCOPED_TRACE(operation);
            // Cleared before each call, so each check sees that call's entries alone.
            log.clear();
            if (QByteArray(operation) == "notifyDataChanged")
                service.notifyDataChanged(&object, true);
            else
                service.validateDataObject(&object);
            QList<ExpectedEntry> expected = row.entries;
            // For type -1 the entries are keyed by the operation's name, not the class name, and
            // appear twice.
            if (row.type == -1)
                expected = {desktopEntry('W', 26, operation, mistake), desktopEntry('W', 26, operation, mistake)};
            EXPECT_TRUE(testsupport::entriesMatch(log, expected));
        }
    }
    // A null object gives a single entry keyed by the operation's name.
    for (const char* operation : {"notifyDataChanged", "validateDataObject"}) {
        log.clear();
        if (QByteArray(operation) == "notifyDataChanged")
            service.notifyDataChanged(nullptr, true);
        else
            service.validateDataObject(nullptr);
        EXPECT_TRUE(testsupport::entriesMatch(log, {desktopEntry('W', 26, operation, mistake)})) << operation;
    }
}

// Types 1 and 9: a written notification of the service's own link or
// desktop object brings its values into the list entries and the map; an
// unwritten one or another object changes nothing.
TEST_F(DesktopUpperAdminTest, OwnObjectsRefreshTheirEntries)
{
    ASSERT_TRUE(admin()->setSelectedDesktop(QStringLiteral("Alpha")));
    ASSERT_TRUE(admin()->setSelectedDesktopLink(QStringLiteral("L1")));
    QString node = QStringLiteral("A");
    int index = 0;
    // These desktop and link objects share the admin's desktops tree but are not its current
    // objects, so their notifications must change nothing.
    AutoGenIf_Desktop other(&admin()->desktopsTree(), store()->engine(), nullptr, &node, nullptr, true, 1);
    AutoGenIf_Link otherLink(&admin()->desktopsTree(), store()->engine(), nullptr, &node, &index, nullptr, true, 1);
    // The new orders 7 and 5 go into the shared tree. Boxing in all four objects then gives the
    // current desktop and link those values too, so only the notification decides whether the
    // entries change.
    ASSERT_TRUE(other.writeOrder(7));
    ASSERT_TRUE(otherLink.writeOrder(5));
    other.boxIntoClassMemberFromDataObject();
    otherLink.boxIntoClassMemberFromDataObject();
    admin()->getCurrentDesktop()->boxIntoClassMemberFromDataObject();
    admin()->getCurrentDesktopLink()->boxIntoClassMemberFromDataObject();

    // Notifying another object, or notifying the service's own objects with false, must leave both
    // orders at 1.
    admin()->notifyDataChanged(&other, true);
    admin()->notifyDataChanged(&otherLink, true);
    admin()->notifyDataChanged(admin()->getCurrentDesktop(), false);
    admin()->notifyDataChanged(admin()->getCurrentDesktopLink(), false);
    EXPECT_EQ(admin()->getDesktopProperties("Alpha")->getOrder(), 1u);
    EXPECT_EQ(admin()->getDesktopLinkProperties("L1")->getOrder(), 1u);

    // Only a written notification of the service's own objects copies 7 and 5 into the list
    // entries and into the per-desktop link map.
    admin()->notifyDataChanged(admin()->getCurrentDesktop(), true);
    admin()->notifyDataChanged(admin()->getCurrentDesktopLink(), true);
    EXPECT_EQ(admin()->getDesktopProperties("Alpha")->getOrder(), 7u);
    EXPECT_EQ(admin()->getDesktopLinkProperties("L1")->getOrder(), 5u);
    EXPECT_EQ(admin()->getLinkPropertyByDesktopLinkCode("Alpha", "L1")->getOrder(), 5u);
}

// The desktop object's box-out reaches the entries through the data store.
TEST_F(DesktopUpperAdminTest, BoxOutRefreshesThroughTheStore)
{
    ASSERT_TRUE(admin()->setSelectedDesktop(QStringLiteral("Alpha")));
    ASSERT_TRUE(admin()->setSelectedDesktopLink(QStringLiteral("L2")));
    // No notification is sent here; the box-out alone must carry order 9 and path new.pdf to the
    // service's entries.
    admin()->getCurrentDesktop()->setDesktopDescriptionPresentationOrder(9);
    ASSERT_TRUE(admin()->getCurrentDesktop()->boxOutOfClassMemberToDataObject());
    admin()->getCurrentDesktopLink()->setDesktopListLinkResourcePath(QStringLiteral("new.pdf"));
    ASSERT_TRUE(admin()->getCurrentDesktopLink()->boxOutOfClassMemberToDataObject());
    EXPECT_EQ(admin()->getDesktopProperties("Alpha")->getOrder(), 9u);
    EXPECT_EQ(admin()->getDesktopLinkProperties("L2")->getDlPath(), QStringLiteral("new.pdf"));
    EXPECT_EQ(admin()->getLinkPropertyByDesktopLinkCode("Alpha", "L2")->getDlPath(), QStringLiteral("new.pdf"));
}

TEST_F(DesktopUpperAdminTest, SelectedDesktopPath)
{
    EventLog log(false);
    DesktopAdmin service(store(), &log);
    // A fresh service with its own log and no desktop selected yet.
    service.loadDesktopHierarchy(root.path(kDesktops));
    log.clear();
    // A sentinel value that shows a failed query leaves the output untouched.
    QString path = QStringLiteral("unchanged");
    EXPECT_FALSE(service.getSelectedDesktopPath(path));
    EXPECT_EQ(path, QStringLiteral("unchanged"));
    EXPECT_TRUE(testsupport::entriesMatch(log, {desktopEntry('E', 36, "invalid", "no selected desktop")}));
    ASSERT_TRUE(service.setSelectedDesktop(QStringLiteral("Beta")));
    EXPECT_TRUE(service.getSelectedDesktopPath(path));
    // The path ends in the folder node "B", not the code "Beta".
    EXPECT_EQ(path, root.path(kDesktops) + "/B");
}

// Once the registered service is gone, a desktop object's notification
// stops at the data store.
TEST_F(DesktopUpperAdminTest, NotificationAfterTheServiceIsGone)
{
    // The fixture's admin leaves no upper admin registered. Loading the hierarchy below registers
    // the new service.
    ASSERT_EQ(store()->upperAdmin(), nullptr);
    ASSERT_TRUE(root.write(kDesktops + "/DesktopCollection.xml",
                           "<DesktopCollection><Selected Desktop=\"Alpha\"/></DesktopCollection>"));
    EventLog log(false);
    auto service = std::make_unique<DesktopAdmin>(store(), &log);
    service->loadDesktopHierarchy(root.path(kDesktops));
    ASSERT_EQ(store()->upperAdmin(), service.get());
    // The node is copied out so the desktop object has data that outlives the service.
    QJsonObject document = service->desktopsTree().value("A").toObject();
    // Destroying the service must clear its registration. The later box-out then succeeds without
    // reaching any service.
    service.reset();
    QString node = QStringLiteral("A");
    AutoGenIf_Desktop desktop(&document, store()->engine(), &log, &node, nullptr, false, 0);
    ASSERT_TRUE(desktop.boxIntoClassMemberFromDataObject());
    desktop.setDesktopDescriptionPresentationOrder(4);
    EXPECT_TRUE(desktop.boxOutOfClassMemberToDataObject());
    EXPECT_EQ(store()->upperAdmin(), nullptr);
}

} // namespace
