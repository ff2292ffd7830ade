// The shadow copy of the selected program: a document of its own,
// {"_MaterialCollection": [{"List": {"Program": [{kind: kind object}]}}]},
// with a program object over it (no key prefix, indexes 0), which QML edits,
// checks and stores back; and the program checks, the rules of the kind and
// the schema check of the kind object.

#include "Interfaces/DataInterface/DataStoreParser.h"

#include "DataKeeping/Access/EventLog.h"
#include "DataKeeping/Access/ValidatorNode.h"
#include "Interfaces/DataInterface/Generated/AutoGenKeyTable.h"

#include <QDebug>
#include <QJsonArray>

namespace {

// Message texts for report(): kFatalError marks a shadow copy that could not be made, and
// kFatalFault marks a call that needs a shadow copy when none is allocated.
const QString kFatalError = QStringLiteral("FATAL ERROR!");
const QString kFatalFault = QStringLiteral("FATAL FAULT!");
const QString kAllocate = QStringLiteral("allocateSelectedProgramCopy");
// Reported, but not as fatal, when precalculateShadowProgramCopy finds no curve of a known kind.
// Validation of the copy still goes on after it.
const QString kUnexpectedKind = QStringLiteral("unexpected function pointer (case statement missing? error?)");

// The key of a kind node in a program element; 0 for no kind.
quint32 kindKey(int kind)
{
    // Maps each of the five program kinds to its key in the generated key table. Any other value
    // gives 0, which readKindObject takes as "no kind object", so allocation and validation of
    // such a program fail.
    switch (kind) {
    case ENUM_LIST_PROGRAM_Double:
        return kKeyMaterialCollectionListProgramDouble;
    case ENUM_LIST_PROGRAM_Dry:
        return kKeyMaterialCollectionListProgramDry;
    case ENUM_LIST_PROGRAM_Press:
        return kKeyMaterialCollectionListProgramPress;
    case ENUM_LIST_PROGRAM_Single:
        return kKeyMaterialCollectionListProgramSingle;
    case ENUM_LIST_PROGRAM_Sinter:
        return kKeyMaterialCollectionListProgramSinter;
    default:
        return 0;
    }
}

// The named child of a node of the validation model; null without one.
const ValidatorNode* childOf(const ValidatorNode* node, const QString& name)
{
    if (!node)
        return nullptr;
    // constFind leaves the hash undetached. The returned address points into the node's children
    // and stays usable only while that hash is not changed.
    const auto child = node->mqhashChildren.constFind(name);
    return child != node->mqhashChildren.constEnd() ? &child.value() : nullptr;
}

// A duration's reference becomes its current value: the precalculation
// takes it as accepted.
template <class Kind> void acceptDuration(int Kind::*value, int Kind::*reference, Kind& curve)
{
    // Member pointers let one helper serve all five curve types. For example, a heat duration of
    // 30 makes its Reg field 30 as well.
    curve.*reference = curve.*value;
}

} // namespace

// The copy is made only from a program that holds its item; a program of no
// known kind, or one whose copy yields no curve object, gives no copy.
void DataStoreParser::allocateSelectedProgramCopy(AutoGenIf_Program& program)
{
    // Only one shadow copy exists at a time, so an existing copy must be released first. A program
    // whose getResult() is false is refused too, and both cases are reported as fatal.
    if (mpShadowProgram || !program.getResult()) {
        report(true, __LINE__, kAllocate, kFatalError);
        return;
    }
    // Any exception while the copy is built is reported here and not passed on. The copy signal is
    // then not emitted.
    try {
        QJsonObject kindObject;
        // The kind object is read before the shadow document is touched, so a program of unknown
        // kind leaves the previous shadow document as it was.
        if (!readKindObject(program, kindObject)) {
            report(true, __LINE__, kAllocate, kFatalError);
            return;
        }
        // The shadow document holds exactly one material with one program, hence both indexes are
        // 0. The program object reads through the addresses of these members, so they must outlive
        // mpShadowProgram.
        mShadowTree.remove(mqsMaterialCollection);
        miShadowMaterialIndex = 0;
        miShadowProgramIndex = 0;
        mqsShadowNode = program.getNode();
        // Builds the document from the inside out: {curve name: kind object}, then the program
        // node's array of that one element, then the list node, then the collection array with one
        // material.
        const QJsonObject programElement{{program.getCurveName(), kindObject}};
        const QJsonObject list{{mqsWellKnownProgramNode, QJsonArray{programElement}}};
        const QJsonObject material{{mqsWellKnownProgramListNode, list}};
        mShadowTree.insert(mqsMaterialCollection, QJsonArray{material});
        mpShadowProgram = new AutoGenIf_Program(&mShadowTree, this, mpEventLog, &mqsShadowNode, &miShadowMaterialIndex,
                                                &miShadowProgramIndex, this, false, 0);
        // The members are loaded from the shadow document before prepareShadowProgramCopy reads
        // the curve object.
        mpShadowProgram->boxIntoClassMemberFromDataObject();
        // A copy without a curve object of its kind is deleted without notification, so QML is
        // never told of it.
        if (!prepareShadowProgramCopy()) {
            releaseShadowProgramCopy(false);
            report(true, __LINE__, kAllocate, kFatalError);
            return;
        }
        // QML hears of the copy only once it is built and prepared.
        emit xShadowProgramCopy();
    } catch (...) {
        report(true, __LINE__, QStringLiteral("AutoGenIf_Program"), QStringLiteral("exception catched"));
    }
}

