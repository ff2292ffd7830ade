/*
 * Binds one program element of a material to a curve object of the kind named by the element's
 * single child, and forwards each data operation to that object. Each forwarded call first passes
 * forward, which checks the three owner references. It then passes forwardChecked, which reads the
 * element's child keys through readProgramKeys and reloads the curve through loadCurve and
 * createCurveObject when the kind differs or no curve is held. A curve created on the way is boxed
 * in before any operation that writes from its shadows. finishOperation stores the curve's result
 * in mbResult and notifies the parser only when miCallDepth shows no other operation is already
 * notifying.
 */
#include "Interfaces/DataInterface/Generated/AutoGenIf_Program.h"

#include "DataKeeping/Access/EventLog.h"
#include "DataKeeping/Access/GenericParser.h"
#include "Interfaces/DataInterface/Generated/AutoGenKeyTable.h"

#include <QVariant>

#include <memory>

namespace {

// kLoadCode marks the load reports ("invalid program/process node"); kCode marks every other
// report of this file.
const int kCode = 24;
const int kLoadCode = 26;
const QString kSource = QStringLiteral("Interfaces/DataInterface/Generated/AutoGenIf_Program");
// Handed to the base as the root node of every write.
const QString kNodeName = QStringLiteral("_MaterialCollection");

// The kind names in ENUM_LIST_PROGRAM order.
const char* const kKindNames[] = {"Double", "Dry", "Press", "Single", "Sinter"};

// Builds one curve object of class Kind from the program's own data, parser, log and references;
// createCurveObject stores the returned pointer in mpSubObject, which then owns it.
template <class Kind>
AutoGenCommonBase* newKind(QJsonObject* data, GenericParser* parser, EventLog* log, QString* userNodeRef,
                           int* matIndexRef, int* progIndexRef, QString* curveNameRef, QObject* parent,
                           bool useKeyPrefix, int skipLevels)
{
    // Owned until it is handed over, so that a throwing step releases it.
    std::unique_ptr<Kind> kind(new Kind(data, parser, log, userNodeRef, matIndexRef, progIndexRef, curveNameRef, parent,
                                        useKeyPrefix, skipLevels));
    return kind.release();
}

using KindFactory = AutoGenCommonBase* (*)(QJsonObject*, GenericParser*, EventLog*, QString*, int*, int*, QString*,
                                           QObject*, bool, int);

// The kind classes in ENUM_LIST_PROGRAM order.
const KindFactory kKindFactories[] = {&newKind<AutoGenIf_Double>, &newKind<AutoGenIf_Dry>, &newKind<AutoGenIf_Press>,
                                      &newKind<AutoGenIf_Single>, &newKind<AutoGenIf_Sinter>};

} // namespace

// The references stay pointers read at each use, so the owner can move the user node or indexes
// between calls without rebinding; no curve is loaded until loadCurve or the first forwarded
// operation.
AutoGenIf_Program::AutoGenIf_Program(QJsonObject* data, GenericParser* parser, EventLog* log, QString* userNodeRef,
                                     int* matIndexRef, int* progIndexRef, QObject* parent, bool useKeyPrefix,
                                     int skipLevels)
    : QObject(parent)
    , AutoGenCommonBase(data, parser, kNodeName, skipLevels, log)
    , mbUseKeyPrefix(useKeyPrefix)
    , mqsUserNodeRef(userNodeRef)
    , miMatIndexRef(matIndexRef)
    , miProgIndexRef(progIndexRef)
    , mpParent(parent)
{}

AutoGenIf_Program::~AutoGenIf_Program()
{
    // The curve object reads the curve name through its pointer: it goes
    // before the name does.
    releaseSubObject();
}

const char* AutoGenIf_Program::getClassName() const
{
    return "AutoGenIf_Program";
}

int AutoGenIf_Program::getClassType() const
{
    return AutoGenClassType_Program;
}

const QString& AutoGenIf_Program::getKeyPrefix() const
{
    // With the key-prefix flag on, paths start with the owner's current user node and "/"; with it
    // off, both parts are empty and the key table text alone is the path.
    return mbUseKeyPrefix ? getNode() : mqsEmpty;
}

const QString& AutoGenIf_Program::getKeyDelimeter() const
{
    return mbUseKeyPrefix ? mqsKeyDelimeter : mqsEmpty;
}

