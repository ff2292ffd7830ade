// The behaviour every program kind shares, as one table of cases run on
// each kind over the generated schema set: each case gives its setup, the
// operation's steps with their results, the keys the steps write into the
// program's kind node (nothing else of the material may change), the
// data-store hooks they call (with the written or check flag) and the
// diagnostic entries they leave.
#include "DataKeeping/Access/EventLog.h"
#include "Interfaces/DataInterface/Generated/AutoGenCommonBase.h"
#include "tests/Interfaces/DataInterface/ClassTestEngine.h"
#include "tests/Interfaces/DataInterface/ClassTreeAccess.h"
#include "tests/Interfaces/DataInterface/ProgramKindObject.h"
#include "tests/support/EventLogMatch.h"
#include "tests/support/QtMessageCapture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QMap>
#include <QMetaProperty>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

namespace {

using dataclasstest::Kind;
using dataclasstest::MemberRow;
using dataclasstest::MemberType;
using testsupport::ExpectedEntry;
using Hook = testsupport::RecordingParser::Hook;

// The members the cases edit: an integer with an upper limit, a real, a text
// and a flag of the kind.
MemberRow integerMember(Kind kind)
{
    // Asks firstMember for an integer row with kMax, so otherValue and boxInAndSetAboveMax can
    // rely on row.upper holding a limit.
    return dataclasstest::firstMember(kind, MemberType::Integer, dataclasstest::kMax);
}

MemberRow realMember(Kind kind)
{
    return dataclasstest::firstMember(kind, MemberType::Real);
}

MemberRow textMember(Kind kind)
{
    // The text must have a preset, so the case reading a new object's box-out finds it among the
    // written keys.
    return dataclasstest::firstMember(kind, MemberType::Text, dataclasstest::kPreset);
}

MemberRow flagMember(Kind kind)
{
    // Found by suffix, not by type; a kind without a "NightBurn" row throws logic_error and fails
    // the case.
    for (const MemberRow& row : dataclasstest::memberRows(kind)) {
        if (QLatin1String(row.suffix) == QLatin1String("NightBurn"))
            return row;
    }
    throw std::logic_error("no NightBurn");
}

// A value of the member within its limits other than its preset.
QVariant otherValue(const MemberRow& row)
{
    switch (row.type) {
    case MemberType::Integer:
        // Upper when the preset lies below it, else one less: with upper 100, preset 20 gives 100,
        // preset 100 gives 99, so the value stays within limits and differs from the preset.
        return row.preset == row.upper ? row.upper.toInt() - 1 : row.upper.toInt();
    case MemberType::Real:
        // The same idea for reals, falling back to the lower limit when the preset sits at the
        // upper one.
        return row.preset == row.upper ? row.lower.toDouble() : row.upper.toDouble();
    case MemberType::Flag:
        return !row.preset.toBool();
    default: // the version, by its pattern
        return QStringLiteral("1.2.3.4");
    }
}

// The paths whose value the step from before to after changed or added.
QStringList changedPaths(const QMap<QString, QJsonValue>& before, const QMap<QString, QJsonValue>& after)
{
    QStringList changed;
    for (auto it = after.begin(); it != after.end(); ++it) {
        // Only keys of after are visited, so removed keys never count; a NaN leaf counts as
        // changed even over an identical NaN, e.g. before {a:1} and after {a:1,b:2} give ["b"].
        const bool same = before.contains(it.key()) && before.value(it.key()) == it.value() &&
                          !(it.value().isDouble() && std::isnan(it.value().toDouble()));
        if (!same)
            changed.append(it.key());
    }
    return changed;
}

void setMember(QObject& object, Kind kind, const MemberRow& row, const QVariant& value)
{
    // setProperty returns false for an unknown property or an unconvertible value; the ASSERT ends
    // only this helper, and runCase looks for the fatal failure afterwards.
    ASSERT_TRUE(object.setProperty(qPrintable(dataclasstest::propertyName(kind, row)), value)) << row.suffix;
}

// Sets the integer, real, text and flag members to other values.
void editKindMembers(QObject& object, Kind kind)
{
    // The same four rows as editedPaths and expectPresets, each set to its otherValue.
    for (const MemberRow& row : {integerMember(kind), realMember(kind), textMember(kind), flagMember(kind)})
        setMember(object, kind, row, otherValue(row));
}

// One kind object prefix on over a users tree (one skipped level) or prefix
// off over a material document, bound to the second program of the first
// material.
struct FamilyContext
{
    // With the prefix on the material document sits under the user key "u7", with it off it is the
    // tree itself, which matches the "u7/" kindPath adds.
    FamilyContext(dataclasstest::ClassTestEngine& sharedEngine, Kind objectKind, bool prefix)
        : kind(objectKind)
        , keyPrefix(prefix)
        , engine(sharedEngine)
        , tree(prefix ? QJsonObject{{QStringLiteral("u7"), dataclasstest::materialDocument(objectKind)}}
                      : dataclasstest::materialDocument(objectKind))
    {
        // Program index 1 is the second program, matching "Program/1" in kindPath; the object is
        // made only after the references are filled so it binds to them.
        references.program = 1;
        references.curve = QLatin1String(dataclasstest::kindInfo(kind).name);
        // The object is given the address of this context's own tree, so the context must stay
        // where it was built and is never copied or moved.
        object = make(kind, &tree, keyPrefix);
    }