// The kind object of the program's element in its own document.
bool DataStoreParser::readKindObject(const AutoGenIf_Program& program, QJsonObject& kindObject)
{
    // An unknown kind returns false and leaves kindObject untouched.
    const quint32 key = kindKey(program.getCurveKind());
    if (key == 0)
        return false;
    // Uses the program's own indexes, so this serves the selected program and the shadow copy
    // alike; for the copy both are 0.
    program.readObject(kindObject, static_cast<int>(key), program.getMaterialIndex(), program.getProgramIndex());
    return true;
}

// The durations the precalculation starts from, then the gradients derived
// from them (and the vacuum kept within its phases). False when the copy
// holds no curve object of its kind.
bool DataStoreParser::prepareShadowProgramCopy()
{
    // For each kind the reference fields are set first, so the gradient derivation sees each
    // duration equal to its reference.
    switch (mpShadowProgram->getCurveKind()) {
    case ENUM_LIST_PROGRAM_Single:
        if (AutoGenIf_Single* curve = mpShadowProgram->curveSingle()) {
            acceptDuration(&AutoGenIf_Single::mProcessHeatDuration, &AutoGenIf_Single::mProcessHeatDurationReg, *curve);
            acceptDuration(&AutoGenIf_Single::mProcessPreDryDuration, &AutoGenIf_Single::mProcessPreDryDurationReg,
                           *curve);
            mValidator.deriveSingleGradient(*curve, true);
            // Only Single and Double also get their vacuum adjusted after the gradients.
            mValidator.adjustSingleVacuum(*curve);
            return true;
        }
        return false;
    case ENUM_LIST_PROGRAM_Double:
        if (AutoGenIf_Double* curve = mpShadowProgram->curveDouble()) {
            acceptDuration(&AutoGenIf_Double::mProcessHeatDuration, &AutoGenIf_Double::mProcessHeatDurationReg, *curve);
            acceptDuration(&AutoGenIf_Double::mProcessPhase2HeatDuration,
                           &AutoGenIf_Double::mProcessPhase2HeatDurationReg, *curve);
            acceptDuration(&AutoGenIf_Double::mProcessPreDryDuration, &AutoGenIf_Double::mProcessPreDryDurationReg,
                           *curve);
            mValidator.deriveDoubleGradients(*curve, true);
            mValidator.adjustDoubleVacuum(*curve);
            return true;
        }
        return false;
    case ENUM_LIST_PROGRAM_Dry:
        if (AutoGenIf_Dry* curve = mpShadowProgram->curveDry()) {
            acceptDuration(&AutoGenIf_Dry::mProcessHeatDuration, &AutoGenIf_Dry::mProcessHeatDurationReg, *curve);
            mValidator.deriveDryGradient(*curve, true);
            return true;
        }
        return false;
    case ENUM_LIST_PROGRAM_Press:
        if (AutoGenIf_Press* curve = mpShadowProgram->curvePress()) {
            acceptDuration(&AutoGenIf_Press::mProcessHeatDuration, &AutoGenIf_Press::mProcessHeatDurationReg, *curve);
            mValidator.derivePressGradient(*curve, true);
            return true;
        }
        return false;
    case ENUM_LIST_PROGRAM_Sinter:
        if (AutoGenIf_Sinter* curve = mpShadowProgram->curveSinter()) {
            acceptDuration(&AutoGenIf_Sinter::mProcessPreDryHeatingDuration,
                           &AutoGenIf_Sinter::mProcessPreDryHeatingDurationReg, *curve);
            acceptDuration(&AutoGenIf_Sinter::mProcessPhase1HeatDuration,
                           &AutoGenIf_Sinter::mProcessPhase1HeatDurationReg, *curve);
            acceptDuration(&AutoGenIf_Sinter::mProcessPhase2HeatDuration,
                           &AutoGenIf_Sinter::mProcessPhase2HeatDurationReg, *curve);
            acceptDuration(&AutoGenIf_Sinter::mProcessPhase3HeatDuration,
                           &AutoGenIf_Sinter::mProcessPhase3HeatDurationReg, *curve);
            acceptDuration(&AutoGenIf_Sinter::mProcessCoolingCoolP1Duration,
                           &AutoGenIf_Sinter::mProcessCoolingCoolP1DurationReg, *curve);
            acceptDuration(&AutoGenIf_Sinter::mProcessCoolingCoolP2Duration,
                           &AutoGenIf_Sinter::mProcessCoolingCoolP2DurationReg, *curve);
            acceptDuration(&AutoGenIf_Sinter::mProcessCoolingCoolP3Duration,
                           &AutoGenIf_Sinter::mProcessCoolingCoolP3DurationReg, *curve);
            // Sinter derives the gradients of all its phases in one call.
            mValidator.deriveSinterGradients(*curve, true, true, true, true, true, true);
            return true;
        }
        return false;
    // An unknown kind gives false, and allocateSelectedProgramCopy then releases the copy.
    default:
        return false;
    }
}

