// The data store's answers to its data objects: the notifications by class
// number, the refresh of the list entries of the store's own objects, the
// hand-over of desktop-side notifications to the upper administration, the
// validation requests and the flush of the collected reports.

#include "Interfaces/DataInterface/DataStoreParser.h"

#include "Interfaces/DataInterface/DataStoreAccess.h"
#include "Interfaces/DataInterface/PresentationProperties.h"
#include "Interfaces/DataInterface/UpperAdminInterface.h"
#include "tests/Interfaces/DataInterface/Generated/TestDataObject.h"
#include "tests/Interfaces/DataInterface/SampleStore.h"
#include "tests/support/QtMessageCapture.h"
#include "tests/support/TestParser.h"

#include <gtest/gtest.h>

#include <QQmlEngine>

#include <stdexcept>

namespace {

using datastoretest::dumpedEntries;
using datastoretest::SampleStore;
using datastoretest::storeEntry;
using testsupport::ExpectedEntry;

// Class number that makes ClassedObject throw instead of answering; it lies below the range -1 to
// 16 that notifyAll walks, so only a test that asks for it by name reaches the exception.
const int kThrows = -2;

// A data object that tells the class number it is given (kThrows: throws
// when asked).
class ClassedObject : public datamodeltest::BareDataObject
{
public:
    // Every instance shares the fixture's data object, parser and log and passes the fixed name
    // "User" to the base, so the objects differ only in the class number they report.
    ClassedObject(QJsonObject* data, GenericParser* parser, EventLog* log, int classType)
        : BareDataObject(data, parser, QStringLiteral("User"), 0, log)
        , miClassType(classType)
    {}
    int getClassType() const override
    {
        // The store is expected to catch this and log an 'E' entry keyed "notifyDataChanged"
        // rather than let it escape the notification.
        if (miClassType == kThrows)
            throw std::runtime_error("class number");
        return miClassType;
    }

private:
    int miClassType;
};

// Records what the store hands upward: one (class number, written) pair per notification in call
// order, and a count of validation requests; it offers no desktop path.
class RecordingUpperAdmin : public UpperAdminInterface
{
public:
    void notifyDataChanged(AutoGenCommonBase* object, bool written) override
    {
        // Reads the class number at once, so the recorded list shows what the object reported when
        // it was handed over.
        notified.append(qMakePair(object->getClassType(), written));
    }
    void validateDataObject(AutoGenCommonBase*) override { ++validations; }
    bool getSelectedDesktopPath(QString&) override { return false; }

    QList<QPair<int, bool>> notified;
    int validations = 0;
};

class DataStoreParserNotificationTest : public ::testing::Test
{
protected:
    // The fixture keeps ownership in mObjects, so every returned pointer stays valid until the
    // test ends even after later calls grow the vector, since only the unique_ptr moves.
    ClassedObject* object(int classType)
    {
        mObjects.emplace_back(new ClassedObject(&mData, &mParser, &mLog, classType));
        return mObjects.back().get();
    }
    // Every class number, the unknown ones included.
    void notifyAll(bool written)
    {
        // Walks -1 through 16, that is 18 objects, then a null pointer; the desktop test expects
        // only three of these to reach an upper administration.
        for (int classType = -1; classType <= 16; ++classType)
            store.notifyDataChanged(object(classType), written);
        store.notifyDataChanged(nullptr, written);
    }
    // Each test compares a call against just the entries of the preceding step, so the dump is
    // relied on to return only what was logged since the last call.
    QList<ExpectedEntry> takeEntries() { return dumpedEntries(store.getEventLogAsJson()); }