const QString& AutoGenIf_Program::getNode() const
{
    // A null reference answers the empty text; referencesAssigned is where an empty node stops an
    // operation.
    return mqsUserNodeRef != nullptr ? *mqsUserNodeRef : mqsEmpty;
}

int AutoGenIf_Program::getMaterialIndex() const
{
    // -1 stands for no material; referencesAssigned refuses any negative index before forwarding.
    return miMatIndexRef != nullptr ? *miMatIndexRef : -1;
}

int AutoGenIf_Program::getProgramIndex() const
{
    return miProgIndexRef != nullptr ? *miProgIndexRef : -1;
}

// Each of the six data operations goes through forward with its Forward value; only copyFrom
// passes another object, whose curve object becomes the copy source.
bool AutoGenIf_Program::boxIntoClassMemberFromDataObject()
{
    return forward(Forward::BoxIn, nullptr);
}

bool AutoGenIf_Program::boxOutOfClassMemberToDataObject()
{
    return forward(Forward::BoxOut, nullptr);
}

bool AutoGenIf_Program::resetJson()
{
    return forward(Forward::Reset, nullptr);
}

bool AutoGenIf_Program::copyFrom(const AutoGenCommonBase& oShadowRef)
{
    return forward(Forward::Copy, &oShadowRef);
}

bool AutoGenIf_Program::undoJson()
{
    return forward(Forward::UndoJson, nullptr);
}

bool AutoGenIf_Program::undo()
{
    return forward(Forward::Undo, nullptr);
}

bool AutoGenIf_Program::doValidateDataObject()
{
    // Both validations log a warning, let the parser validate this object (true for the data
    // object, false for the members) and return false whatever the parser finds.
    mpEventLog->addWarning(kCode, kSource, __LINE__, QStringLiteral("function"), QStringLiteral("to be extended"));
    mpParser->validateDataObject(this, true);
    return false;
}

bool AutoGenIf_Program::doValidateClassMembers()
{
    mpEventLog->addWarning(kCode, kSource, __LINE__, QStringLiteral("function"), QStringLiteral("to be extended"));
    mpParser->validateDataObject(this, false);
    return false;
}

int AutoGenIf_Program::getMaterialListProgramCount()
{
    // At the program array with the list index -1 the engine yields the
    // number of its elements.
    QVariant qvCount(0);
    // readValue returns its out argument, so the count is taken from it; with no program array the
    // preset 0 stays, and three elements give 3.
    return readValue(qvCount, kKeyMaterialCollectionListProgram, getMaterialIndex()).toInt();
}

void AutoGenIf_Program::getMaterialListProgramKeys(QStringList& qsl, int iIndex)
{
    // Cleared first because readProgramKeys leaves the list untouched when the element is missing,
    // which makes a missing element yield an empty list.
    qsl.clear();
    readProgramKeys(qsl, iIndex);
}

bool AutoGenIf_Program::loadCurve(const QString& name)
{
    // The name is stored before creation because the new curve object holds a pointer to
    // mqsCurveName; for example "Dry" gives kind 1 and a new AutoGenIf_Dry. An empty name goes
    // straight to loadFailed.
    if (!name.isEmpty()) {
        mqsCurveName = name;
        miCurveKind = curveKindFromName(mqsCurveName);
        if (miCurveKind != ENUM_LIST_PROGRAM_NONE)
            return createCurveObject(miCurveKind) != nullptr;
    }
    return loadFailed(__LINE__);
}

bool AutoGenIf_Program::loadCurve(int programIndex)
{
    QStringList keys;
    readProgramKeys(keys, programIndex);
    // Zero or several children name no single kind, so the load fails and the curve is unloaded.
    if (keys.size() != 1)
        return loadFailed(__LINE__);
    return loadCurve(keys.first());
}

void AutoGenIf_Program::unloadCurve()
{
    // Unlike loadFailed, this clears the result silently.
    mbResult = false;
    mqsCurveName = QString();
    miCurveKind = ENUM_LIST_PROGRAM_NONE;
    releaseSubObject();
}

int AutoGenIf_Program::curveKindFromName(const QString& name)
{
    // The loop counter doubles as the enum value, so kKindNames must keep ENUM_LIST_PROGRAM order;
    // "Press" matches at 2, while "press" matches nothing and gives NONE.
    for (int kind = ENUM_LIST_PROGRAM_Double; kind <= ENUM_LIST_PROGRAM_Sinter; ++kind) {
        if (name == QLatin1String(kKindNames[kind]))
            return kind;
    }
    return ENUM_LIST_PROGRAM_NONE;
}