// With notification the copy's document is emptied and QML told; the
// store's destruction releases without.
void DataStoreParser::releaseShadowProgramCopy(bool bNotify)
{
    // Without a copy nothing happens and no signal is sent, so repeated calls are harmless.
    if (!mpShadowProgram)
        return;
    // The program object goes before the document it points into is cleared.
    delete mpShadowProgram;
    mpShadowProgram = nullptr;
    // Without notification the shadow document and node keep their contents. The next allocation
    // replaces the collection anyway.
    if (!bNotify)
        return;
    mShadowTree = QJsonObject();
    mqsShadowNode = QString();
    emit xShadowProgramCopy();
}

// Null unless isShadowOfKind confirms this kind. precalculateShadowProgramCopy tries these getters
// in turn to find the copy's one curve.
AutoGenIf_Sinter* DataStoreParser::getCurrentCopySinterCurve()
{
    return isShadowOfKind(ENUM_LIST_PROGRAM_Sinter) ? mpShadowProgram->curveSinter() : nullptr;
}

AutoGenIf_Single* DataStoreParser::getCurrentCopySingleCurve()
{
    return isShadowOfKind(ENUM_LIST_PROGRAM_Single) ? mpShadowProgram->curveSingle() : nullptr;
}

AutoGenIf_Double* DataStoreParser::getCurrentCopyDoubleCurve()
{
    return isShadowOfKind(ENUM_LIST_PROGRAM_Double) ? mpShadowProgram->curveDouble() : nullptr;
}

AutoGenIf_Dry* DataStoreParser::getCurrentCopyDryCurve()
{
    return isShadowOfKind(ENUM_LIST_PROGRAM_Dry) ? mpShadowProgram->curveDry() : nullptr;
}

AutoGenIf_Press* DataStoreParser::getCurrentCopyPressCurve()
{
    return isShadowOfKind(ENUM_LIST_PROGRAM_Press) ? mpShadowProgram->curvePress() : nullptr;
}

// Gives QML the shadow program element as a variant map. For example, with an array of one element
// and index 0, that element is returned.
QVariantMap DataStoreParser::getShadowProgramCopy()
{
    if (!mpShadowProgram)
        return QVariantMap();
    QJsonArray programs;
    mpShadowProgram->readArray(programs, kKeyMaterialCollectionListProgram, miShadowMaterialIndex);
    // An index beyond the array, or an empty array, gives an empty map rather than an out-of-range
    // access.
    if (miShadowProgramIndex >= programs.size())
        return QVariantMap();
    return programs.at(miShadowProgramIndex).toObject().toVariantMap();
}

bool DataStoreParser::validateSelectedProgram()
{
    // The selected program is checked in place, unlike the shadow copy.
    return validateProgram(mProgram);
}

// With bPrecalculateFirst, the precalculated values are written into the copy before the check. A
// failed precalculation is only reported, and the check still runs.
bool DataStoreParser::validateShadowProgramCopy(bool bPrecalculateFirst)
{
    if (!mpShadowProgram) {
        report(true, __LINE__, QStringLiteral("validateShadowProgramCopy"), kFatalFault);
        return false;
    }
    if (bPrecalculateFirst && !precalculateShadowProgramCopy())
        report(false, __LINE__, mpShadowProgram->getCurveName(), kUnexpectedKind);
    return validateProgram(*mpShadowProgram);
}

