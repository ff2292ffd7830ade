// The desktop service as QML sees it: the enumerations, the READ slots out
// of QML's reach, and the uncreatable types. The meta-object's order is
// the contract test's.

#include "Interfaces/DataInterface/DataStoreAccess.h"
#include "Interfaces/DataInterface/DesktopAdmin.h"
#include "Interfaces/DataInterface/PresentationProperties.h"
#include "tests/Interfaces/DataInterface/DesktopRoot.h"
#include "tests/Interfaces/DataInterface/StoreRoot.h"

#include <gtest/gtest.h>

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlExpression>

#include <memory>

namespace {

const QMetaObject& meta()
{
    return DesktopAdmin::staticMetaObject;
}

TEST(DesktopQmlSurfaceTest, EnumerationsAreMetaTypes)
{
    // The lookups run only after registerQmlTypes(). Each enumeration must then be known to
    // QMetaType under its qualified name and also be listed as an enumerator of DesktopAdmin's
    // meta-object.
    DesktopAdmin::registerQmlTypes();
    EXPECT_NE(QMetaType::type("DesktopAdmin::LinkType"), QMetaType::UnknownType);
    EXPECT_NE(QMetaType::type("DesktopAdmin::OvenImportResult"), QMetaType::UnknownType);
    EXPECT_EQ(meta().indexOfEnumerator("LinkType") >= 0, true);
    EXPECT_EQ(meta().indexOfEnumerator("OvenImportResult") >= 0, true);
}

class DesktopQmlTest : public ::testing::Test
{
protected:
    // Registration runs once for the whole suite, before the first fixture is built, so every
    // test's QML can import the registered modules.
    static void SetUpTestSuite() { DesktopAdmin::registerQmlTypes(); }

    void SetUp() override
    {
        // Before init() loads the store, SetUp writes a settings file and one desktop, with folder
        // "A", name "Alpha" and no links.
        ASSERT_TRUE(root.writeSettings(QString(), QStringLiteral("<GuiType>1</GuiType>")));
        ASSERT_TRUE(desktoptest::writeDesktop(root, "A", "Alpha", 1, {}));
        ASSERT_TRUE(root.init(access));
    }

    QVariant evaluate(const QString& expression)
    {
        // Every script error is turned into the string "error". Calling a function QML cannot
        // reach then gives "error", while `typeof` on it gives "undefined".
        QQmlExpression script(engine.rootContext(), nullptr, expression);
        const QVariant value = script.evaluate();
        return script.hasError() ? QVariant(QStringLiteral("error")) : value;
    }

    datastoretest::StoreRoot root;
    QQmlEngine engine;
    // Members are built in declaration order, so the engine exists before access receives it, and
    // access is destroyed first.
    DataStoreAccess access{&engine};
};

// QML reads the properties but cannot reach the READ slots.
TEST_F(DesktopQmlTest, ReadSlotsYieldNothing)
{
    EXPECT_EQ(evaluate("desktopInterface.desktopNames").toStringList(), QStringList{"Alpha"});
    // The property gives ["Alpha"], but its READ slot is hidden from QML. getDesktopNode stays
    // callable and maps the name "Alpha" to the folder "A".
    EXPECT_EQ(evaluate("typeof desktopInterface.getDesktopNames").toString(), QStringLiteral("undefined"));
    EXPECT_EQ(evaluate("desktopInterface.getDesktopNames()").toString(), QStringLiteral("error"));
    EXPECT_EQ(evaluate("desktopInterface.getDesktopNode('Alpha')").toString(), QStringLiteral("A"));
}

TEST_F(DesktopQmlTest, EnumerationValuesInQml)
{
    QQmlComponent component(&engine);
    // The expected values 2 and 5 are simply what the enumerators hold. Below, 5 is passed as the
    // link type, and the stored link reports "program".
    component.setData("import QtQml 2.15\nimport DesktopEnums 1.0\n"
                      "QtObject { property int failed: DesktopEnums.OIR_Failed;"
                      " property int program: DesktopEnums.LT_Program }\n",
                      QUrl());
    std::unique_ptr<QObject> object(component.create());
    ASSERT_NE(object, nullptr) << component.errorString().toStdString();
    EXPECT_EQ(object->property("failed").toInt(), 2);
    EXPECT_EQ(object->property("program").toInt(), 5);
    // The desktop is selected first because createDesktopLink refuses a desktop that is not
    // selected ("can proceed only for a selected desktop").
    evaluate("desktopInterface.selectedDesktop = 'Alpha'");
    EXPECT_EQ(evaluate("desktopInterface.createDesktopLink('Alpha', 'P', 5, 'Labor/Layering/Wash')").toBool(), true);
    const PresentationProperties* const created = access.getDesktopAdmin()->getDesktopLinkProperties("P");
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(created->getDlType(), QStringLiteral("program"));
}

TEST_F(DesktopQmlTest, TypesCannotBeCreated)
{
    // Each name is imported as a module and used as an element. Creation must fail with exactly
    // one error, and SCOPED_TRACE labels any failure with the type.
    for (const char* type : {"DesktopEnums", "AutoGenIf_DesktopCollection", "AutoGenIf_Desktop", "AutoGenIf_Link"}) {
        SCOPED_TRACE(type);
        QQmlComponent component(&engine);
        component.setData(QByteArray("import ") + type + " 1.0\n" + type + " {}\n", QUrl());
        std::unique_ptr<QObject> object(component.create());
        EXPECT_EQ(object, nullptr);
        // An assert rather than an expect, so first() is never read from an empty error list.
        ASSERT_EQ(component.errors().size(), 1);
        EXPECT_EQ(component.errors().first().description(), QStringLiteral("unexpected error"));
    }
}

} // namespace
