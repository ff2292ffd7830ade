// The program holder and its five kind objects over JSON program objects:
// loading the curve by name and from the stored program, the kind objects'
// start temperatures with their presets, and their QML registration.

#include "standin/panel/AutoGenIf_Program.h"

#include "standin/panel/AutoGenIf_Double.h"
#include "standin/panel/AutoGenIf_Dry.h"
#include "standin/panel/AutoGenIf_Press.h"
#include "standin/panel/AutoGenIf_Single.h"
#include "standin/panel/AutoGenIf_Sinter.h"
#include "standin/panel/DataStoreParser.h"
#include "tests/standin/panel/StoredProgramDocument.h"

#include <gtest/gtest.h>

#include <QQmlComponent>
#include <QQmlEngine>

#include <memory>

namespace {

using standintest::StoredProgramDocument;

// Casts across from AutoGenCommonBase to QObject. A null pointer, or an object that is no QObject,
// gives an empty name, which never matches an expected class name.
QString className(const AutoGenCommonBase* object)
{
    const QObject* qobject = dynamic_cast<const QObject*>(object);
    return qobject ? QLatin1String(qobject->metaObject()->className()) : QString();
}

TEST(AutoGenIf_ProgramTest, LoadsTheCurveOfEachKindName)
{
    const struct
    {
        const char* name;
        int kind;
    } kinds[] = {{"Double", 0}, {"Dry", 1}, {"Press", 2}, {"Single", 3}, {"Sinter", 4}};
    // The program holds only a Single member, yet every kind name loads, so loading by name needs
    // no matching member.
    AutoGenIf_Program program(QJsonObject{{"Single", StoredProgramDocument::sampleCurve(400)}});
    for (const auto& entry : kinds) {
        SCOPED_TRACE(entry.name);
        EXPECT_TRUE(program.loadCurve(QString(entry.name)));
        EXPECT_EQ(program.getCurveName(), entry.name);
        EXPECT_EQ(program.getCurveKind(), entry.kind);
        // The sub-object's class is AutoGenIf_ followed by the kind name, e.g. AutoGenIf_Press for
        // kind 2.
        EXPECT_EQ(className(program.mpSubObject), QString("AutoGenIf_") + entry.name);
        EXPECT_EQ(AutoGenIf_Program::curveKindFromName(entry.name), entry.kind);
    }
    // Names are matched exactly, so wrong case, an empty name, a leading space and an unknown name
    // all fail. Press is loaded before each attempt, so a failure is seen to clear a loaded curve:
    // null name, kind -1 and no sub-object.
    for (const QString& name : {QString("single"), QString(""), QString(" Dry"), QString("Foo")}) {
        SCOPED_TRACE(name.toStdString());
        program.loadCurve(QString("Press"));
        EXPECT_FALSE(program.loadCurve(name));
        EXPECT_TRUE(program.getCurveName().isNull());
        EXPECT_EQ(program.getCurveKind(), -1);
        EXPECT_EQ(program.mpSubObject, nullptr);
    }
}

TEST(AutoGenIf_ProgramTest, LoadsTheStoredProgramsOneMember)
{
    AutoGenIf_Program press(QJsonObject{{"Press", StoredProgramDocument::sampleCurve(650)}});
    // Loading by index picks a member of the stored program. Index 1 is past its one member and
    // fails without setting a name.
    EXPECT_FALSE(press.loadCurve(1));
    EXPECT_TRUE(press.getCurveName().isNull());
    EXPECT_TRUE(press.loadCurve(0));
    EXPECT_EQ(press.getCurveName(), "Press");
    ASSERT_NE(dynamic_cast<AutoGenIf_Press*>(press.mpSubObject), nullptr);
    // The Press sub-object reads its start temperature from the stored curve, 650 here.
    EXPECT_EQ(dynamic_cast<AutoGenIf_Press*>(press.mpSubObject)->getMaterialListProgramPressProcessHeatStartTemp(),
              650);

    // The curve is loaded from the stored program when it is written out.
    AutoGenIf_Program dry(QJsonObject{{"Dry", QJsonObject()}});
    EXPECT_TRUE(dry.boxOutOfClassMemberToDataObject());
    EXPECT_EQ(dry.getCurveName(), "Dry");

    // No member, two members and an unknown kind name each make both loading paths fail.
    const QJsonObject broken[] = {QJsonObject(), QJsonObject{{"Dry", QJsonObject()}, {"Single", QJsonObject()}},
                                  QJsonObject{{"Fast", QJsonObject()}}};
    for (const QJsonObject& element : broken) {
        AutoGenIf_Program program(element);
        EXPECT_FALSE(program.loadCurve(0));
        EXPECT_FALSE(program.boxOutOfClassMemberToDataObject());
        EXPECT_TRUE(program.getCurveName().isNull());
        EXPECT_EQ(program.mpSubObject, nullptr);
    }
}

TEST(AutoGenIf_ProgramTest, KindObjectsGiveTheirStartTemperaturesOrPresets)
{
    // A sample curve with start temperature 420 feeds every kind's start field. Sinter gives it
    // for both of its start fields, enables pre-dry, and exposes the same value through the Qt
    // property system.
    const QJsonObject curve = StoredProgramDocument::sampleCurve(420);
    EXPECT_EQ(AutoGenIf_Double(curve).getMaterialListProgramDoubleProcessPreDryTempP1(), 420);
    EXPECT_EQ(AutoGenIf_Single(curve).getMaterialListProgramSingleProcessPreDryTempP1(), 420);
    EXPECT_EQ(AutoGenIf_Dry(curve).getMaterialListProgramDryProcessPreDryTemp(), 420);
    EXPECT_EQ(AutoGenIf_Press(curve).getMaterialListProgramPressProcessHeatStartTemp(), 420);
    const AutoGenIf_Sinter sinter(curve);
    EXPECT_EQ(sinter.getMaterialListProgramSinterProcessPreDryStartTemp(), 420);
    EXPECT_EQ(sinter.getMaterialListProgramSinterProcessPhase1HeatStartTemp(), 420);
    EXPECT_TRUE(sinter.getMaterialListProgramSinterProcessPreDryEnabled());
    EXPECT_EQ(sinter.property("materialListProgramSinterProcessPreDryStartTemp").toInt(), 420);

    const QJsonObject empty;
    // An empty curve gives each kind's own preset, and Sinter's pre-dry is off.
    EXPECT_EQ(AutoGenIf_Double(empty).getMaterialListProgramDoubleProcessPreDryTempP1(), 403);
    EXPECT_EQ(AutoGenIf_Single(empty).getMaterialListProgramSingleProcessPreDryTempP1(), 500);
    EXPECT_EQ(AutoGenIf_Dry(empty).getMaterialListProgramDryProcessPreDryTemp(), 50);
    EXPECT_EQ(AutoGenIf_Press(empty).getMaterialListProgramPressProcessHeatStartTemp(), 700);
    const AutoGenIf_Sinter presets(empty);
    EXPECT_EQ(presets.getMaterialListProgramSinterProcessPreDryStartTemp(), 100);
    EXPECT_EQ(presets.getMaterialListProgramSinterProcessPhase1HeatStartTemp(), 200);
    EXPECT_FALSE(presets.getMaterialListProgramSinterProcessPreDryEnabled());

    // Reading the curve back replaces the whole object, so the stale key is dropped and the result
    // equals the input curve.
    QJsonObject out{{"stale", 1}};
    AutoGenIf_Single(curve).readCurveObject(out);
    EXPECT_EQ(out, curve);
}

TEST(AutoGenIf_ProgramTest, QmlSeesTheProgramTypesAsUncreatable)
{
    // Registration has to come before the engine compiles a component. Each type is imported as a
    // module of its own name, e.g. "import AutoGenIf_Dry 1.0" followed by "AutoGenIf_Dry {}". Each
    // must fail to create, with the error text checked below.
    DataStoreParser::registerQmlTypes();
    QQmlEngine engine;
    for (const char* type : {"AutoGenIf_Program", "AutoGenIf_Double", "AutoGenIf_Dry", "AutoGenIf_Press",
                             "AutoGenIf_Single", "AutoGenIf_Sinter"}) {
        SCOPED_TRACE(type);
        QQmlComponent component(&engine);
        component.setData(QStringLiteral("import %1 1.0\n%1 {}\n").arg(type).toUtf8(), QUrl());
        std::unique_ptr<QObject> object(component.create());
        EXPECT_EQ(object, nullptr);
        ASSERT_TRUE(component.isError());
        EXPECT_TRUE(component.errorString().contains("unexpected error")) << component.errorString().toStdString();
    }
}

} // namespace
