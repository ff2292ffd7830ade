// The desktop service as QML sees it: properties, signals, slots and
// invokable methods in their meta-object order, the enumerations and the
// uncreatable types.

#include "Interfaces/DataInterface/DataStoreAccess.h"
#include "Interfaces/DataInterface/DesktopAdmin.h"
#include "Interfaces/DataInterface/PresentationProperties.h"
#include "tests/Interfaces/DataInterface/DesktopRoot.h"
#include "tests/Interfaces/DataInterface/StoreRoot.h"

#include <gtest/gtest.h>

#include <QMetaMethod>
#include <QMetaProperty>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlExpression>

#include <memory>

namespace {

struct PropertyRow
{
    const char* name;
    const char* type;
    bool writable;
    const char* notify;
};

const PropertyRow kProperties[] = {
    {"hasDesktopHierarchy", "bool", false, ""},
    {"desktopNames", "QStringList", true, "xDesktopNames"},
    {"selectedDesktop", "QString", true, "xSelectedDesktop"},
    {"currentDesktopAccess", "AutoGenIf_Desktop*", false, ""},
    {"allowedLocKeys", "QStringList", false, ""},
    {"allowedResourceTypes", "QStringList", false, ""},
    {"desktopLinkNames", "QStringList", true, "xDesktopLinkNames"},
    {"selectedDesktopLink", "QString", true, "xSelectedDesktopLink"},
    {"currentDesktopLinkAccess", "AutoGenIf_Link*", false, ""},
};

const char* const kSignals[] = {"xRootData()", "xDesktopNames()", "xSelectedDesktop()", "xDesktopLinkNames()",
                                "xSelectedDesktopLink()"};

const char* const kSlots[] = {"getDesktopNames()",
                              "getSelectedDesktop()",
                              "getDesktopLinkNames()",
                              "getSelectedDesktopLink()",
                              "getAllowedLocKeys()",
                              "getAllowedResourceTypes()",
                              "refreshObjectPropertiess(AutoGenIf_Desktop&,bool)",
                              "refreshObjectPropertiess(AutoGenIf_Link&,bool)"};

struct MethodRow
{
    const char* signature;
    const char* result;
};

// The methods of this service in their relative order; others are inserted
// between them.
const MethodRow kMethods[] = {
    {"getDesktopProperties(QString)", "PresentationProperties*"},
    {"saveDesktop(QString)", "bool"},
    {"saveSelectedDesktop()", "bool"},
    {"createDesktop(QString)", "bool"},
    {"getDesktopNode(QString)", "QString"},
    {"setSelectedDesktop(QString)", "bool"},
    {"getCurrentDesktop()", "AutoGenIf_Desktop*"},
    {"copyDesktop(QString,QString)", "bool"},
    {"removeDesktop(QString)", "bool"},
    {"saveDesktopList()", "bool"},
    {"renameDesktop(QString,QString)", "bool"},
    {"validateSelectedDesktop()", "bool"},
    {"exportDesktop(QString,QString,QString)", "bool"},
    {"exportDesktop(QString,QString)", "bool"},
    {"exportDesktop2(QString,QString,QString)", "bool"},
    {"exportDesktop2(QString,QString)", "bool"},
    {"exportUserAndDesktops(QString,QString,QString)", "bool"},
    {"exportUserAndDesktops(QString,QString)", "bool"},
    {"importDesktop(QString,bool)", "DesktopAdmin::OvenImportResult"},
    {"importDesktop(QString)", "DesktopAdmin::OvenImportResult"},
    {"importUserAndDesktops(QString)", "DesktopAdmin::OvenImportResult"},
    {"importChangeNameDesktop(QString,bool)", "bool"},
    {"importChangeNameDesktop(QString)", "bool"},
    {"importReplaceDesktop(QString)", "bool"},
    {"createUserCurrentDesktop(QString)", "bool"},
    {"copyUserToCurrentDesktop(QString,QString)", "bool"},
    {"removeUser(QString)", "bool"},
    {"createMaterial(QString,QString)", "bool"},
    {"copyMaterialToCurrentDesktop(QString,QString,QString,QString)", "bool"},
    {"removeMaterial(QString)", "bool"},
    {"copyProgramToCurrentDesktop(QString,QString,QString,QString,QString,QString,QString)", "bool"},
    {"copyProgramToCurrentDesktop(QString,QString,QString,QString,QString,QString)", "bool"},
    {"removeProgram(QString)", "bool"},
    {"importOld(QString)", "bool"},
    {"importUser(QString)", "bool"},
    {"getDesktopLinkProperties(QString)", "PresentationProperties*"},
    {"saveDesktopLink(QString,QString)", "bool"},
    {"removeDesktopLink(QString)", "bool"},
    {"removeSelectedDesktopLink()", "bool"},
    {"setSelectedDesktopLink(QString)", "bool"},
    {"createDesktopLink(QString,QString,DesktopAdmin::LinkType,QString)", "bool"},
    {"copyDesktopLink(QString,QString,QString)", "bool"},
    {"copyDesktopLinkAtLocation(QString,QString,QString,QString)", "bool"},
    {"renameDesktopLink(QString,QString,QString)", "bool"},
    {"exportDesktopLink(QString,QString,QString,QString)", "bool"},
    {"exportDesktopLink(QString,QString,QString)", "bool"},
    {"importDesktopLink(QString,QString)", "DesktopAdmin::OvenImportResult"},
    {"importChangeNameDesktopLink(QString,QString,bool,bool)", "bool"},
    {"importReplaceDesktopLink(QString,QString,bool,bool)", "bool"},
    {"getLastChangeDesktopCode()", "QString"},
    {"restoreDesktopSettings()", "bool"},
    {"removeDesktopFromUser(QString,QString)", "bool"},
    {"addDesktopToUser(QString,QString)", "bool"},
    {"getDesktopsFromUser(QString)", "QStringList"},
    {"systemBackupUntar(QString)", "bool"},
    {"getLinkListByDesktopCode(QString)", "QStringList"},
    {"getLinkPropertyByDesktopLinkCode(QString,QString)", "PresentationProperties*"},
};

const QMetaObject& meta()
{
    return DesktopAdmin::staticMetaObject;
}

TEST(DesktopQmlSurfaceTest, PropertiesInOrder)
{
    ASSERT_EQ(meta().propertyCount() - meta().propertyOffset(), int(std::size(kProperties)));
    for (int i = 0; i < int(std::size(kProperties)); ++i) {
        const PropertyRow& row = kProperties[i];
        const QMetaProperty property = meta().property(meta().propertyOffset() + i);
        SCOPED_TRACE(row.name);
        EXPECT_STREQ(property.name(), row.name);
        EXPECT_STREQ(property.typeName(), row.type);
        EXPECT_NE(property.userType(), QMetaType::UnknownType);
        EXPECT_EQ(property.isWritable(), row.writable);
        EXPECT_FALSE(property.isResettable());
        EXPECT_EQ(QByteArray(property.notifySignal().name()), QByteArray(row.notify));
    }
}

// Signals 0 to 4, then the private READ and refresh slots 5 to 12, then
// the first invokable method at 13.
TEST(DesktopQmlSurfaceTest, SignalsAndSlotsFirst)
{
    const int offset = meta().methodOffset();
    for (int i = 0; i < int(std::size(kSignals)); ++i) {
        const QMetaMethod method = meta().method(offset + i);
        EXPECT_EQ(method.methodSignature(), QByteArray(kSignals[i]));
        EXPECT_EQ(method.methodType(), QMetaMethod::Signal);
    }
    for (int i = 0; i < int(std::size(kSlots)); ++i) {
        const QMetaMethod method = meta().method(offset + 5 + i);
        EXPECT_EQ(method.methodSignature(), QByteArray(kSlots[i]));
        EXPECT_EQ(method.methodType(), QMetaMethod::Slot);
        EXPECT_EQ(method.access(), QMetaMethod::Private);
    }
    EXPECT_EQ(meta().method(offset + 13).methodSignature(), QByteArray(kMethods[0].signature));
}

TEST(DesktopQmlSurfaceTest, MethodsInRelativeOrder)
{
    int previous = meta().methodOffset() + 12;
    for (const MethodRow& row : kMethods) {
        SCOPED_TRACE(row.signature);
        const int index = meta().indexOfMethod(row.signature);
        ASSERT_GE(index, 0);
        EXPECT_GT(index, previous);
        previous = index;
        const QMetaMethod method = meta().method(index);
        EXPECT_EQ(method.methodType(), QMetaMethod::Method);
        EXPECT_EQ(method.access(), QMetaMethod::Public);
        EXPECT_STREQ(method.typeName(), row.result);
    }
}

TEST(DesktopQmlSurfaceTest, EnumerationsAreMetaTypes)
{
    DesktopAdmin::registerQmlTypes();
    EXPECT_NE(QMetaType::type("DesktopAdmin::LinkType"), QMetaType::UnknownType);
    EXPECT_NE(QMetaType::type("DesktopAdmin::OvenImportResult"), QMetaType::UnknownType);
    EXPECT_EQ(meta().indexOfEnumerator("LinkType") >= 0, true);
    EXPECT_EQ(meta().indexOfEnumerator("OvenImportResult") >= 0, true);
}

class DesktopQmlTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { DesktopAdmin::registerQmlTypes(); }