    // Members are built in declaration order: the validator needs the log and the parser needs
    // both, so these three must stay in this order.
    EventLog mLog{false};
    OZRIValidator mValidator{&mLog};
    testsupport::TestParser mParser{&mLog, &mValidator};
    QJsonObject mData;
    std::vector<std::unique_ptr<ClassedObject>> mObjects;
    // The engine is declared before access so it exists when access is built from it and is
    // destroyed after it; store is a reference into access and is valid only as long as access
    // lives.
    QQmlEngine engine;
    DataStoreAccess access{&engine};
    DataStoreParser& store = *access.getDataStoreParser();
};

struct ClassCase
{
    int classType;
    // The hint of the warning, keyed by the class name; none when empty.
    QString hint;
};

// Matched word for word against the logged warning text, spelling included.
const QString kCommonBaseHint = QStringLiteral("we have no serious case here, a programming mistake?");
const QString kUnexpectedHint = QStringLiteral("unexpected function pointer (case statement missing? error?)");

// Expected outcome for class numbers 0 to 16: 0 gets the common-base hint, 14 and 16 the
// unexpected-function hint, and every other number is silent.
const QList<ClassCase> kClassCases = {
    {0, kCommonBaseHint},
    {1, {}},
    {2, {}},
    {3, {}},
    {4, {}},
    {5, {}},
    {6, {}},
    {7, {}},
    {8, {}},
    {9, {}},
    {10, {}},
    {11, {}},
    {12, {}},
    {13, {}},
    {14, kUnexpectedHint},
    {15, {}},
    {16, kUnexpectedHint},
};

TEST_F(DataStoreParserNotificationTest, NotificationsAreReportedByClassNumber)
{
    for (const ClassCase& classCase : kClassCases) {
        // Prints the class number with any failure inside this iteration.
        SCOPED_TRACE(classCase.classType);
        ClassedObject* notifying = object(classCase.classType);
        store.notifyDataChanged(notifying, true);
        QList<ExpectedEntry> expected;
        // A hinted class yields exactly one warning keyed by the object's own class name; a silent
        // one leaves the log empty.
        if (!classCase.hint.isEmpty())
            expected.append(storeEntry('W', QString::fromLatin1(notifying->getClassName()), classCase.hint));
        EXPECT_EQ(takeEntries(), expected);
    }
    const ExpectedEntry bad = storeEntry('W', QStringLiteral("notifyDataChanged"), "BAD: a programming mistake?");
    // A null object and the unknown class number -1 produce the same warning, keyed by the method
    // name instead of a class name.
    store.notifyDataChanged(nullptr, true);
    EXPECT_EQ(takeEntries(), QList<ExpectedEntry>{bad});
    store.notifyDataChanged(object(-1), false);
    EXPECT_EQ(takeEntries(), QList<ExpectedEntry>{bad});
    // A throwing getClassType is reported as an error, not a warning.
    store.notifyDataChanged(object(kThrows), false);
    EXPECT_EQ(takeEntries(), QList<ExpectedEntry>{storeEntry('E', QStringLiteral("notifyDataChanged"),
                                                             QStringLiteral("BAD: an exception catched"))});
}

TEST_F(DataStoreParserNotificationTest, DesktopNotificationsAreDroppedWithoutAnUpperAdministration)
{
    // Sent before any registration: the expectation below shows none of these are held back and
    // delivered later to the administration registered next.
    notifyAll(true);
    RecordingUpperAdmin first;
    store.setUpperAdmin(&first);
    notifyAll(false);
    // Of the 19 notifications only these three class numbers are forwarded, in the order notifyAll
    // walks them, each with its written flag unchanged.
    EXPECT_EQ(first.notified, (QList<QPair<int, bool>>{{AutoGenClassType_Link, false},
                                                       {AutoGenClassType_Desktop, false},
                                                       {AutoGenClassType_DesktopCollection, false}}));
}

// The first registration stays.
TEST_F(DataStoreParserNotificationTest, OnlyTheFirstUpperAdministrationRegisters)
{
    RecordingUpperAdmin first;
    RecordingUpperAdmin second;
    store.setUpperAdmin(&first);
    // Ignored, because an administration is already set.
    store.setUpperAdmin(&second);
    store.notifyDataChanged(object(AutoGenClassType_Desktop), true);
    EXPECT_EQ(first.notified, (QList<QPair<int, bool>>{{AutoGenClassType_Desktop, true}}));
    EXPECT_TRUE(second.notified.isEmpty());
}

TEST_F(DataStoreParserNotificationTest, ValidationRequestsOfKnownClassesAreAcceptedSilently)
{
    RecordingUpperAdmin upper;
    store.setUpperAdmin(&upper);
    for (const ClassCase& classCase : kClassCases) {
        SCOPED_TRACE(classCase.classType);
        ClassedObject* requesting = object(classCase.classType);
        // validateDataObject returns true exactly for the silent classes and false for the hinted
        // ones, logging the same warnings as a notification.
        EXPECT_EQ(store.validateDataObject(requesting, true), classCase.hint.isEmpty());
        QList<ExpectedEntry> expected;
        if (!classCase.hint.isEmpty())
            expected.append(storeEntry('W', QString::fromLatin1(requesting->getClassName()), classCase.hint));
        EXPECT_EQ(takeEntries(), expected);
    }
    // Null is refused with a warning keyed by the method name.
    EXPECT_FALSE(store.validateDataObject(nullptr, false));
    EXPECT_EQ(takeEntries(), QList<ExpectedEntry>{storeEntry('W', QStringLiteral("validateDataObject"),
                                                             QStringLiteral("BAD: a programming mistake?"))});
    // None of the requests reached the upper administration.
    EXPECT_EQ(upper.validations, 0);
}

TEST_F(DataStoreParserNotificationTest, CleanupPrintsTheReportsUnlessOnlyErasing)
{
    testsupport::QtMessageCapture capture;
    // With an empty log nothing is printed.
    store.cleanupStoredLog(false);
    EXPECT_TRUE(capture.messages().isEmpty());

    store.notifyDataChanged(nullptr, true);
    // Passing true erases the collected entry without printing it.
    store.cleanupStoredLog(true);
    EXPECT_TRUE(capture.messages().isEmpty());
    EXPECT_TRUE(takeEntries().isEmpty());

    store.notifyDataChanged(nullptr, true);
    // Passing false prints a header line and then one message per entry, here the single
    // null-notification warning, and also empties the log.
    store.cleanupStoredLog(false);
    ASSERT_EQ(capture.messages().size(), 2);
    EXPECT_EQ(capture.messages().at(0), QStringLiteral("=== cleanupLog() ==="));
    EXPECT_TRUE(capture.messages().at(1).contains(QStringLiteral("BAD: a programming mistake?")));
    EXPECT_TRUE(takeEntries().isEmpty());
}

// --- Refresh of the list entries over the sample data ---------------------------

class DataStoreParserRefreshTest : public ::testing::Test
{
protected:
    // An ASSERT here stops each test before its body if the sample store cannot be loaded.
    void SetUp() override { ASSERT_TRUE(sample.load()); }
    DataStoreParser& store() { return sample.store(); }

