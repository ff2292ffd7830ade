// The published limit and register words of the program kinds once the data
// store's rules have overwritten them: _Min, _Max and _Reg report the words,
// _Preset and _Fixed keep reporting the default block, and no data operation
// changes a limit or register word.
#include "Interfaces/DataInterface/Generated/AutoGenIf_Double.h"
#include "Interfaces/DataInterface/Generated/AutoGenIf_Dry.h"
#include "Interfaces/DataInterface/Generated/AutoGenIf_Press.h"
#include "Interfaces/DataInterface/Generated/AutoGenIf_Single.h"
#include "Interfaces/DataInterface/Generated/AutoGenIf_Sinter.h"
#include "tests/Interfaces/DataInterface/ClassTestEngine.h"

#include <QJsonArray>
#include <QMetaMethod>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

// Each kind is handed the address of these four values, not copies of them, so one set serves
// every object both tests build.
QString node = QStringLiteral("u1");
int material = 0;
int program = 0;
QString curve;

// The result of the invokable getter name() of the object, as a variant of
// its own type; invalid when there is no such getter.
QVariant callGetter(QObject& object, const QString& name)
{
    // The lookup goes through the runtime meta-object, so only methods registered with it are
    // found; a plain C++ member function gives index -1 and an invalid result.
    const QMetaObject& meta = *object.metaObject();
    // indexOfMethod wants a full signature, so "()" is appended: "getX" is looked up as "getX()",
    // and a getter that takes a parameter is never matched.
    const int index = meta.indexOfMethod(QString(name + QStringLiteral("()")).toLatin1().constData());
    if (index < 0)
        return QVariant();
    const QMetaMethod method = meta.method(index);
    // The variant is built from the method's return type id, so its storage already holds a
    // default value of that type; invoke writes the result into it through data().
    QVariant result(method.returnType(), nullptr);
    // A failed call is reported like a missing getter, as an invalid variant, so a row that
    // expects an absent facet cannot tell the two apart.
    if (!method.invoke(&object, Qt::DirectConnection, QGenericReturnArgument(method.typeName(), result.data())))
        return QVariant();
    return result;
}

// One overwrite: the kind, the key's getter, the words the rules store and
// what the facets answer afterwards (an invalid variant: the facet is absent).
struct Overwrite
{
    // Label passed to SCOPED_TRACE, so a failure names its row.
    const char* name;
    // Builds a fresh object for each row, so one row's overwrite never carries into another.
    std::function<std::unique_ptr<QObject>()> make;
    // Writes the row's limit and register member words directly on the concrete kind.
    std::function<void(QObject&)> store;
    // Full name of the current-value getter; each facet getter is this name plus a suffix such as
    // "_Min".
    QString getter;
    // Compared with QVariant equality, so the expected type matters as well as the number; an
    // invalid variant here means the facet getter must be absent.
    QVariant min;
    QVariant max;
    QVariant reg;
    // Suffix of the facet that must keep reporting the default block; "_Preset" or "_Fixed" in
    // every row here.
    QString constantFacet;
    QVariant constant;
};

// Builds a kind with no data tree, parser or log (the first three arguments, as the second test
// passes them); only its members and getters are used.
template <typename Kind> std::unique_ptr<QObject> makeKind()
{
    return std::make_unique<Kind>(nullptr, nullptr, nullptr, &node, &material, &program, &curve, nullptr, false, 0);
}

// Adapts a typed lambda to the type-erased Overwrite::store; the static_cast is unchecked, so a
// row's make and store must name the same Kind.
template <typename Kind> std::function<void(QObject&)> store(std::function<void(Kind&)> change)
{
    return [change](QObject& object) { change(static_cast<Kind&>(object)); };
}

