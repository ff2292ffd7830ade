/*
 * Replaces the parser's two data-object hooks with ones that append each call to a list and then,
 * if set to, throw. record does both steps for either hook, so a throwing call still appears in
 * calls(). validateDataObject returns the chosen answer only when record did not throw.
 */
#include "tests/support/RecordingParser.h"

namespace testsupport {

RecordingParser::HookFault::HookFault(Hook failingHook)
    : std::runtime_error(failingHook == Hook::NotifyDataChanged ? "notifyDataChanged told to throw"
                                                                : "validateDataObject told to throw")
    , hook(failingHook)
{}

RecordingParser::RecordingParser(EventLog* eventLog, GenericValidator* validator)
    : GenericParser(eventLog, validator)
{}

void RecordingParser::notifyDataChanged(AutoGenCommonBase* object, bool written)
{
    record(Hook::NotifyDataChanged, object, written);
}

bool RecordingParser::validateDataObject(AutoGenCommonBase* object, bool checkDataObject)
{
    record(Hook::ValidateDataObject, object, checkDataObject);
    return mbValidationResult;
}

void RecordingParser::setThrowing(Hook hook, bool throwing)
{
    if (hook == Hook::NotifyDataChanged)
        mbThrowOnNotify = throwing;
    else
        mbThrowOnValidate = throwing;
}

void RecordingParser::record(Hook hook, AutoGenCommonBase* object, bool flag)
{
    // Appending comes first, so a call that throws is recorded as well.
    mCalls.append(Call{hook, object, flag});
    const bool throwing = hook == Hook::NotifyDataChanged ? mbThrowOnNotify : mbThrowOnValidate;
    if (throwing)
        throw HookFault{hook};
}

} // namespace testsupport