// The precalculation of the copy's kind, written into its document; false
// for a copy of no known kind.
bool DataStoreParser::precalculateShadowProgramCopy()
{
    // The getters are tried in the order Single, Double, Dry, Press, Sinter. Since each one checks
    // the kind, at most one branch runs.
    if (AutoGenIf_Single* curve = getCurrentCopySingleCurve()) {
        mValidator.precalculateSingle(*curve, true);
        mValidator.adjustSingleVacuum(*curve);
    } else if (AutoGenIf_Double* curve = getCurrentCopyDoubleCurve()) {
        mValidator.precalculateDouble(*curve, true);
        mValidator.adjustDoubleVacuum(*curve);
    } else if (AutoGenIf_Dry* curve = getCurrentCopyDryCurve()) {
        mValidator.precalculateDry(*curve, true);
    } else if (AutoGenIf_Press* curve = getCurrentCopyPressCurve()) {
        mValidator.precalculatePress(*curve, true);
    } else if (AutoGenIf_Sinter* curve = getCurrentCopySinterCurve()) {
        mValidator.precalculateSinter(*curve, true);
    } else {
        return false;
    }
    return true;
}

// The rules see the curve object's values, the schema check the values as
// the program's document holds them. Both always run.
bool DataStoreParser::validateProgram(AutoGenIf_Program& program)
{
    // The selected key of the program list names the reports. When it is empty, nothing is
    // selected and the program itself is not looked at.
    const QString& code = mProgramList.mqsSelectedKey;
    if (code.isEmpty()) {
        report(false, __LINE__, QStringLiteral("?"), QStringLiteral("no program selected"));
        return false;
    }
    try {
        // rules stays false for a program with a curve of no kind, so the result is false even
        // when the schema check passes.
        bool rules = false;
        if (AutoGenIf_Double* curve = program.curveDouble())
            rules = mValidator.checkDoubleProgram(*curve);
        else if (AutoGenIf_Dry* curve = program.curveDry())
            rules = mValidator.checkDryProgram(*curve);
        else if (AutoGenIf_Press* curve = program.curvePress())
            rules = mValidator.checkPressProgram(*curve);
        else if (AutoGenIf_Single* curve = program.curveSingle())
            rules = mValidator.checkSingleProgram(*curve);
        else if (AutoGenIf_Sinter* curve = program.curveSinter())
            rules = mValidator.checkSinterProgram(*curve);
        // The schema check reads the kind object from the document, not from the curve object's
        // members.
        QJsonObject kindObject;
        // A missing sub-object or an unknown kind is fatal, and the result of the rules is then
        // discarded.
        if (!program.mpSubObject || !readKindObject(program, kindObject)) {
            report(true, __LINE__, code, QStringLiteral("serious error!"));
            return false;
        }
        // Builds the same {kind: object} shape as a program element, which is the shape
        // validateProgramNode expects.
        QJsonObject programNode{{program.getCurveName(), kindObject}};
        // Both results are computed before they are combined, so schema errors are reported even
        // when the rules already failed.
        const bool schema = validateProgramNode(programNode);
        return rules && schema;
    } catch (...) {
        report(true, __LINE__, code, QStringLiteral("Exception catched!"));
        return false;
    }
}

bool DataStoreParser::validateProgramNode(QJsonObject& programNode)
{
    // Walks the validation model from the material node through the list node to the program node.
    // A missing step anywhere gives null, which is reported below as an invalid key.
    const ValidatorNode* programs = childOf(
        childOf(childOf(&mValidator.root(), mqsWellKnownMaterialNode), mqsWellKnownProgramListNode),
        mqsWellKnownProgramNode);
    if (programNode.isEmpty()) {
        report(true, __LINE__, QString(), QStringLiteral("empty program node"));
        return false;
    }
    // Only the first key is examined; the node that validateProgram builds has exactly one.
    const QString kind = programNode.begin().key();
    if (mbDebug) {
        qDebug().noquote() << QStringLiteral("Folgender Programmtyp wird untersucht: ") + kind;
        qDebug("validating '%s'", qUtf8Printable(kind));
    }
    // The kind must be a child of the program node in the validation model. For example, "Sinter"
    // passes only if the model lists it there.
    if (!programs || !programs->mqhashChildren.contains(kind)) {
        report(true, __LINE__, kind, QStringLiteral("invalid key"));
        return false;
    }
    // Checks the node's kind object against the model node found above.
    return validateKey(programNode, *programs, kind);
}

bool DataStoreParser::storeShadowProgramCopyBackToSelectedProgram()
{
    // Storing back needs an allocated copy. The copy stays allocated afterwards, and the result of
    // copyFrom is returned as it is.
    if (!mpShadowProgram) {
        report(true, __LINE__, QStringLiteral("storeShadowProgramCopyBackToSelectedProgram"), kFatalFault);
        return false;
    }
    return mProgram.copyFrom(*mpShadowProgram);
}