    // Declared before sample so the engine outlives it.
    QQmlEngine engine;
    SampleStore sample{&engine};
};

// Boxing in notifies without writing: nothing changes until the box-out.
TEST_F(DataStoreParserRefreshTest, SelectedUsersEntryFollowsItsStoredOrderAndStaysReadOnly)
{
    ASSERT_TRUE(store().setSelectedUser(QStringLiteral("OZRI")));
    const PresentationProperties* entry = store().getUserProperties(QStringLiteral("OZRI"));
    // Box-in alone must not move the list entry, which keeps the stored order 2.
    store().getCurrentUser()->setUserPresentationOrder(7);
    store().getCurrentUser()->boxIntoClassMemberFromDataObject();
    EXPECT_EQ(entry->getOrder(), 2u);
    // Set again so the box-out writes 7 whatever the box-in left in the member.
    store().getCurrentUser()->setUserPresentationOrder(7);
    ASSERT_TRUE(store().getCurrentUser()->boxOutOfClassMemberToDataObject());
    // The box-out writes the order into the data object and the entry follows it.
    EXPECT_EQ(entry->getOrder(), 7u);
    // The OZRI entry is expected read-only and not hideable.
    EXPECT_TRUE(entry->getReadOnly());
    EXPECT_FALSE(entry->getHiddenEnable());
    EXPECT_EQ(store().getUserNames(), (QStringList{"Labor", "OZRI"}));
    // The whole sequence logs nothing.
    EXPECT_TRUE(sample.takeEntries().isEmpty());
}

TEST_F(DataStoreParserRefreshTest, SelectedMaterialsAndProgramsEntriesFollowTheirStoredOrder)
{
    ASSERT_TRUE(store().setSelectedUser(QStringLiteral("OZRI")));
    ASSERT_TRUE(store().setSelectedMaterial(QStringLiteral("Ceramic")));
    ASSERT_TRUE(store().setSelectedProgram(QStringLiteral("Pressing")));
    // Material entries follow the material's description order once the material is boxed out.
    store().getCurrentMaterial()->setMaterialDescriptionPresentationOrder(9);
    ASSERT_TRUE(store().getCurrentMaterial()->boxOutOfClassMemberToDataObject());
    EXPECT_EQ(store().getMaterialProperties(QStringLiteral("Ceramic"))->getOrder(), 9u);
    EXPECT_TRUE(store().getMaterialProperties(QStringLiteral("Ceramic"))->getReadOnly());

    // The program order lives in the current press curve, but it is the program's box-out that
    // refreshes the program entry, here to 8.
    store().getCurrentPressCurve()->setMaterialListProgramPressPresentationOrder(8);
    ASSERT_TRUE(store().getCurrentProgram()->boxOutOfClassMemberToDataObject());
    EXPECT_EQ(store().getProgramProperties(QStringLiteral("Pressing"))->getOrder(), 8u);
    EXPECT_TRUE(sample.takeEntries().isEmpty());
}

// Only the store's own objects refresh entries.
TEST_F(DataStoreParserRefreshTest, TemporaryMaterialRefreshesNothing)
{
    ASSERT_TRUE(store().setSelectedUser(QStringLiteral("Labor")));
    ASSERT_TRUE(store().setSelectedMaterial(QStringLiteral("Layering")));
    const PresentationProperties* entry = store().getMaterialProperties(QStringLiteral("Layering"));
    const uint order = entry->getOrder();

    // A separate log, validator and parser, so the temporary object is not tied to the store's own
    // parser.
    EventLog log(false);
    OZRIValidator validator(&log);
    testsupport::TestParser parser(&log, &validator);
    // Copy of the store's tree; the temporary material edits this copy, not the store's data.
    QJsonObject data = QJsonObject::fromVariantMap(store().getRootData());
    QString node = QStringLiteral("Labor");
    // The entry's level-A index points the temporary object at the same material slot the entry
    // describes.
    int index = entry->getLevelAIndex();
    AutoGenIf_Material temporary(&data, &parser, &log, &node, &index, nullptr, true, 1);
    temporary.setMaterialDescriptionPresentationOrder(42);
    // Notified with written set, yet the entry keeps its saved order because the object is not one
    // of the store's own.
    store().notifyDataChanged(&temporary, true);
    EXPECT_EQ(entry->getOrder(), order);
    EXPECT_TRUE(sample.takeEntries().isEmpty());
}

} // namespace
