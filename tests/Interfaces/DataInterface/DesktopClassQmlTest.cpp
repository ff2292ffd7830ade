// The desktop and link objects as QML sees them, in a headless engine with
// the objects as context properties: properties read and written, the
// patterns read, data operations called, the localised names by language,
// text getters without a result; and the classes not registered by the
// generated registration.
#include "Interfaces/DataInterface/Generated/AutoGenIf_Desktop.h"
#include "Interfaces/DataInterface/Generated/AutoGenIf_Link.h"
#include "Interfaces/DataInterface/Generated/AutoGenQmlTypes.h"
#include "tests/Interfaces/DataInterface/ClassTestEngine.h"

#include <QJsonArray>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlExpression>

#include <gtest/gtest.h>

#include <memory>

namespace {

using dataclasstest::ClassTestEngine;

// The GUI test entry point unwinds every allocation in full, which makes
// loading the schema set slow: the tests share one engine and clear its
// reports and calls; each has its own tree and objects.
class DesktopClassQmlTest : public ::testing::Test
{
protected:
    // One engine serves the whole suite. It is created before the first SetUp runs, and every
    // fixture member bound to it depends on that.
    static void SetUpTestSuite() { sharedEngine = new ClassTestEngine; }
    static void TearDownTestSuite()
    {
        // Deleted after the last test. The pointer is then reset so that nothing later can reach
        // the freed engine.
        delete sharedEngine;
        sharedEngine = nullptr;
    }

    void SetUp() override
    {
        // A fatal assertion in SetUp stops the test before any object touches a schema set that
        // failed to load.
        ASSERT_TRUE(engine.loaded);
        // The engine is shared, so the reports and recorded parser calls of earlier tests are
        // dropped here; otherwise they would count against this test.
        engine.log.clear();
        engine.parser.clearCalls();
        // QML reaches the fixture's objects by these names. The engine is per test, so these
        // bindings never outlive the objects.
        qml.rootContext()->setContextProperty(QStringLiteral("desktop"), &desktop);
        qml.rootContext()->setContextProperty(QStringLiteral("link"), &link);
    }

    // Evaluates in the root context with no scope object. An error is recorded as a non-fatal
    // failure with its message, and the value is still returned to the caller.
    QVariant evaluate(const QString& expression)
    {
        QQmlExpression qmlExpression(qml.rootContext(), nullptr, expression);
        const QVariant value = qmlExpression.evaluate();
        EXPECT_FALSE(qmlExpression.hasError()) << qmlExpression.error().toString().toStdString();
        return value;
    }