    std::unique_ptr<QObject> make(Kind objectKind, QJsonObject* document, bool prefix)
    {
        return dataclasstest::makeKindObject(objectKind, document, &engine.parser, &engine.log, references, prefix);
    }

    AutoGenCommonBase& base() { return dataclasstest::commonBase(*object); }

    QString kindPath() const
    {
        // With the prefix on the path reads "u7/_MaterialCollection/0/List/Program/1/<name>", with
        // it off "_MaterialCollection/0/List/Program/1/<name>".
        return QStringLiteral("%1_MaterialCollection/0/List/Program/1/%2")
            .arg(keyPrefix ? QStringLiteral("u7/") : QString(), QLatin1String(dataclasstest::kindInfo(kind).name));
    }

    // The material document around the kind node, the node emptied.
    std::string surroundings() const
    {
        // The kind node is replaced by an empty object, so comparing this text before and after
        // shows any change outside the node; with the prefix on, only the "u7" material is kept,
        // so other top-level keys are ignored.
        const QJsonObject blanked = dataclasstest::withValueAt(tree, kindPath(), QJsonObject());
        const QJsonObject document = keyPrefix ? blanked.value(QStringLiteral("u7")).toObject() : blanked;
        return QJsonDocument(document).toJson(QJsonDocument::Compact).toStdString();
    }

    QMap<QString, QJsonValue> leaves() const
    {
        QMap<QString, QJsonValue> values;
        // Flattens the kind node into a map from leaf path to value, keyed like row.path, which
        // changedPaths and the checks compare.
        dataclasstest::collectLeaves(dataclasstest::valueAt(tree, kindPath()).toObject(), QString(), values);
        return values;
    }

    void set(const MemberRow& row, const QVariant& value) { setMember(*object, kind, row, value); }

    QVariant get(const MemberRow& row) const
    {
        return object->property(qPrintable(dataclasstest::propertyName(kind, row)));
    }

    void editMembers() { editKindMembers(*object, kind); }

    // The hook calls so far: "notify <flag>" or "validate <flag>", with
    // "other " before a call for another object.
    QStringList hookCalls()
    {
        QStringList calls;
        for (const testsupport::RecordingParser::Call& call : engine.parser.calls()) {
            // A call is for this object when its object pointer equals the address of this
            // object's AutoGenCommonBase.
            const QString other = call.object == &base() ? QString() : QStringLiteral("other ");
            // Any hook other than NotifyDataChanged is reported as "validate".
            const QString hook =
                call.hook == Hook::NotifyDataChanged ? QStringLiteral("notify") : QStringLiteral("validate");
            calls.append(QStringLiteral("%1%2 %3").arg(other, hook, QLatin1String(call.flag ? "true" : "false")));
        }
        return calls;
    }