AutoGenCommonBase* AutoGenIf_Program::createCurveObject(int kind)
{
    // The old curve goes before the range check, so an out-of-range kind leaves no curve object at
    // all.
    releaseSubObject();
    if (kind >= ENUM_LIST_PROGRAM_Double && kind <= ENUM_LIST_PROGRAM_Sinter) {
        try {
            // Indexed by kind, in the same order as kKindNames; a throwing constructor leaves
            // mpSubObject null because the assignment never happens.
            mpSubObject = kKindFactories[kind](mpDataObject, mpParser, mpEventLog, mqsUserNodeRef, miMatIndexRef,
                                               miProgIndexRef, &mqsCurveName, mpParent, mbUseKeyPrefix, miSkipLevels);
            return mpSubObject;
        } catch (...) {
            mpEventLog->addError(kCode, kSource, __LINE__, QStringLiteral("ENUM_LIST_PROGRAM"),
                                 QStringLiteral("exception catched"));
        }
    }
    // Reached both for a kind outside 0..4 and after a caught exception, so a failed creation logs
    // the error and this warning.
    mpEventLog->addWarning(kCode, kSource, __LINE__, QStringLiteral("ENUM_LIST_PROGRAM"),
                           QStringLiteral("unmatched value"));
    return nullptr;
}

AutoGenIf_Double* AutoGenIf_Program::curveDouble() const
{
    return curveOfKind<AutoGenIf_Double>(ENUM_LIST_PROGRAM_Double);
}

AutoGenIf_Dry* AutoGenIf_Program::curveDry() const
{
    return curveOfKind<AutoGenIf_Dry>(ENUM_LIST_PROGRAM_Dry);
}

AutoGenIf_Press* AutoGenIf_Program::curvePress() const
{
    return curveOfKind<AutoGenIf_Press>(ENUM_LIST_PROGRAM_Press);
}

AutoGenIf_Single* AutoGenIf_Program::curveSingle() const
{
    return curveOfKind<AutoGenIf_Single>(ENUM_LIST_PROGRAM_Single);
}

AutoGenIf_Sinter* AutoGenIf_Program::curveSinter() const
{
    return curveOfKind<AutoGenIf_Sinter>(ENUM_LIST_PROGRAM_Sinter);
}

template <class Kind> Kind* AutoGenIf_Program::curveOfKind(int kind) const
{
    // The curve object is always of the loaded kind's class.
    return miCurveKind == kind ? static_cast<Kind*>(mpSubObject) : nullptr;
}

bool AutoGenIf_Program::forward(Forward operation, const AutoGenCommonBase* other)
{
    try {
        // Missing references are reported and end the call before the curve is touched or anyone
        // is notified.
        if (!referencesAssigned())
            return false;
        return forwardChecked(operation, other);
    } catch (...) {
        // Any exception from the steps below, including a notification rethrown by
        // finishOperation, ends here with a false result.
        mbResult = false;
        mpEventLog->addError(kCode, kSource, __LINE__, QStringLiteral("AutoGenIf_Program"),
                             QStringLiteral("exception catched"));
        return false;
    }
}

bool AutoGenIf_Program::forwardChecked(Forward operation, const AutoGenCommonBase* other)
{
    bool fresh = false;
    if (!curveMatchesStoredProgram(fresh))
        return false;
    // Copying needs the source program's curve object; without one nothing is forwarded.
    if (operation == Forward::Copy && other->mpSubObject == nullptr)
        return subObjectMissing(__LINE__);
    // A curve object made here holds presets: writing them, or undoing to
    // its unread shadows, would overwrite the stored program.
    const bool writesFromShadows = operation != Forward::BoxIn && operation != Forward::Reset;
    // When fresh is true, mpSubObject is set, since curveMatchesStoredProgram returns true only
    // after a successful load. For example, with stored "Dry", a loaded Press and BoxOut, the new
    // Dry object is boxed in first and then boxed out.
    if (fresh && writesFromShadows && !mpSubObject->boxIntoClassMemberFromDataObject()) {
        mbResult = false;
        return false;
    }
    // The notification's written flag is false only for BoxIn and Undo.
    const bool written = operation != Forward::BoxIn && operation != Forward::Undo;
    return finishOperation(callCurve(operation, other), written);
}

