// The generated classes as QML sees them, in a headless engine with the
// objects as context properties: properties read and written, accessors and
// data operations called, text getters without a result, localised texts by
// language, and the registered types refusing to be created.
#include "Interfaces/DataInterface/Generated/AutoGenIf_Program.h"
#include "Interfaces/DataInterface/Generated/AutoGenIf_ProgramChoice.h"
#include "Interfaces/DataInterface/Generated/AutoGenIf_Settings.h"
#include "Interfaces/DataInterface/Generated/AutoGenIf_Sinter.h"
#include "Interfaces/DataInterface/Generated/AutoGenIf_User.h"
#include "Interfaces/DataInterface/Generated/AutoGenQmlTypes.h"
#include "tests/Interfaces/DataInterface/ClassTestEngine.h"
#include "tests/Interfaces/DataInterface/ClassTreeAccess.h"
#include "tests/support/EventLogMatch.h"

#include <QJsonArray>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlExpression>

#include <gtest/gtest.h>

#include <memory>

namespace {

using dataclasstest::ClassTestEngine;
using dataclasstest::valueAt;

// Each test sees user, settings and sinter as QML context properties; user and sinter share tree
// and node, so their data lives under 'u7'.
class AutoGenClassQmlTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(engine.loaded);
        qml.rootContext()->setContextProperty(QStringLiteral("user"), &user);
        qml.rootContext()->setContextProperty(QStringLiteral("settings"), &settings);
        qml.rootContext()->setContextProperty(QStringLiteral("sinter"), &sinter);
    }

    // Evaluates in the root context without a scope object, where the context properties are
    // visible; an expression error fails the test, and a call without a result gives an invalid
    // QVariant.
    QVariant evaluate(const QString& expression)
    {
        QQmlExpression qmlExpression(qml.rootContext(), nullptr, expression);
        const QVariant value = qmlExpression.evaluate();
        EXPECT_FALSE(qmlExpression.hasError()) << qmlExpression.error().toString().toStdString();
        return value;
    }

    ClassTestEngine engine;
    // tree holds an empty node 'u7', which node names; user and sinter keep pointers to both, so
    // their writes land under u7 in tree.
    QJsonObject tree{{QStringLiteral("u7"), QJsonObject()}};
    QString node = QStringLiteral("u7");
    // user and settings log to the engine's log, the same log the ProgramChoice test reads entries
    // from.
    AutoGenIf_User user{&tree, &engine.parser, &engine.log, &node, nullptr, true, 1};
    QJsonObject settingsTree;
    AutoGenIf_Settings settings{&settingsTree, &engine.parser, &engine.log, nullptr, true, 0};
    int materialIndex = 0;
    int programIndex = 0;
    QString curveName = QStringLiteral("Sinter");
    // sinter keeps pointers to materialIndex, programIndex and curveName, so a change to curveName
    // is what QML reads next.
    AutoGenIf_Sinter sinter{&tree,         &engine.parser, &engine.log, &node, &materialIndex,
                            &programIndex, &curveName,     nullptr,     true,  1};
    // Declared last, the QML engine is destroyed first, before the objects its context still
    // refers to.
    QQmlEngine qml;
};

