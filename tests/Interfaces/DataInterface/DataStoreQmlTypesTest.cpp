// The QML registration of the data store's types as the panel's start-up
// makes it: every type can be imported by its name and none can be created.

#include "Interfaces/DataInterface/DataStoreParser.h"

#include "panel/PanelAssembly.h"

#include <gtest/gtest.h>

#include <QMetaType>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QtQml>

#include <memory>

namespace {

// Checks the QML registration that PanelAssembly::registerQmlTypes performs. Each name in kTypes
// must import as a version 1.0 module holding a type of the same name, and no type may be
// instantiated from QML. A second registration must leave the type ids unchanged, and
// DataStoreParser::ValidationCodes must be a registered meta type with a meta enum.
const char* const kTypes[] = {"DataStoreParser",   "DataStoreArchive",        "AutoGenIf_Settings",
                              "AutoGenIf_User",    "AutoGenIf_Material",      "AutoGenIf_MaterialTemplate",
                              "AutoGenIf_Program", "AutoGenIf_ProgramChoice", "AutoGenIf_Dry",
                              "AutoGenIf_Sinter",  "AutoGenIf_Single",        "AutoGenIf_Double",
                              "AutoGenIf_Press",   "PresentationProperties"};

class DataStoreQmlTypesTest : public ::testing::Test
{
protected:
    // Runs once before the suite's first test, so all three tests see the same registration.
    static void SetUpTestSuite() { PanelAssembly::registerQmlTypes(); }
};

TEST_F(DataStoreQmlTypesTest, EveryTypeIsImportedByItsNameAndCannotBeCreated)
{
    QQmlEngine engine;
    for (const char* type : kTypes) {
        SCOPED_TRACE(type);
        // For AutoGenIf_User this builds the two lines "import AutoGenIf_User 1.0" and
        // "AutoGenIf_User {}".
        const QByteArray source = QByteArray("import ") + type + " 1.0\n" + type + " {}\n";
        QQmlComponent component(&engine);
        component.setData(source, QUrl());
        // Holding the result in a unique_ptr means an object that does get created is deleted at
        // the end of the iteration.
        std::unique_ptr<QObject> object(component.create());
        EXPECT_EQ(object, nullptr);
        ASSERT_EQ(component.errors().size(), 1);
        EXPECT_EQ(component.errors().first().description(), QStringLiteral("unexpected error"));
    }
}

// A second registration changes nothing: every name keeps its one type.
TEST_F(DataStoreQmlTypesTest, TypesAreRegisteredOnce)
{
    QList<int> ids;
    for (const char* type : kTypes)
        ids.append(qmlTypeId(type, 1, 0, type));
    EXPECT_FALSE(ids.contains(-1));
    PanelAssembly::registerQmlTypes();
    for (int index = 0; index < ids.size(); ++index)
        EXPECT_EQ(qmlTypeId(kTypes[index], 1, 0, kTypes[index]), ids.at(index)) << kTypes[index];
}

TEST_F(DataStoreQmlTypesTest, ValidationCodesAreAMetaType)
{
    const int id = QMetaType::type("DataStoreParser::ValidationCodes");
    EXPECT_NE(id, QMetaType::UnknownType);
    const QMetaEnum codes = QMetaEnum::fromType<DataStoreParser::ValidationCodes>();
    EXPECT_EQ(codes.keyCount(), 31);
    EXPECT_EQ(codes.keyToValue("VC_CONTEXTBASED_INVALID_COOLTIME"), 49);
    // 45 maps to no key even though 49 is a value among only 31 keys, so the enumerator values are
    // not one contiguous run.
    EXPECT_EQ(codes.valueToKey(45), nullptr);
}

} // namespace
