/*
 * Implements the setters of the per-oven job data object. Each setter hands its field, the new
 * value and the matching change signal to one shared template, so writing a value equal to the
 * stored one stores nothing and emits nothing.
 */
#include "panel/oven/OvenBrandAdditionalInfos.h"

OvenBrandAdditionalInfos::OvenBrandAdditionalInfos(QObject* parent)
    : QObject(parent)
    , mNightBrand(false)
    , mFastCooldown(false)
{}

// Taking the signal as a member-function pointer lets one comparison, assignment and emit serve
// both the QString fields and the two bool fields.
template <class Value>
void OvenBrandAdditionalInfos::store(Value& member, const Value& value, void (OvenBrandAdditionalInfos::*changed)())
{
    if (member == value)
        return;
    // The member is assigned before the signal fires, so a slot that reads the property back sees
    // the new value.
    member = value;
    emit(this->*changed)();
}

void OvenBrandAdditionalInfos::setJobNumber(QString newJobNumber)
{
    store(mJobNumber, newJobNumber, &OvenBrandAdditionalInfos::brandJobNumberIsChanged);
}

void OvenBrandAdditionalInfos::setJobName(QString newJobName)
{
    store(mJobName, newJobName, &OvenBrandAdditionalInfos::brandJobNameIsChanged);
}

void OvenBrandAdditionalInfos::setJobComment(QString newJobComment)
{
    store(mJobComment, newJobComment, &OvenBrandAdditionalInfos::brandJobCommentIsChanged);
}

void OvenBrandAdditionalInfos::setMaterialName(QString newMaterialName)
{
    store(mMaterialName, newMaterialName, &OvenBrandAdditionalInfos::brandMaterialNameIsChanged);
}

void OvenBrandAdditionalInfos::setProgramName(QString newProgramName)
{
    store(mProgramName, newProgramName, &OvenBrandAdditionalInfos::brandProgramNameIsChanged);
}

void OvenBrandAdditionalInfos::setUserName(QString newUserName)
{
    store(mUserName, newUserName, &OvenBrandAdditionalInfos::brandUserNameIsChanged);
}

void OvenBrandAdditionalInfos::setNightBrand(bool newNightBrand)
{
    store(mNightBrand, newNightBrand, &OvenBrandAdditionalInfos::brandNightBrandIsChanged);
}

void OvenBrandAdditionalInfos::setFastCooldown(bool newFastCoolDown)
{
    store(mFastCooldown, newFastCoolDown, &OvenBrandAdditionalInfos::brandFastCoolDownIsChanged);
}