// Reads the defaults, writes three properties through QML and checks them through the C++ getters;
// userNode is read-only, so its write fails and node keeps 'u7'.
TEST_F(AutoGenClassQmlTest, PropertiesReadAndWriteTheCurrentValues)
{
    EXPECT_EQ(evaluate(QStringLiteral("user.userAccessVisible")), QVariant(true));
    EXPECT_EQ(evaluate(QStringLiteral("user.userPresentationIcon")), QVariant(QStringLiteral("0")));
    EXPECT_EQ(evaluate(QStringLiteral("user.userNode")), QVariant(QStringLiteral("u7")));
    EXPECT_EQ(evaluate(QStringLiteral("settings.settingsCurrentHotline")), QVariant(QStringLiteral("(to be defined)")));
    evaluate(QStringLiteral("user.userPresentationColour = 7; user.userAccessPassword = 'secret'; "
                            "settings.settingsCurrentSoundLevel = 150"));
    EXPECT_EQ(user.getUserPresentationColour(), 7);
    EXPECT_EQ(user.getUserAccessPassword(), QStringLiteral("secret"));
    EXPECT_EQ(settings.getSettingsCurrentSoundLevel(), 150);
    // Evaluated directly because evaluate() would count the expected error as a failure.
    QQmlExpression nodeWrite(qml.rootContext(), nullptr, QStringLiteral("user.userNode = 'u8'"));
    nodeWrite.evaluate();
    EXPECT_TRUE(nodeWrite.error().toString().contains(QLatin1String("read-only property")));
    EXPECT_EQ(node, QStringLiteral("u7"));
}

TEST_F(AutoGenClassQmlTest, ProgramKindPropertiesAndItsCurveName)
{
    EXPECT_EQ(evaluate(QStringLiteral("sinter.curveName")), QVariant(QStringLiteral("Sinter")));
    EXPECT_EQ(evaluate(QStringLiteral("sinter.programIndex")), QVariant(0));
    EXPECT_EQ(evaluate(QStringLiteral("sinter.materialListProgramSinterProcessCoolingCoolingMode")),
              QVariant(QStringLiteral("ModeA")));
    evaluate(QStringLiteral("sinter.materialListProgramSinterProcessCoolingCoolP1Gradient = -12.5; "
                            "sinter.boxOutOfClassMemberToDataObject()"));
    // boxOutOfClassMemberToDataObject copied the written gradient into tree at material 0, program
    // 0, the positions materialIndex and programIndex point at.
    EXPECT_DOUBLE_EQ(sinter.getMaterialListProgramSinterProcessCoolingCoolP1Gradient(), -12.5);
    EXPECT_EQ(valueAt(tree, QStringLiteral("u7/_MaterialCollection/0/List/Program/0/Sinter/Process/Cooling/CoolP1/"
                                           "Gradient"))
                  .toDouble(),
              -12.5);
    // Changing the shared string changes the property without any call.
    curveName = QStringLiteral("Dry");
    EXPECT_EQ(evaluate(QStringLiteral("sinter.curveName")), QVariant(QStringLiteral("Dry")));
}

// The curve objects exist only after boxIntoClassMemberFromDataObject reads a program with a
// Sinter part; then isCurveSinter turns true, curveSinter answers and curveDry stays null. A value
// written through the curve object reaches programTree once the program boxes out.
TEST_F(AutoGenClassQmlTest, ProgramObjectLeadsToItsCurve)
{
    const QJsonObject sinterProgram{
        {QStringLiteral("Sinter"),
         QJsonObject{{QStringLiteral("Process"),
                      QJsonObject{{QStringLiteral("PreDry"), QJsonObject{{QStringLiteral("DryTemp"), 180}}}}}}}};
    // Places the Sinter program at material 0, program 0, where the zero indexes point.
    QJsonObject programTree{
        {QStringLiteral("u7"),
         QJsonObject{{QStringLiteral("_MaterialCollection"),
                      QJsonArray{QJsonObject{
                          {QStringLiteral("List"),
                           QJsonObject{{QStringLiteral("Program"), QJsonArray{sinterProgram}}}}}}}}}};
    // program shares node and the index pointers with the fixture but reads programTree.
    AutoGenIf_Program program(&programTree, &engine.parser, &engine.log, &node, &materialIndex, &programIndex,
                              nullptr, true, 1);
    qml.rootContext()->setContextProperty(QStringLiteral("program"), &program);
    EXPECT_EQ(evaluate(QStringLiteral("program.isCurveSinter")), QVariant(false));
    EXPECT_EQ(evaluate(QStringLiteral("program.boxIntoClassMemberFromDataObject()")), QVariant(true));
    EXPECT_EQ(evaluate(QStringLiteral("program.isCurveSinter")), QVariant(true));
    EXPECT_EQ(evaluate(QStringLiteral("program.curveName")), QVariant(QStringLiteral("Sinter")));
    EXPECT_EQ(evaluate(QStringLiteral("program.curveSinter.curveName")), QVariant(QStringLiteral("Sinter")));
    EXPECT_EQ(evaluate(QStringLiteral("program.curveDry === null && program.programIndex === 0")), QVariant(true));
    EXPECT_EQ(evaluate(QStringLiteral("program.curveSinter.materialListProgramSinterProcessPreDryDryTemp")),
              QVariant(180));
    EXPECT_EQ(evaluate(QStringLiteral("program.curveSinter.materialListProgramSinterProcessPreDryDryTemp = 190; "
                                      "program.boxOutOfClassMemberToDataObject()")),
              QVariant(true));
    EXPECT_EQ(valueAt(programTree, QStringLiteral("u7/_MaterialCollection/0/List/Program/0/Sinter/Process/PreDry/"
                                                  "DryTemp"))
                  .toInt(),
              190);
}

