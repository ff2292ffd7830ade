// The change-list item: its values, the change signals of its setters and
// its QML registrations.

#include "Interfaces/UpdateInterface/CustomerUpdateInfo.h"

#include <gtest/gtest.h>

#include <QMetaType>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QUrl>

#include <memory>

namespace {

// One counter per change signal, raised by the lambdas connected below.
struct SignalCounts
{
    int type = 0;
    int material = 0;
    int program = 0;
    int modified = 0;
};

// Defaults first, then that a setter emits only when the value really changes.
TEST(CustomerUpdateInfoTest, SettersSignalOnlyChanges)
{
    CustomerUpdateInfo item;
    EXPECT_EQ(item.getUpdateType(), CustomerUpdateInfo::CUT_Material);
    EXPECT_EQ(item.getMaterialCode(), QString());
    EXPECT_EQ(item.getProgramCode(), QString());
    EXPECT_FALSE(item.getModified());
    SignalCounts counts;
    QObject::connect(&item, &CustomerUpdateInfo::updateTypeChanged, [&] { ++counts.type; });
    QObject::connect(&item, &CustomerUpdateInfo::materialCodeChanged, [&] { ++counts.material; });
    QObject::connect(&item, &CustomerUpdateInfo::programCodeChanged, [&] { ++counts.program; });
    QObject::connect(&item, &CustomerUpdateInfo::modifiedChanged, [&] { ++counts.modified; });

    // Each setter gets the value the item already holds, so none may emit.
    item.setUpateType(CustomerUpdateInfo::CUT_Material);
    item.setMaterialCode(QString());
    item.setProgramCode(QString());
    item.setModified(false);
    EXPECT_EQ(counts.type + counts.material + counts.program + counts.modified, 0);

    // The second round repeats the same values, so each counter must end at 1, not 2.
    for (int round = 0; round < 2; ++round) {
        item.setUpateType(CustomerUpdateInfo::CUT_Program);
        item.setMaterialCode("Ceramic");
        item.setProgramCode("Glaze");
        item.setModified(true);
    }
    EXPECT_EQ(counts.type, 1);
    EXPECT_EQ(counts.material, 1);
    EXPECT_EQ(counts.program, 1);
    EXPECT_EQ(counts.modified, 1);
    EXPECT_EQ(item.getUpdateType(), CustomerUpdateInfo::CUT_Program);
    EXPECT_EQ(item.getMaterialCode(), QString("Ceramic"));
    EXPECT_EQ(item.getProgramCode(), QString("Glaze"));
    EXPECT_TRUE(item.getModified());
}

TEST(CustomerUpdateInfoTest, RegisteredAtProgramLoad)
{
    // The id kept on the class must equal the one the meta-type system finds by name, so
    // registration has happened without this test registering anything.
    EXPECT_EQ(QMetaType::type("CustomerUpdateInfo::CustomerUpdateType"), CustomerUpdateInfo::CustomerUpdateType_QTypeId);
    EXPECT_GE(CustomerUpdateInfo::CUTEnums_QmlTypeId, 0);
    EXPECT_GE(CustomerUpdateInfo::CustomerUpdateInfo_QmlTypeId, 0);
}

TEST(CustomerUpdateInfoTest, QmlCannotCreateTheRegisteredTypes)
{
    QQmlEngine engine;
    // Each QML file tries to create one registered type; reason is text its error string must
    // contain.
    const struct
    {
        const char* file;
        const char* reason;
    } cases[] = {{"CreateCutEnums.qml", "something went wrong"},
                 {"CreateCustomerUpdateInfo.qml", "unexpected error"}};
    for (const auto& c : cases) {
        // The folder is taken from the KILN_UPDATE_QML_DIR macro.
        QQmlComponent component(&engine, QUrl::fromLocalFile(QStringLiteral(KILN_UPDATE_QML_DIR "/") + c.file));
        // The unique_ptr deletes the object if creation unexpectedly succeeds, so a failing case
        // leaves nothing behind.
        const std::unique_ptr<QObject> object(component.create());
        EXPECT_FALSE(object) << c.file;
        EXPECT_TRUE(component.errorString().contains(c.reason)) << component.errorString().toStdString();
    }
}

} // namespace