    void SetUp() override
    {
        ASSERT_TRUE(root.writeSettings(QString(), QStringLiteral("<GuiType>1</GuiType>")));
        ASSERT_TRUE(desktoptest::writeDesktop(root, "A", "Alpha", 1, {}));
        ASSERT_TRUE(root.init(access));
    }

    QVariant evaluate(const QString& expression)
    {
        QQmlExpression script(engine.rootContext(), nullptr, expression);
        const QVariant value = script.evaluate();
        return script.hasError() ? QVariant(QStringLiteral("error")) : value;
    }

    datastoretest::StoreRoot root;
    QQmlEngine engine;
    DataStoreAccess access{&engine};
};

// QML reads the properties but cannot reach the READ slots.
TEST_F(DesktopQmlTest, ReadSlotsYieldNothing)
{
    EXPECT_EQ(evaluate("desktopInterface.desktopNames").toStringList(), QStringList{"Alpha"});
    EXPECT_EQ(evaluate("typeof desktopInterface.getDesktopNames").toString(), QStringLiteral("undefined"));
    EXPECT_EQ(evaluate("desktopInterface.getDesktopNames()").toString(), QStringLiteral("error"));
    EXPECT_EQ(evaluate("desktopInterface.getDesktopNode('Alpha')").toString(), QStringLiteral("A"));
}

