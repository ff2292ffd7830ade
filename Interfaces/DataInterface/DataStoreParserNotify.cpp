// The data objects' reports to the store: change notifications, which run
// the precalculation of every program-kind object, keep the list entries of
// the store's own objects in step and go on to the desktop administration
// for desktop-side objects, and validation requests;
// the schema check of a material object and the flush of the collected
// reports.

#include "Interfaces/DataInterface/DataStoreParser.h"

#include "DataKeeping/Access/EventLog.h"
#include "DataKeeping/Access/ValidatorNode.h"
#include "Interfaces/DataInterface/PresentationProperties.h"
#include "Interfaces/DataInterface/UpperAdminInterface.h"

#include <QDebug>

namespace {

// Message texts passed to report; in this file the first argument of report is true only where an
// exception was caught.
const QString kBadObject = QStringLiteral("BAD: a programming mistake?");
const QString kCommonBase = QStringLiteral("we have no serious case here, a programming mistake?");
const QString kUnexpectedClass = QStringLiteral("unexpected function pointer (case statement missing? error?)");
const QString kException = QStringLiteral("BAD: an exception catched");
// The one number between the classes that no class has.
const int kNoClass = 14;

} // namespace

// Null objects and negative class types are rejected before dispatch. Any exception thrown further
// down (precalculation, entry refresh or the upper administration) is caught here and reported, so
// it never reaches the object that sent the notification.
void DataStoreParser::notifyDataChanged(AutoGenCommonBase* object, bool written)
{
    const QString key = QStringLiteral("notifyDataChanged");
    try {
        if (!object || object->getClassType() < 0) {
            report(false, __LINE__, key, kBadObject);
            return;
        }
        dispatchNotification(object, written);
    } catch (...) {
        report(true, __LINE__, key, kException);
    }
}

// An object that only tells a program kind's number is not precalculated.
void DataStoreParser::dispatchNotification(AutoGenCommonBase* object, bool written)
{
    // Program, ProgramChoice, MaterialTemplate and Settings notifications are accepted with no
    // action. Link and desktop notifications go nowhere when mpUpperAdmin is null.
    switch (object->getClassType()) {
    case AutoGenClassType_CommonBase:
        report(false, __LINE__, QString::fromLatin1(object->getClassName()), kCommonBase);
        break;
    case AutoGenClassType_Link:
    case AutoGenClassType_Desktop:
    case AutoGenClassType_DesktopCollection:
        if (mpUpperAdmin)
            mpUpperAdmin->notifyDataChanged(object, written);
        break;
    case AutoGenClassType_Program:
    case AutoGenClassType_ProgramChoice:
    case AutoGenClassType_MaterialTemplate:
    case AutoGenClassType_Settings:
        break;
    case AutoGenClassType_Double:
        // The dynamic_cast only guards the precalculation. If the object reports the Double class
        // but is not an AutoGenIf_Double, precalculation is skipped, yet the entry refresh still
        // runs and does its own identity and kind check.
        if (auto* curve = dynamic_cast<AutoGenIf_Double*>(object))
            mValidator.precalculateDouble(*curve, written);
        refreshDoubleEntry(object, written);
        break;
    case AutoGenClassType_Dry:
        if (auto* curve = dynamic_cast<AutoGenIf_Dry*>(object))
            mValidator.precalculateDry(*curve, written);
        refreshDryEntry(object, written);
        break;
    case AutoGenClassType_Press:
        if (auto* curve = dynamic_cast<AutoGenIf_Press*>(object))
            mValidator.precalculatePress(*curve, written);
        refreshPressEntry(object, written);
        break;
    case AutoGenClassType_Single:
        if (auto* curve = dynamic_cast<AutoGenIf_Single*>(object))
            mValidator.precalculateSingle(*curve, written);
        refreshSingleEntry(object, written);
        break;
    case AutoGenClassType_Sinter:
        if (auto* curve = dynamic_cast<AutoGenIf_Sinter*>(object))
            mValidator.precalculateSinter(*curve, written);
        refreshSinterEntry(object, written);
        break;
    // Material and User objects have no precalculation. Only their list entry is refreshed.
    case AutoGenClassType_Material:
        refreshMaterialEntry(object, written);
        break;
    case AutoGenClassType_User:
        refreshUserEntry(object, written);
        break;
    // Any class type not named above is reported under the object's class name.
    default:
        report(false, __LINE__, QString::fromLatin1(object->getClassName()), kUnexpectedClass);
        break;
    }
}

// The fresh record takes every value but the access flags the entry was
// listed with. The order takes effect at the list's next reorder.
void DataStoreParser::refreshUserEntry(AutoGenCommonBase* object, bool written)
{
    // Only a written change to the store's own user object counts, compared by address. Reads and
    // notifications from any other user object are ignored.
    if (!written || object != static_cast<AutoGenCommonBase*>(&mUser))
        return;
    const PresentationProperties fresh(mUser, false, false, nullptr);
    // The selected key chooses the entry to overwrite. If getUserProperties finds none, the fresh
    // record is dropped.
    if (PresentationProperties* entry = getUserProperties(mUserList.mqsSelectedKey))
        *entry = fresh;
}

