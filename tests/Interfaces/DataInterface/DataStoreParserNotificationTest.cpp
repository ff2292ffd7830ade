// The data store's answers to its data objects in their first form: the
// notifications of desktop-side objects go to the registered upper
// administration, everything else is accepted and left alone.

#include "Interfaces/DataInterface/DataStoreParser.h"

#include "Interfaces/DataInterface/DataStoreAccess.h"
#include "Interfaces/DataInterface/UpperAdminInterface.h"
#include "tests/Interfaces/DataInterface/Generated/TestDataObject.h"
#include "tests/support/TestParser.h"

#include <gtest/gtest.h>

#include <QQmlEngine>

namespace {

// A data object that tells the class number it is given.
class ClassedObject : public datamodeltest::BareDataObject
{
public:
    ClassedObject(QJsonObject* data, GenericParser* parser, EventLog* log, int classType)
        : BareDataObject(data, parser, QStringLiteral("User"), 0, log)
        , miClassType(classType)
    {}
    int getClassType() const override { return miClassType; }

private:
    int miClassType;
};

class RecordingUpperAdmin : public UpperAdminInterface
{
public:
    void notifyDataChanged(AutoGenCommonBase* object, bool written) override
    {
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
    ClassedObject* object(int classType)
    {
        mObjects.emplace_back(new ClassedObject(&mData, &mParser, &mLog, classType));
        return mObjects.back().get();
    }
    // Every class number, the unknown ones included.
    void notifyAll(bool written)
    {
        for (int classType = -1; classType <= 16; ++classType)
            store.notifyDataChanged(object(classType), written);
        store.notifyDataChanged(nullptr, written);
    }

    EventLog mLog{false};
    OZRIValidator mValidator{&mLog};
    testsupport::TestParser mParser{&mLog, &mValidator};
    QJsonObject mData;
    std::vector<std::unique_ptr<ClassedObject>> mObjects;
    QQmlEngine engine;
    DataStoreAccess access{&engine};
    DataStoreParser& store = *access.getDataStoreParser();
};

TEST_F(DataStoreParserNotificationTest, DesktopNotificationsAreDroppedWithoutAnUpperAdministration)
{
    notifyAll(true);
    RecordingUpperAdmin first;
    store.setUpperAdmin(&first);
    notifyAll(false);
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
    store.setUpperAdmin(&second);
    store.notifyDataChanged(object(AutoGenClassType_Desktop), true);
    EXPECT_EQ(first.notified.size(), 1);
    EXPECT_TRUE(second.notified.isEmpty());
}

TEST_F(DataStoreParserNotificationTest, ValidationRequestsAreAcceptedUnchecked)
{
    RecordingUpperAdmin upper;
    store.setUpperAdmin(&upper);
    for (int classType = -1; classType <= 16; ++classType)
        EXPECT_FALSE(store.validateDataObject(object(classType), true));
    EXPECT_FALSE(store.validateDataObject(nullptr, false));
    EXPECT_EQ(upper.validations, 0);
}

} // namespace