// The _Min, _Preset and _RegExp accessors return fixed metadata. After resetJson the tree holds
// order 3; setting 5 and calling undo brings the member back to 3, and doValidateDataObject
// returns false for these data.
TEST_F(AutoGenClassQmlTest, AccessorsAndDataOperationsAnswer)
{
    EXPECT_EQ(evaluate(QStringLiteral("user.getUserPresentationColour_Min()")), QVariant(0));
    EXPECT_EQ(evaluate(QStringLiteral("user.getUserIdentificationVersion_Preset()")),
              QVariant(QStringLiteral("0.0.0.0")));
    EXPECT_EQ(evaluate(QStringLiteral("user.getUserIdentificationCode_RegExp()")),
              QVariant(QStringLiteral("[A-Za-z0-9_-]([A-Za-z0-9 (\\)\\#\\+\\-_.]){0,99}")));
    EXPECT_EQ(evaluate(QStringLiteral("settings.getSettingsCurrentSoundLevel_Preset()")), QVariant(80));
    // A text preset with no value comes back as an empty string.
    EXPECT_EQ(evaluate(QStringLiteral("settings.getSettingsCurrentValueText12_Preset()")), QVariant(QString()));
    evaluate(QStringLiteral("user.userPresentationOrder = 3"));
    EXPECT_EQ(evaluate(QStringLiteral("user.resetJson()")), QVariant(true));
    EXPECT_EQ(valueAt(tree, QStringLiteral("u7/User/Presentation/Order")).toInt(), 3);
    EXPECT_EQ(evaluate(QStringLiteral("user.userPresentationOrder = 5; user.undo()")), QVariant(true));
    EXPECT_EQ(user.getUserPresentationOrder(), 3);
    EXPECT_EQ(evaluate(QStringLiteral("user.doValidateDataObject()")), QVariant(false));
}

// The text getters called here give QML no value. 'en' is accepted and 'xx' refused, so one key
// exists, and asking for 'fr' yields the stored 'en' text.
TEST_F(AutoGenClassQmlTest, TextGettersGiveNoResultLocalisedTextsByLanguage)
{
    EXPECT_FALSE(evaluate(QStringLiteral("user.getUserAccessPassword()")).isValid());
    EXPECT_FALSE(evaluate(QStringLiteral("user.getUserCondDesktop()")).isValid());
    EXPECT_FALSE(evaluate(QStringLiteral("user.getUserIdentificationLocKeys()")).isValid());
    EXPECT_FALSE(evaluate(QStringLiteral("settings.getSettingsCurrentHotline()")).isValid());
    EXPECT_EQ(evaluate(QStringLiteral("user.setUserIdentificationLoc('en', 'Hello')")), QVariant(true));
    EXPECT_EQ(evaluate(QStringLiteral("user.setUserIdentificationLoc('xx', 'Nope')")), QVariant(false));
    EXPECT_EQ(evaluate(QStringLiteral("user.getUserIdentificationLoc('fr')")), QVariant(QStringLiteral("Hello")));
    EXPECT_EQ(evaluate(QStringLiteral("user.userIdentificationLocKeys.length")), QVariant(1));
}