    Kind kind;
    bool keyPrefix;
    dataclasstest::ClassTestEngine& engine;
    dataclasstest::KindReferences references;
    QJsonObject tree;
    std::unique_ptr<QObject> object;
};

using Step = std::function<QList<bool>(FamilyContext&)>;
using Paths = std::function<QStringList(Kind)>;
using Entries = std::function<QList<ExpectedEntry>(Kind)>;

// written may be null, in which case runCase expects editedPaths; setup and check may be null and
// are then skipped.
struct FamilyCase
{
    const char* name;
    bool keyPrefix;
    std::function<void(FamilyContext&)> setup;
    Step operation;
    QList<bool> results;
    Paths written;
    QStringList calls;
    Entries entries;
    std::function<void(FamilyContext&)> check;
};

// Lets gtest print a case by its name instead of a byte dump of the struct.
void PrintTo(const FamilyCase& familyCase, std::ostream* os)
{
    *os << familyCase.name;
}

// The six member operations, in order, each with its result.
QList<bool> allMemberOperations(FamilyContext& context)
{
    AutoGenCommonBase& base = context.base();
    // Initializer-list elements are evaluated left to right, so the six operations run in this
    // order on the same object; copyFrom takes the object itself as its source.
    return {base.boxIntoClassMemberFromDataObject(),
            base.boxOutOfClassMemberToDataObject(),
            base.resetJson(),
            base.copyFrom(base),
            base.undoJson(),
            base.undo()};
}

QStringList nothing(Kind)
{
    return {};
}

QStringList everyKey(Kind kind)
{
    QStringList paths;
    for (const MemberRow& row : dataclasstest::memberRows(kind))
        paths.append(QLatin1String(row.path));
    return paths;
}

// Texts whose preset is not empty: their shadows start empty.
QStringList textsWithAPreset(Kind kind)
{
    QStringList paths;
    for (const MemberRow& row : dataclasstest::memberRows(kind)) {
        if (row.type == MemberType::Text && !row.preset.toString().isEmpty())
            paths.append(QLatin1String(row.path));
    }
    return paths;
}

// Takes a member selector as a template argument, so only<realMember> expects exactly that one
// member's path to be written.
template <MemberRow (*member)(Kind)> QStringList only(Kind kind)
{
    return {QLatin1String(member(kind).path)};
}

QList<ExpectedEntry> noEntries(Kind)
{
    return {};
}

Entries unassigned(const char* reference, int times)
{
    // One identical error entry per failed operation: unassigned("mqsUserNodeRef", 6) expects six
    // entries, one for each member operation.
    return [=](Kind kind) {
        QList<ExpectedEntry> entries;
        for (int i = 0; i < times; ++i)
            entries.append({'E', 24, dataclasstest::diagnosticSource(kind), QLatin1String(reference),
                            QStringLiteral("unassigned member")});
        return entries;
    };
}

Entries classError(const char* hint)
{
    return [=](Kind kind) {
        // A single error entry naming the kind's class, with the hint as its text.
        return QList<ExpectedEntry>{{'E', 24, dataclasstest::diagnosticSource(kind),
                                     QLatin1String(dataclasstest::kindInfo(kind).className), QLatin1String(hint)}};
    };
}

QList<ExpectedEntry> toBeExtended(Kind kind)
{
    return {
        {'W', 24, dataclasstest::diagnosticSource(kind), QStringLiteral("function"), QStringLiteral("to be extended")}};
}

// The engine's report of each edited member's write below a missing node.
QList<ExpectedEntry> refusedEditedWrites(Kind)
{
    const ExpectedEntry refused{'W', 1, QStringLiteral("DataKeeping/Access/GenericParser"), QString(),
                                QStringLiteral("tree match failed u9")};
    // Four identical warnings, one for each edited member (integer, real, text and flag) whose
    // write the parser refused.
    return {refused, refused, refused, refused};
}

void boxIn(FamilyContext& context)
{
    // A failed box-in aborts only this helper; runCase then finds the fatal failure and skips the
    // operation.
    ASSERT_TRUE(context.base().boxIntoClassMemberFromDataObject());
}

void boxInAndEdit(FamilyContext& context)
{
    boxIn(context);
    context.editMembers();
}

void boxInAndSetNaN(FamilyContext& context)
{
    boxIn(context);
    context.set(realMember(context.kind), std::numeric_limits<double>::quiet_NaN());
}

void boxInAndSetAboveMax(FamilyContext& context)
{
    boxIn(context);
    // One above the upper limit, e.g. upper 100 gives 101, which the setter is expected to store
    // unchanged.
    context.set(integerMember(context.kind), integerMember(context.kind).upper.toInt() + 1);
}

void expectPresets(FamilyContext& context)
{
    for (const MemberRow& row :
         {integerMember(context.kind), realMember(context.kind), textMember(context.kind), flagMember(context.kind)})
        EXPECT_TRUE(dataclasstest::sameValue(context.get(row), row.preset)) << row.suffix;
}

void expectPresetsInTheDocument(FamilyContext& context)
{
    expectPresets(context);
    const QMap<QString, QJsonValue> leaves = context.leaves();
    const MemberRow integer = integerMember(context.kind);
    // Besides the property, the integer's leaf in the document must hold its preset; toInt(-1)
    // turns a missing or non-numeric leaf into -1.
    EXPECT_EQ(leaves.value(QLatin1String(integer.path)).toInt(-1), integer.preset.toInt());
}

// A new object boxing in the reset node reads every preset.
void expectEveryPresetBoxedIn(FamilyContext& context)
{
    // A second object over the same tree, so its values can only have come from what resetJson
    // wrote into the node.
    const std::unique_ptr<QObject> reader = context.make(context.kind, &context.tree, context.keyPrefix);
    ASSERT_TRUE(dataclasstest::commonBase(*reader).boxIntoClassMemberFromDataObject());
    for (const MemberRow& row : dataclasstest::memberRows(context.kind)) {
        const QVariant value = reader->property(qPrintable(dataclasstest::propertyName(context.kind, row)));
        if (row.type == MemberType::Localised)
            EXPECT_EQ(value.toStringList(), QStringList()) << row.suffix;
        else
            EXPECT_TRUE(dataclasstest::sameValue(value, row.preset)) << row.suffix;
    }
}

QList<bool> nanTwice(FamilyContext& context)
{
    const bool first = context.base().boxOutOfClassMemberToDataObject();
    // The leaf path under the kind node of the real member that setup set to NaN.
    const QString path = context.kindPath() + QLatin1Char('/') + QLatin1String(realMember(context.kind).path);
    // The leaf is overwritten directly in the tree with 1.5, while the object's value stays NaN.
    context.tree = dataclasstest::withValueAt(context.tree, path, 1.5);
    // The second box-out must write NaN again even though the object did not change, because NaN
    // never equals its shadow; the check below reads 0.0 for a missing leaf so it cannot pass by
    // accident.
    const bool second = context.base().boxOutOfClassMemberToDataObject();
    EXPECT_TRUE(std::isnan(dataclasstest::valueAt(context.tree, path).toDouble(0.0)));
    return {first, second};
}

void expectAboveMaxStored(FamilyContext& context)
{
    const MemberRow integer = integerMember(context.kind);
    // The stored value, the unchanged "_Max" facet and the written leaf: e.g. upper 100 expects
    // 101, 100 and 101.
    EXPECT_EQ(context.get(integer), QVariant(integer.upper.toInt() + 1));
    const QString getter = QStringLiteral("get") + dataclasstest::accessorStem(context.kind, integer);
    EXPECT_EQ(dataclasstest::callMethod(*context.object, getter + QStringLiteral("_Max")), integer.upper);
    EXPECT_EQ(context.leaves().value(QLatin1String(integer.path)).toInt(), integer.upper.toInt() + 1);
}

void expectEditKept(FamilyContext& context)
{
    const MemberRow integer = integerMember(context.kind);
    EXPECT_EQ(context.get(integer), otherValue(integer));
}

QList<bool> copyFromAnotherKind(FamilyContext& context)
{
    // Takes the next enumerator by value, with Sinter wrapping to Double, to build a source object
    // of another kind over the same tree.
    const Kind other = context.kind == Kind::Sinter ? Kind::Double : Kind(static_cast<int>(context.kind) + 1);
    const std::unique_ptr<QObject> source = context.make(other, &context.tree, context.keyPrefix);
    return {context.base().copyFrom(dataclasstest::commonBase(*source))};
}

QList<bool> nestedFromTheNotification(FamilyContext& context)
{
    bool nested = false;
    // The handler clears itself first, so a notification raised by the nested box-out cannot run
    // it again; the case expects only one "notify false" call in all.
    context.engine.parser.onNotify = [&] {
        context.engine.parser.onNotify = nullptr;
        context.set(integerMember(context.kind), otherValue(integerMember(context.kind)));
        nested = context.base().boxOutOfClassMemberToDataObject();
    };
    const bool outer = context.base().undo();
    return {outer, nested};
}

QList<bool> throwingThenNext(FamilyContext& context)
{
    // Only the first box-out meets the throwing hook; throwing is switched off before undo so that
    // call can notify normally.
    context.engine.parser.setThrowing(Hook::NotifyDataChanged, true);
    const bool thrown = context.base().boxOutOfClassMemberToDataObject();
    context.engine.parser.setThrowing(Hook::NotifyDataChanged, false);
    return {thrown, context.base().undo()};
}

// A program with edited members stored through a second object.
void storeEditedProgram(FamilyContext& context)
{
    // A separate writer object edits the members and resetJson stores them in the node; it is
    // destroyed at the end, leaving only the tree changed.
    const std::unique_ptr<QObject> writer = context.make(context.kind, &context.tree, context.keyPrefix);
    editKindMembers(*writer, context.kind);
    ASSERT_TRUE(dataclasstest::commonBase(*writer).resetJson());
}

// Every key property's value; localised names as their language list.
QMap<QString, QVariant> snapshot(QObject& object)
{
    QMap<QString, QVariant> values;
    const QMetaObject& meta = *object.metaObject();
    for (int i = meta.propertyOffset(); i < meta.propertyCount(); ++i) {
        const QString name = QLatin1String(meta.property(i).name());
        // Only the key properties are kept, by their name prefix, so the four reference properties
        // do not enter the comparison.
        if (name.startsWith(QLatin1String("materialListProgram")))
            values.insert(name, meta.property(i).read(&object));
    }
    return values;
}

QList<bool> prefixOnAndOff(FamilyContext& context)
{
    // The off object reads a copy of the "u7" material, so both objects should see the same stored
    // values through differently shaped trees.
    QJsonObject material = context.tree.value(QStringLiteral("u7")).toObject();
    const std::unique_ptr<QObject> off = context.make(context.kind, &material, false);
    const bool onRead = context.base().boxIntoClassMemberFromDataObject();
    const bool offRead = dataclasstest::commonBase(*off).boxIntoClassMemberFromDataObject();
    EXPECT_EQ(snapshot(*off), snapshot(*context.object));
    return {onRead, offRead};
}

// Steps of one operation, for the table.
QList<bool> boxOut(FamilyContext& c)
{
    return {c.base().boxOutOfClassMemberToDataObject()};
}

QList<bool> undo(FamilyContext& c)
{
    return {c.base().undo()};
}

QList<bool> undoJson(FamilyContext& c)
{
    return {c.base().undoJson()};
}

QList<bool> resetJson(FamilyContext& c)
{
    return {c.base().resetJson()};
}

QList<bool> copyFromItself(FamilyContext& c)
{
    return {c.base().copyFrom(c.base())};
}

QList<bool> validateDataObject(FamilyContext& c)
{
    return {c.base().doValidateDataObject()};
}

QList<bool> validateClassMembers(FamilyContext& c)
{
    return {c.base().doValidateClassMembers()};
}

MemberRow localisedMember(Kind kind)
{
    return dataclasstest::firstMember(kind, MemberType::Localised);
}

bool setLocalisedName(FamilyContext& c, const QString& lang, const QString& text)
{
    bool inserted = false;
    const QString setter = QStringLiteral("set") + dataclasstest::accessorStem(c.kind, localisedMember(c.kind));
    // Invokes the two-string setter, whose bool result is taken through Q_RETURN_ARG; a failed
    // invoke leaves inserted false.
    EXPECT_TRUE(QMetaObject::invokeMethod(c.object.get(), qPrintable(setter), Q_RETURN_ARG(bool, inserted),
                                          Q_ARG(QString, lang), Q_ARG(QString, text)));
    return inserted;
}

bool removeLocalisedName(FamilyContext& c, const QString& lang)
{
    bool removed = false;
    const QString remover = QStringLiteral("rem") + dataclasstest::accessorStem(c.kind, localisedMember(c.kind));
    EXPECT_TRUE(QMetaObject::invokeMethod(c.object.get(), qPrintable(remover), Q_RETURN_ARG(bool, removed),
                                          Q_ARG(QString, lang)));
    return removed;
}

// A name added and removed again leaves the map equal to its shadow: the
// box-out writes nothing; two names then differ and are written.
QList<bool> localisedNamesByTheirEntries(FamilyContext& c)
{
    const bool added = setLocalisedName(c, QStringLiteral("en"), QStringLiteral("Name"));
    const bool removed = removeLocalisedName(c, QStringLiteral("en"));
    // The box-out counts as unchanged only if it succeeds and the kind node still has no leaves
    // afterwards.
    const bool unchanged = c.base().boxOutOfClassMemberToDataObject() && c.leaves().isEmpty();
    const bool both = setLocalisedName(c, QStringLiteral("en"), QStringLiteral("Name")) &&
                      setLocalisedName(c, QStringLiteral("de"), QStringLiteral("Name"));
    // The final box-out must write the localised member's path, since two names now differ from
    // the empty shadow.
    return {added, removed, unchanged, both, c.base().boxOutOfClassMemberToDataObject()};
}

// The dump of the localised name, headed by its full key path.
QList<bool> dumpHeadedByTheKeyPath(FamilyContext& c)
{
    const QString dumper = QStringLiteral("dump") + dataclasstest::accessorStem(c.kind, localisedMember(c.kind));
    // The dump path has no material or program index, e.g.
    // "u7/_MaterialCollection/List/Program/<name>/Identification/Loc" with the prefix on.
    const QString path =
        QStringLiteral("%1_MaterialCollection/List/Program/%2/Identification/Loc")
            .arg(c.keyPrefix ? QStringLiteral("u7/") : QString(), QLatin1String(dataclasstest::kindInfo(c.kind).name));
    // Captures Qt messages emitted while the dump runs, so the bracketed header can be searched
    // for.
    testsupport::QtMessageCapture capture;
    const bool dumped = QMetaObject::invokeMethod(c.object.get(), qPrintable(dumper));
    return {dumped, capture.contains(QLatin1Char('[') + path + QLatin1Char(']'))};
}

// A stored program, then a reference unassigned.
void emptyNode(FamilyContext& c)
{
    storeEditedProgram(c);
    // The program is stored first, so a read that ignored the empty node reference would change
    // the presets expectPresets checks.
    c.references.node.clear();
}

void noMaterialNoProgram(FamilyContext& c)
{
    storeEditedProgram(c);
    // Both indices are unassigned, yet the expected entries name only the material reference.
    c.references.material = -1;
    c.references.program = -1;
}

void noProgram(FamilyContext& c)
{
    storeEditedProgram(c);
    c.references.program = -1;
}

// The node moved to one the users tree lacks: the engine refuses the writes.
void boxInEditAndLoseTheNode(FamilyContext& c)
{
    boxInAndEdit(c);
    // The node reference now names a user key the tree lacks, so every write of the edited members
    // is refused.
    c.references.node = QStringLiteral("u9");
}

// A box-out the engine refuses, then one more once the node exists.
QList<bool> refusedThenAgain(FamilyContext& c)
{
    const bool refused = c.base().boxOutOfClassMemberToDataObject();
    // Adds the missing node as a fresh material document before the second box-out.
    c.tree.insert(QStringLiteral("u9"), dataclasstest::materialDocument(c.kind));
    const bool again = c.base().boxOutOfClassMemberToDataObject();
    const auto text = [](const QJsonObject& document) {
        return QJsonDocument(document).toJson(QJsonDocument::Compact).toStdString();
    };
    // The u9 document must stay as inserted: after the refused box-out the shadow already holds
    // the edited values, so the second box-out writes nothing.
    EXPECT_EQ(text(c.tree.value(QStringLiteral("u9")).toObject()), text(dataclasstest::materialDocument(c.kind)));
    return {refused, again};
}

// One false for each of the six operations allMemberOperations returns.
const QList<bool> kSixFailures = {false, false, false, false, false, false};
const QString kNotifyTrue = QStringLiteral("notify true");
const QString kNotifyFalse = QStringLiteral("notify false");

// name, key prefix, setup, operation, results, keys written (null: the
// edited members), hook calls, entries, further checks.
// clang-format off
const std::vector<FamilyCase> kCases = {
    {"EmptyNodePrefixOnFailsEveryMemberOperation", true, emptyNode,
     allMemberOperations, kSixFailures, nothing, {}, unassigned("mqsUserNodeRef", 6), expectPresets},
    {"EmptyNodePrefixOffFailsEveryMemberOperation", false, emptyNode,
     allMemberOperations, kSixFailures, nothing, {}, unassigned("mqsUserNodeRef", 6), expectPresets},
    {"MaterialReportedBeforeProgram", true, noMaterialNoProgram,
     allMemberOperations, kSixFailures, nothing, {}, unassigned("miMatIndexRef", 6), expectPresets},
    {"NegativeProgramIndex", true, noProgram,
     allMemberOperations, kSixFailures, nothing, {}, unassigned("miProgIndexRef", 6), expectPresets},
    {"BoxOutOfANewObjectWritesTheTextPresets", true, nullptr,
     boxOut, {true}, textsWithAPreset, {kNotifyTrue}, noEntries, expectPresets},
    {"BoxOutRightAfterBoxInWritesNothing", true, boxIn,
     boxOut, {true}, nothing, {kNotifyTrue}, noEntries, nullptr},
    {"SetterThenUndoRestoresWithoutWriting", true, boxInAndEdit,
     undo, {true}, nothing, {kNotifyFalse}, noEntries, expectPresets},
    {"SetterThenUndoJsonWritesEveryKey", true, boxInAndEdit,
     undoJson, {true}, everyKey, {kNotifyTrue}, noEntries, expectPresetsInTheDocument},
    {"ResetJsonOnAnEmptyNodeWritesTheLeafKeys", true, nullptr,
     resetJson, {true}, everyKey, {kNotifyTrue}, noEntries, expectEveryPresetBoxedIn},
    {"NaNIsWrittenByEveryBoxOut", true, boxInAndSetNaN,
     nanTwice, {true, true}, only<realMember>, {kNotifyTrue, kNotifyTrue}, noEntries, nullptr},
    {"IntegerAboveMaxIsStoredAndWritten", true, boxInAndSetAboveMax,
     boxOut, {true}, only<integerMember>, {kNotifyTrue}, noEntries, expectAboveMaxStored},
    {"RefusedWriteFailsTheOperationAndTheShadowMoves", true, boxInEditAndLoseTheNode,
     refusedThenAgain, {false, true}, nothing, {kNotifyTrue, kNotifyTrue}, refusedEditedWrites, expectEditKept},
    {"LocalisedNamesCompareByTheirEntries", true, boxIn,
     localisedNamesByTheirEntries, {true, true, true, true, true}, only<localisedMember>, {kNotifyTrue, kNotifyTrue},
     noEntries, nullptr},
    {"DumpIsHeadedByTheFullKeyPathPrefixOn", true, nullptr,
     dumpHeadedByTheKeyPath, {true, true}, nothing, {}, noEntries, nullptr},
    {"DumpIsHeadedByTheFullKeyPathPrefixOff", false, nullptr,
     dumpHeadedByTheKeyPath, {true, true}, nothing, {}, noEntries, nullptr},
    {"CopyFromItselfWritesTheEditedMembers", true, boxInAndEdit,
     copyFromItself, {true}, nullptr, {kNotifyTrue}, noEntries, expectEditKept},
    {"CopyFromAnotherKindIsRefused", true, boxIn,
     copyFromAnotherKind, {false}, nothing, {}, classError("unexpected class"), nullptr},
    {"OperationFromTheNotificationDoesNotNotify", true, boxIn,
     nestedFromTheNotification, {true, true}, only<integerMember>, {kNotifyFalse}, noEntries, nullptr},
    {"ThrowingNotificationThenNextOperationNotifies", true, boxInAndEdit,
     throwingThenNext, {false, true}, nullptr, {kNotifyTrue, kNotifyFalse}, classError("exception catched"), nullptr},
    {"ValidateDataObjectGivesFalse", true, nullptr,
     validateDataObject, {false}, nothing, {QStringLiteral("validate true")}, toBeExtended, nullptr},
    {"ValidateClassMembersGivesFalse", true, nullptr,
     validateClassMembers, {false}, nothing, {QStringLiteral("validate false")}, toBeExtended, nullptr},
    {"PrefixOnAndOffReadTheSameValues", true, storeEditedProgram,
     prefixOnAndOff, {true, true}, nothing, {kNotifyFalse, QStringLiteral("other notify false")}, noEntries,
     expectEditKept},
};
// clang-format on

// The edited members (integer, real, text, flag), for the cases that write
// exactly those.
QStringList editedPaths(Kind kind)
{
    // The expected written keys for any case whose written function is null.
    QStringList paths;
    for (const MemberRow& row : {integerMember(kind), realMember(kind), textMember(kind), flagMember(kind)})
        paths.append(QLatin1String(row.path));
    return paths;
}

class ProgramKindFamilyTest : public ::testing::TestWithParam<FamilyCase>
{
};

// The case on one kind, over the engine as a previous case left it.
void runCase(dataclasstest::ClassTestEngine& engine, Kind kind, const FamilyCase& familyCase)
{
    // The engine is shared by all five kinds of a case, so hook settings an earlier kind may have
    // left, such as a pending onNotify or throwing on, are reset first.
    engine.parser.onNotify = nullptr;
    engine.parser.setThrowing(Hook::NotifyDataChanged, false);
    FamilyContext context(engine, kind, familyCase.keyPrefix);
    if (familyCase.setup)
        familyCase.setup(context);
    // HasFatalFailure covers the whole test, so once any kind's setup has failed fatally, this and
    // every later kind return here.
    if (::testing::Test::HasFatalFailure())
        return;
    // Clearing calls and entries after setup leaves only those of the operation for the checks
    // below.
    engine.parser.clearCalls();
    engine.log.clear();
    // Leaves and surroundings are taken after setup, so only the operation's own writes are
    // compared.
    const QMap<QString, QJsonValue> before = context.leaves();
    const std::string around = context.surroundings();

    EXPECT_EQ(familyCase.operation(context), familyCase.results);

    // Both lists are sorted because the order of writes is not checked, only which keys changed.
    QStringList written = changedPaths(before, context.leaves());
    QStringList expected = familyCase.written ? familyCase.written(kind) : editedPaths(kind);
    written.sort();
    expected.sort();
    EXPECT_EQ(written, expected);
    EXPECT_EQ(context.surroundings(), around);
    EXPECT_EQ(context.hookCalls(), familyCase.calls);
    EXPECT_TRUE(testsupport::entriesMatch(engine.log, familyCase.entries(kind)));
    if (familyCase.check)
        familyCase.check(context);
}

// The schema set is loaded once and serves the five kinds in turn.
TEST_P(ProgramKindFamilyTest, OnEveryKind)
{
    // Loading the schema set fails the case at once, since no kind could run without it.
    dataclasstest::ClassTestEngine engine;
    ASSERT_TRUE(engine.loaded);
    for (const dataclasstest::KindInfo& info : dataclasstest::kinds()) {
        SCOPED_TRACE(info.name);
        runCase(engine, info.kind, GetParam());
    }
}

std::string caseName(const ::testing::TestParamInfo<FamilyCase>& info)
{
    return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(Cases, ProgramKindFamilyTest, ::testing::ValuesIn(kCases), caseName);

} // namespace