    static ClassTestEngine* sharedEngine;
    // Bound when the fixture is constructed, so SetUpTestSuite must already have set the static
    // pointer.
    ClassTestEngine& engine = *sharedEngine;
    // The tree holds the single empty node "d1", which matches node. With the key prefix on and
    // one skip level, both objects work under tree["d1"].
    QJsonObject tree{{QStringLiteral("d1"), QJsonObject()}};
    QString node = QStringLiteral("d1");
    // The link's element index. It is read through a pointer, so tests retarget the link by
    // assigning to it.
    int index = 0;
    // Declared after tree, node, index and engine, so everything the objects point at already
    // exists when they are constructed.
    AutoGenIf_Desktop desktop{&tree, &engine.parser, &engine.log, &node, nullptr, true, 1};
    AutoGenIf_Link link{&tree, &engine.parser, &engine.log, &node, &index, nullptr, true, 1};
    // Declared last, so it is destroyed first, while the objects it holds as context properties
    // still exist.
    QQmlEngine qml;
};

ClassTestEngine* DesktopClassQmlTest::sharedEngine = nullptr;

TEST_F(DesktopClassQmlTest, PropertiesReadAndWriteTheCurrentValues)
{
    // Read with no box-in, so these are table presets. Visible starts true, Colour2 is the text
    // "0", and the link's colour is an integer 0.
    EXPECT_EQ(evaluate(QStringLiteral("desktop.desktopDescriptionAccessVisible")), QVariant(true));
    EXPECT_EQ(evaluate(QStringLiteral("desktop.desktopDescriptionPresentationColour2")), QVariant(QStringLiteral("0")));
    EXPECT_EQ(evaluate(QStringLiteral("link.desktopListLinkDescriptionPresentationColour")), QVariant(0));
    EXPECT_EQ(evaluate(QStringLiteral("desktop.desktopDescriptionIdentificationVersion")),
              QVariant(QStringLiteral("0.0.0.0")));
    // A single expression runs all five writes in order through the property setters.
    evaluate(QStringLiteral("desktop.desktopDescriptionIdentificationCode = 'Desk-1'; "
                            "desktop.isOverlayDesktopUser = true; desktop.desktopDescriptionPresentationOrder = 3; "
                            "link.desktopListLinkResourceType = 'pdf'; link.desktopListLinkDescriptionPresentationColour = 5"));
    EXPECT_EQ(desktop.getDesktopDescriptionIdentificationCode(), QStringLiteral("Desk-1"));
    EXPECT_TRUE(desktop.getIsOverlayDesktopUser());
    EXPECT_EQ(desktop.getDesktopDescriptionPresentationOrder(), 3);
    EXPECT_EQ(link.getDesktopListLinkResourceType(), QStringLiteral("pdf"));
    EXPECT_EQ(link.getDesktopListLinkDescriptionPresentationColour(), 5);
    // The QML writes change only the members; the tree still holds the empty node.
    EXPECT_EQ(tree, QJsonObject({{QStringLiteral("d1"), QJsonObject()}}));
    // The bound node and index are not QML properties, so QML sees them as undefined.
    EXPECT_EQ(evaluate(QStringLiteral("desktop.desktopNode === undefined && link.resourceIndex === undefined")),
              QVariant(true));
}

TEST_F(DesktopClassQmlTest, PatternsAndFacetsAnswer)
{
    // The pattern comes back as the plain table string. The escapes shown are C++ escapes, so QML
    // receives single backslashes.
    EXPECT_EQ(evaluate(QStringLiteral("desktop.getDesktopDescriptionIdentificationCode_RegExp()")),
              QVariant(QStringLiteral("[A-Za-z0-9_-]([A-Za-z0-9 (\\)\\#\\+\\-_.]){0,99}")));
    EXPECT_EQ(evaluate(QStringLiteral("desktop.getDesktopSelectedProgram_RegExp()")),
              QVariant(QStringLiteral("(|[A-Za-z0-9_]([A-Za-z0-9 (\\)\\#\\+\\-_]){0,99})")));
    EXPECT_EQ(evaluate(QStringLiteral("link.getDesktopListLinkDescriptionIdentificationVersion_RegExp()")),
              QVariant(QStringLiteral("[0-9]{1,3}\\.[0-9]{1,3}\\.[0-9]{1,3}\\.[0-9]{1,3}")));
    // The pattern is anchored and wrapped in a group. The empty first alternative of the selection
    // pattern lets it accept an empty string.
    EXPECT_EQ(evaluate(QStringLiteral("new RegExp('^(?:' + desktop.getDesktopSelectedUser_RegExp() + ')$')"
                                      ".test('')")),
              QVariant(true));
    // The link note's maximum length (1000) and the order's minimum (0) come from the table rows.
    EXPECT_EQ(evaluate(QStringLiteral("link.getDesktopListLinkDescriptionNote_MaxLen()")), QVariant(1000));
    EXPECT_EQ(evaluate(QStringLiteral("link.getDesktopListLinkDescriptionPresentationOrder_Min()")), QVariant(0));
}

TEST_F(DesktopClassQmlTest, DataOperationsWriteTheTree)
{
    // The write and the reset run in one expression. Reset reports true and creates the link array
    // under d1 with one element, at index 0.
    EXPECT_EQ(evaluate(QStringLiteral("link.desktopListLinkDescriptionIdentificationCode = 'L0'; link.resetJson()")),
              QVariant(true));
    EXPECT_EQ(tree.value(QStringLiteral("d1"))
                  .toObject()
                  .value(QStringLiteral("Desktop"))
                  .toObject()
                  .value(QStringLiteral("List"))
                  .toObject()
                  .value(QStringLiteral("Link"))
                  .toArray()
                  .size(),
              1);
    // With &&, box-in runs only after the reset succeeded, and both must succeed for the result to
    // be true.
    EXPECT_EQ(evaluate(QStringLiteral("desktop.resetJson() && desktop.boxIntoClassMemberFromDataObject()")),
              QVariant(true));
    // The test expects the reset desktop's data object to fail validation.
    EXPECT_EQ(evaluate(QStringLiteral("desktop.doValidateDataObject()")), QVariant(false));
    // A negative index names no element, so the link's box-in reports false.
    index = -1;
    EXPECT_EQ(evaluate(QStringLiteral("link.boxIntoClassMemberFromDataObject()")), QVariant(false));
}

TEST_F(DesktopClassQmlTest, TextGettersGiveNoResultLocalisedNamesByLanguage)
{
    // Text getters called from QML give an invalid QVariant rather than the text.
    EXPECT_FALSE(evaluate(QStringLiteral("desktop.getDesktopDescriptionIdentificationCode()")).isValid());
    EXPECT_FALSE(evaluate(QStringLiteral("link.getDesktopListLinkResourcePath()")).isValid());
    EXPECT_FALSE(evaluate(QStringLiteral("link.getDesktopListLinkDescriptionIdentificationLocKeys()")).isValid());
    EXPECT_EQ(evaluate(QStringLiteral("link.setDesktopListLinkDescriptionIdentificationLoc('xx', 'Nope')")),
              QVariant(false));
    EXPECT_TRUE(link.getDesktopListLinkDescriptionIdentificationLoc().entries().isEmpty());
    // Stored under 'en'. Asking for 'de' then answers with the 'en' text, since no 'de' entry
    // exists.
    EXPECT_EQ(evaluate(QStringLiteral("link.setDesktopListLinkDescriptionIdentificationLoc('en', 'Brochure')")),
              QVariant(true));
    EXPECT_EQ(evaluate(QStringLiteral("link.getDesktopListLinkDescriptionIdentificationLoc('de')")),
              QVariant(QStringLiteral("Brochure")));
    EXPECT_EQ(evaluate(QStringLiteral("link.desktopListLinkDescriptionIdentificationLocKeys.length")), QVariant(1));
    // Setting and then removing the same language both succeed, so the expression is true.
    EXPECT_EQ(evaluate(QStringLiteral("desktop.setDesktopDescriptionIdentificationLoc('de', 'Tisch') && "
                                      "desktop.remDesktopDescriptionIdentificationLoc('de')")),
              QVariant(true));
}

// The desktop classes are left to their owner's registration: after the
// generated registration alone their modules do not exist.
TEST_F(DesktopClassQmlTest, GeneratedRegistrationLeavesTheDesktopClassesOut)
{
    // Runs the generated registration alone. Each desktop class import must then fail as an
    // uninstalled module, and creation must give no object.
    registerAutoGenQmlTypes();
    for (const char* name : {"AutoGenIf_Desktop", "AutoGenIf_Link", "AutoGenIf_DesktopCollection"}) {
        SCOPED_TRACE(name);
        QQmlComponent component(&qml);
        // A minimal document that creates an empty QtObject if its first import resolves. The
        // empty URL gives it no location.
        component.setData(QStringLiteral("import %1 1.0\nimport QtQml 2.0\nQtObject {}\n").arg(QLatin1String(name)).toUtf8(),
                          QUrl());
        std::unique_ptr<QObject> created(component.create());
        EXPECT_EQ(created, nullptr);
        EXPECT_TRUE(component.errorString().contains(QLatin1String("module \"%1\" is not installed").arg(
            QLatin1String(name))))
            << component.errorString().toStdString();
    }
    // A module that the same registration does install. This shows the registration ran, so the
    // failures above are not caused by a missing registration.
    QQmlComponent user(&qml);
    user.setData(QByteArrayLiteral("import AutoGenIf_User 1.0\nimport QtQml 2.0\nQtObject {}\n"), QUrl());
    std::unique_ptr<QObject> created(user.create());
    EXPECT_NE(created, nullptr) << user.errorString().toStdString();
}

} // namespace