std::vector<Overwrite> overwrites()
{
    return {
        {"DoubleHeatTempNarrowed", makeKind<AutoGenIf_Double>, store<AutoGenIf_Double>([](AutoGenIf_Double& k) {
             // Three different numbers, so a facet getter reading the wrong word shows up as a
             // mismatch.
             k.mProcessHeatTempMin = 413;
             k.mProcessHeatTempMax = 830;
             k.mProcessHeatTempReg = 600;
         }),
         "getMaterialListProgramDoubleProcessHeatTemp", 413, 830, 600, "_Preset", 550},
        {"DoubleHeatGradientReal", makeKind<AutoGenIf_Double>, store<AutoGenIf_Double>([](AutoGenIf_Double& k) {
             // Fractional values check that real words come back through their facets without
             // rounding.
             k.mProcessHeatGradientMin = 2.5;
             k.mProcessHeatGradientMax = 99.25;
             k.mProcessHeatGradientReg = 45.125;
         }),
         "getMaterialListProgramDoubleProcessHeatGradient", 2.5, 99.25, 45.125, "_Preset", 90.0},
        {"DoublePreVacuumLiftFixed", makeKind<AutoGenIf_Double>, store<AutoGenIf_Double>([](AutoGenIf_Double& k) {
             // Even after these writes, the row expects _Fixed to keep answering 100.
             k.mProcessPreDryPreVacuumLiftMin = 10;
             k.mProcessPreDryPreVacuumLiftMax = 90;
             k.mProcessPreDryPreVacuumLiftReg = 50;
         }),
         "getMaterialListProgramDoubleProcessPreDryPreVacuumLift", 10, 90, 50, "_Fixed", 100},
        // Burn/Temp 150 minus TempDelta 10.
        {"DryPreDryTempMaxFromBurnTemp", makeKind<AutoGenIf_Dry>,
         store<AutoGenIf_Dry>([](AutoGenIf_Dry& k) { k.mProcessPreDryTempMax = 140; }),
         "getMaterialListProgramDryProcessPreDryTemp", 50, 140, 50, "_Preset", 50},
        // PreDry/Temp 100 plus TempDelta 10.
        {"DryBurnTempMinFromPreDryTemp", makeKind<AutoGenIf_Dry>,
         store<AutoGenIf_Dry>([](AutoGenIf_Dry& k) { k.mProcessBurnTempMin = 110; }),
         "getMaterialListProgramDryProcessBurnTemp", 110, 400, 150, "_Preset", 150},
        {"DryHeatDurationRegisterOnly", makeKind<AutoGenIf_Dry>, store<AutoGenIf_Dry>([](AutoGenIf_Dry& k) {
             // The row expects no _Max getter for this key, so only the Min and register words are
             // written.
             k.mProcessHeatDurationMin = 30;
             k.mProcessHeatDurationReg = 245;
         }),
         "getMaterialListProgramDryProcessHeatDuration", 30, QVariant(), 245, "_Preset", 180},
        {"DryCoolTempFixed", makeKind<AutoGenIf_Dry>, store<AutoGenIf_Dry>([](AutoGenIf_Dry& k) {
             k.mProcessCoolTempMin = 40;
             k.mProcessCoolTempMax = 60;
             k.mProcessCoolTempReg = 55;
         }),
         "getMaterialListProgramDryProcessCoolTemp", 40, 60, 55, "_Fixed", 50},
        {"PressBurnTempRaised", makeKind<AutoGenIf_Press>,
         store<AutoGenIf_Press>([](AutoGenIf_Press& k) { k.mProcessBurnTempMin = 710; }),
         "getMaterialListProgramPressProcessBurnTemp", 710, 1200, 1000, "_Preset", 1000},
        {"PressHeatDurationRegister", makeKind<AutoGenIf_Press>,
         store<AutoGenIf_Press>([](AutoGenIf_Press& k) { k.mProcessHeatDurationReg = 600; }),
         "getMaterialListProgramPressProcessHeatDuration", 5, 7200, 600, "_Preset", 360},
        // Heat/StartTemp 500 plus TempDelta 10.
        {"SingleBurnTempMinFromStartTemp", makeKind<AutoGenIf_Single>,
         store<AutoGenIf_Single>([](AutoGenIf_Single& k) { k.mProcessBurnTempMin = 510; }),
         "getMaterialListProgramSingleProcessBurnTemp", 510, 1200, 900, "_Preset", 900},
        {"SinglePresentationOrderLowerOnly", makeKind<AutoGenIf_Single>,
         store<AutoGenIf_Single>([](AutoGenIf_Single& k) {
             // As in the Dry duration row, there is no _Max facet, so only Min and Reg are set.
             k.mPresentationOrderMin = 3;
             k.mPresentationOrderReg = 7;
         }),
         "getMaterialListProgramSinglePresentationOrder", 3, QVariant(), 7, "_Preset", 0},
        {"SinterPreDryDryTempMaxChanged", makeKind<AutoGenIf_Sinter>,
         store<AutoGenIf_Sinter>([](AutoGenIf_Sinter& k) { k.mProcessPreDryDryTempMax = 180; }),
         "getMaterialListProgramSinterProcessPreDryDryTemp", 70, 180, 150, "_Preset", 150},
        {"SinterCoolingGradientNegative", makeKind<AutoGenIf_Sinter>, store<AutoGenIf_Sinter>([](AutoGenIf_Sinter& k) {
             // Negative values check that signed real words pass through the facets as written.
             k.mProcessCoolingCoolP3GradientMin = -15.5;
             k.mProcessCoolingCoolP3GradientReg = -12.0;
         }),
         "getMaterialListProgramSinterProcessCoolingCoolP3Gradient", -15.5, -1.0, -12.0, "_Preset", -10.0},
    };
}