bool AutoGenIf_Program::callCurve(Forward operation, const AutoGenCommonBase* other)
{
    switch (operation) {
    case Forward::BoxIn:
        return mpSubObject->boxIntoClassMemberFromDataObject();
    case Forward::BoxOut:
        return mpSubObject->boxOutOfClassMemberToDataObject();
    case Forward::Reset:
        return mpSubObject->resetJson();
    case Forward::Copy:
        return mpSubObject->copyFrom(*other->mpSubObject);
    case Forward::UndoJson:
        return mpSubObject->undoJson();
    case Forward::Undo:
        return mpSubObject->undo();
    }
    return false;
}

bool AutoGenIf_Program::referencesAssigned()
{
    if (mqsUserNodeRef == nullptr || mqsUserNodeRef->isEmpty())
        return referenceMissing(__LINE__, QStringLiteral("mqsUserNodeRef"));
    if (miMatIndexRef == nullptr || *miMatIndexRef < 0)
        return referenceMissing(__LINE__, QStringLiteral("miMatIndexRef"));
    if (miProgIndexRef == nullptr || *miProgIndexRef < 0)
        return referenceMissing(__LINE__, QStringLiteral("miProgIndexRef"));
    return true;
}

bool AutoGenIf_Program::referenceMissing(int line, const QString& member)
{
    mbResult = false;
    mpEventLog->addError(kCode, kSource, line, member, QStringLiteral("unassigned member"));
    return false;
}

bool AutoGenIf_Program::curveMatchesStoredProgram(bool& fresh)
{
    QStringList keys;
    if (!readProgramKeys(keys, *miProgIndexRef)) {
        // A program being created: its element appears with the first
        // write of the loaded curve.
        if (mpSubObject != nullptr)
            return true;
        fresh = true;
        // loadCurve(int) reads the same missing element, finds no keys and fails through
        // loadFailed; subObjectMissing then adds the "mpSubObject" report.
        return loadCurve(*miProgIndexRef) || subObjectMissing(__LINE__);
    }
    if (keys.size() == 1 && mpSubObject != nullptr && curveKindFromName(keys.first()) == miCurveKind)
        return true;
    fresh = true;
    // For example, stored "Sinter" with Dry loaded: loadCurve("Sinter") replaces the curve, and
    // fresh makes forwardChecked box it in.
    const bool loaded = keys.size() == 1 ? loadCurve(keys.first()) : loadFailed(__LINE__);
    return loaded || subObjectMissing(__LINE__);
}

bool AutoGenIf_Program::subObjectMissing(int line)
{
    return referenceMissing(line, QStringLiteral("mpSubObject"));
}

bool AutoGenIf_Program::finishOperation(bool result, bool written)
{
    mbResult = result;
    // Only the outermost operation notifies; an operation started from inside the notification
    // finds the depth above 0 and skips it. The catch restores the depth before rethrowing, so
    // later operations still notify.
    if (miCallDepth++ == 0) {
        try {
            mpParser->notifyDataChanged(this, written);
        } catch (...) {
            --miCallDepth;
            throw;
        }
    }
    --miCallDepth;
    return mbResult;
}

bool AutoGenIf_Program::loadFailed(int line)
{
    // The whole curve state is cleared, so no stale kind or name survives a failed load.
    mbResult = false;
    mqsCurveName = QString();
    miCurveKind = ENUM_LIST_PROGRAM_NONE;
    releaseSubObject();
    mpEventLog->addError(kLoadCode, kSource, line, QStringLiteral("loadCurve"),
                         QStringLiteral("invalid program/process node"));
    return false;
}

bool AutoGenIf_Program::readProgramKeys(QStringList& keys, int programIndex) const
{
    // Inside the program array the engine yields the key names of the
    // element. Without the element it yields nothing, or the number of
    // elements when the array exists and the index lies beyond it.
    QVariant qvKeys;
    readValue(qvKeys, kKeyMaterialCollectionListProgram, getMaterialIndex(), programIndex);
    // Only a string list counts as keys; the engine's element count (an integer) and an empty
    // answer both mean that no element exists.
    if (qvKeys.userType() != QMetaType::QStringList)
        return false;
    keys = qvKeys.toStringList();
    return true;
}