TEST_F(DesktopQmlTest, EnumerationValuesInQml)
{
    QQmlComponent component(&engine);
    component.setData("import QtQml 2.15\nimport DesktopEnums 1.0\n"
                      "QtObject { property int failed: DesktopEnums.OIR_Failed;"
                      " property int program: DesktopEnums.LT_Program }\n",
                      QUrl());
    std::unique_ptr<QObject> object(component.create());
    ASSERT_NE(object, nullptr) << component.errorString().toStdString();
    EXPECT_EQ(object->property("failed").toInt(), 2);
    EXPECT_EQ(object->property("program").toInt(), 5);
    evaluate("desktopInterface.selectedDesktop = 'Alpha'");
    EXPECT_EQ(evaluate("desktopInterface.createDesktopLink('Alpha', 'P', 5, 'Labor/Layering/Wash')").toBool(), true);
    const PresentationProperties* const created = access.getDesktopAdmin()->getDesktopLinkProperties("P");
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(created->getDlType(), QStringLiteral("program"));
}

TEST_F(DesktopQmlTest, TypesCannotBeCreated)
{
    for (const char* type : {"DesktopEnums", "AutoGenIf_DesktopCollection", "AutoGenIf_Desktop", "AutoGenIf_Link"}) {
        SCOPED_TRACE(type);
        QQmlComponent component(&engine);
        component.setData(QByteArray("import ") + type + " 1.0\n" + type + " {}\n", QUrl());
        std::unique_ptr<QObject> object(component.create());
        EXPECT_EQ(object, nullptr);
        ASSERT_EQ(component.errors().size(), 1);
        EXPECT_EQ(component.errors().first().description(), QStringLiteral("unexpected error"));
    }
}

} // namespace