// The current value is read before the store and must be the same afterwards: writing limit and
// register words must not move the value itself.
TEST(AutoGenKindLimitWordsTest, AccessorsFollowTheWordsButNotTheDefaultBlock)
{
    for (const Overwrite& row : overwrites()) {
        SCOPED_TRACE(row.name);
        const std::unique_ptr<QObject> object = row.make();
        const QVariant value = callGetter(*object, row.getter);
        // Without a current-value getter every later comparison in the row would compare invalid
        // variants, so the row stops here.
        ASSERT_TRUE(value.isValid());
        row.store(*object);
        EXPECT_EQ(callGetter(*object, row.getter), value);
        EXPECT_EQ(callGetter(*object, row.getter + QStringLiteral("_Min")), row.min);
        EXPECT_EQ(callGetter(*object, row.getter + QStringLiteral("_Max")), row.max);
        EXPECT_EQ(callGetter(*object, row.getter + QStringLiteral("_Reg")), row.reg);
        // The default facet ignores the words: DoubleHeatTempNarrowed stores 413 to 830 with
        // register 600, yet _Preset still answers 550.
        EXPECT_EQ(callGetter(*object, row.getter + row.constantFacet), row.constant);
    }
}

// Reading, storing, resetting and undoing leave the words as the rules set
// them.
TEST(AutoGenKindLimitWordsTest, DataOperationsLeaveTheWords)
{
    // The engine supplies the parser and the log; it must have loaded before either is used.
    dataclasstest::ClassTestEngine engine;
    ASSERT_TRUE(engine.loaded);
    // A minimal tree with one material and one program whose only value is Dry/Process/Burn/Temp =
    // 300.
    QJsonObject tree{
        {QStringLiteral("_MaterialCollection"),
         QJsonArray{QJsonObject{
             {QStringLiteral("List"),
              QJsonObject{{QStringLiteral("Program"),
                           QJsonArray{QJsonObject{
                               {QStringLiteral("Dry"),
                                QJsonObject{{QStringLiteral("Process"),
                                             QJsonObject{{QStringLiteral("Burn"),
                                                          QJsonObject{{QStringLiteral("Temp"), 300}}}}}}}}}}}}}}}};
    // Unlike makeKind, this object is wired to the tree, parser and log, so the data operations
    // below have a tree to read and write.
    AutoGenIf_Dry dry(&tree, &engine.parser, &engine.log, &node, &material, &program, &curve, nullptr, false, 0);
    // The words are set before any data operation; the checks at the end require all four to
    // survive every step.
    dry.mProcessBurnTempMin = 111;
    dry.mProcessBurnTempMax = 222;
    dry.mProcessBurnTempReg = 333;
    dry.mProcessHeatGradientReg = 44.5;
    // Reading the tree must fill the current value with 300 while leaving the words written above.
    ASSERT_TRUE(dry.boxIntoClassMemberFromDataObject());
    EXPECT_EQ(dry.mProcessBurnTemp, 300);
    // A value different from the tree's 300, so the store writes something new; the shadow check
    // below expects it.
    dry.mProcessBurnTemp = 305;
    ASSERT_TRUE(dry.boxOutOfClassMemberToDataObject());
    // Reset, both undo calls and the self-copy each have to succeed; none of them may touch the
    // words.
    ASSERT_TRUE(dry.resetJson());
    ASSERT_TRUE(dry.undoJson());
    ASSERT_TRUE(dry.undo());
    ASSERT_TRUE(dry.copyFrom(dry));
    EXPECT_EQ(dry.mProcessBurnTempMin, 111);
    EXPECT_EQ(dry.mProcessBurnTempMax, 222);
    EXPECT_EQ(dry.mProcessBurnTempReg, 333);
    EXPECT_EQ(dry.mProcessHeatGradientReg, 44.5);
    // After the reset and both undo calls, the shadow is still expected to hold 305, the value
    // stored out.
    EXPECT_EQ(dry.mProcessBurnTempShadow, 305);
    // The default block keeps 70 and 400 although the Min and Max words were set to 111 and 222.
    EXPECT_EQ(dry.mcProcessBurnTemp_Min, 70);
    EXPECT_EQ(dry.mcProcessBurnTemp_Max, 400);
}

} // namespace