// The program choice as the data store hands it out: its program index stays
// -1, so every operation QML calls returns false.
TEST_F(AutoGenClassQmlTest, ProgramChoiceOperationsReturnFalse)
{
    int templateIndex = 0;
    int choiceIndex = -1;
    AutoGenIf_ProgramChoice choice(&tree, &engine.parser, &engine.log, &node, &templateIndex, &choiceIndex, nullptr,
                                   true, 1);
    qml.rootContext()->setContextProperty(QStringLiteral("choice"), &choice);
    EXPECT_EQ(evaluate(QStringLiteral("choice.userNode")), QVariant(QStringLiteral("u7")));
    EXPECT_EQ(evaluate(QStringLiteral("choice.materialIndex")), QVariant(0));
    EXPECT_EQ(evaluate(QStringLiteral("choice.programIndex")), QVariant(-1));
    const QStringList operations = {"boxIntoClassMemberFromDataObject",
                                    "boxOutOfClassMemberToDataObject",
                                    "resetJson",
                                    "undoJson",
                                    "undo",
                                    "doValidateDataObject",
                                    "doValidateClassMembers"};
    for (const QString& operation : operations)
        EXPECT_EQ(evaluate(QStringLiteral("choice.%1()").arg(operation)), QVariant(false)) << operation.toStdString();
    const QString source = QStringLiteral("Interfaces/DataInterface/Generated/AutoGenIf_ProgramChoice");
    // The seven operations leave seven entries: five errors for the unassigned miProgIndexRef and
    // two 'to be extended' warnings.
    const testsupport::ExpectedEntry unassigned{'E', 24, source, QStringLiteral("miProgIndexRef"),
                                                QStringLiteral("unassigned member")};
    const testsupport::ExpectedEntry extended{'W', 24, source, QStringLiteral("function"),
                                              QStringLiteral("to be extended")};
    EXPECT_TRUE(testsupport::entriesMatch(
        engine.log, {unassigned, unassigned, unassigned, unassigned, unassigned, extended, extended}));
    // No failing operation leaves a notification on the engine.
    EXPECT_EQ(engine.notifications(), QList<bool>());
    // choice is a local that dies before qml, so the context drops its pointer first.
    qml.rootContext()->setContextProperty(QStringLiteral("choice"), nullptr);
}

// After registration each type is imported from a module of its own name, version 1.0; create()
// must return null with an 'unexpected error', and unique_ptr deletes anything it does create.
TEST_F(AutoGenClassQmlTest, RegisteredClassesCannotBeCreated)
{
    registerAutoGenQmlTypes();
    for (const char* name : {"AutoGenIf_User", "AutoGenIf_Settings", "AutoGenIf_Material", "AutoGenIf_MaterialTemplate",
                             "AutoGenIf_Double", "AutoGenIf_Dry", "AutoGenIf_Press", "AutoGenIf_Single",
                             "AutoGenIf_Sinter", "AutoGenIf_ProgramChoice"}) {
        SCOPED_TRACE(name);
        QQmlComponent component(&qml);
        component.setData(QStringLiteral("import %1 1.0\n%1 {}\n").arg(QLatin1String(name)).toUtf8(), QUrl());
        std::unique_ptr<QObject> created(component.create());
        EXPECT_EQ(created, nullptr);
        EXPECT_TRUE(component.errorString().contains(QLatin1String("unexpected error")))
            << component.errorString().toStdString();
    }
}

} // namespace