void DataStoreParser::refreshMaterialEntry(AutoGenCommonBase* object, bool written)
{
    // Same rule as for the user: only a write to mMaterial itself replaces the selected material
    // entry.
    if (!written || object != static_cast<AutoGenCommonBase*>(&mMaterial))
        return;
    const PresentationProperties fresh(mMaterial, false, false, nullptr);
    if (PresentationProperties* entry = getMaterialProperties(mMaterialList.mqsSelectedKey))
        *entry = fresh;
}

template <class Kind> void DataStoreParser::refreshProgramEntry(AutoGenCommonBase* object, bool written, int kind)
{
    // The object must be the current program's sub-object, and the program's kind must match,
    // before the static_cast to Kind is made. For example, a Single notification for that
    // sub-object while the program is of Double kind returns here.
    if (!written || !object || object != mProgram.mpSubObject || mProgram.getCurveKind() != kind)
        return;
    const PresentationProperties fresh(*static_cast<Kind*>(object), false, false, nullptr);
    if (PresentationProperties* entry = getProgramProperties(mProgramList.mqsSelectedKey))
        *entry = fresh;
}

// Each wrapper pairs an interface type with its program-kind number so the template can check and
// cast consistently.
void DataStoreParser::refreshSingleEntry(AutoGenCommonBase* object, bool written)
{
    refreshProgramEntry<AutoGenIf_Single>(object, written, ENUM_LIST_PROGRAM_Single);
}

void DataStoreParser::refreshDoubleEntry(AutoGenCommonBase* object, bool written)
{
    refreshProgramEntry<AutoGenIf_Double>(object, written, ENUM_LIST_PROGRAM_Double);
}

void DataStoreParser::refreshDryEntry(AutoGenCommonBase* object, bool written)
{
    refreshProgramEntry<AutoGenIf_Dry>(object, written, ENUM_LIST_PROGRAM_Dry);
}

void DataStoreParser::refreshPressEntry(AutoGenCommonBase* object, bool written)
{
    refreshProgramEntry<AutoGenIf_Press>(object, written, ENUM_LIST_PROGRAM_Press);
}

void DataStoreParser::refreshSinterEntry(AutoGenCommonBase* object, bool written)
{
    refreshProgramEntry<AutoGenIf_Sinter>(object, written, ENUM_LIST_PROGRAM_Sinter);
}

// Accepted unchecked: true for every known class; nothing goes on to the
// desktop administration.
bool DataStoreParser::validateDataObject(AutoGenCommonBase* object, bool)
{
    // Same guard as notifyDataChanged, but every failure also answers false.
    const QString key = QStringLiteral("validateDataObject");
    try {
        if (!object || object->getClassType() < 0) {
            report(false, __LINE__, key, kBadObject);
            return false;
        }
        const int classType = object->getClassType();
        if (classType == AutoGenClassType_CommonBase) {
            report(false, __LINE__, QString::fromLatin1(object->getClassName()), kCommonBase);
            return false;
        }
        // Class numbers from 0 up to AutoGenClassType_User are accepted, except CommonBase and
        // kNoClass. For example, AutoGenClassType_User + 1 is rejected here.
        if (classType == kNoClass || classType > AutoGenClassType_User) {
            report(false, __LINE__, QString::fromLatin1(object->getClassName()), kUnexpectedClass);
            return false;
        }
        return true;
    } catch (...) {
        report(true, __LINE__, key, kException);
        return false;
    }
}

bool DataStoreParser::validateRootChildren(const QJsonObject& data, const QString& rootName)
{
    // If rootName is not a child of the validator's root, the check fails outright.
    const auto node = mValidator.root().mqhashChildren.constFind(rootName);
    if (node == mValidator.root().mqhashChildren.constEnd())
        return false;
    bool result = true;
    // Every child key is checked and the loop does not stop at the first failure, so all failing
    // keys pass through validateKey. A node with no children yields true.
    for (auto child = node->mqhashChildren.cbegin(); child != node->mqhashChildren.cend(); ++child) {
        if (!validateKey(data, *node, child.key()))
            result = false;
    }
    return result;
}

bool DataStoreParser::validateMaterialObject(const QJsonObject& data)
{
    // A material object is checked against the children of the well-known material node.
    return validateRootChildren(data, mqsWellKnownMaterialNode);
}

void DataStoreParser::cleanupStoredLog(bool bEraseOnly)
{
    // An empty log returns without printing the header. With bEraseOnly set, entries are cleared
    // without being dumped.
    if (mpEventLog->entries().isEmpty())
        return;
    if (!bEraseOnly) {
        qDebug("=== cleanupLog() ===");
        mpEventLog->dump();
    }
    mpEventLog->clear();
}
