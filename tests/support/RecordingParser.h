#pragma once

#include "DataKeeping/Access/GenericParser.h"

#include <QList>

#include <stdexcept>

namespace testsupport {

// The data engine's parser with data-object hooks that record every call, for
// tests of code that notifies the data store or asks it to validate. Either
// hook can be told to throw after it has recorded its call, and the answer of
// validateDataObject can be chosen. The objects are recorded as pointers only;
// nothing of them is read.
class RecordingParser : public GenericParser
{
public:
    enum class Hook
    {
        NotifyDataChanged,
        ValidateDataObject
    };

    // One hook call: the object, and the written flag of notifyDataChanged or
    // the check flag of validateDataObject.
    struct Call
    {
        Hook hook;
        AutoGenCommonBase* object;
        bool flag;

        bool operator==(const Call& other) const
        {
            return hook == other.hook && object == other.object && flag == other.flag;
        }
    };

    // The exception the hooks throw when told to.
    class HookFault : public std::runtime_error
    {
    public:
        explicit HookFault(Hook failingHook);

        Hook hook;
    };

    RecordingParser(EventLog* eventLog, GenericValidator* validator);

    void notifyDataChanged(AutoGenCommonBase* object, bool written) override;
    bool validateDataObject(AutoGenCommonBase* object, bool checkDataObject) override;

    const QList<Call>& calls() const { return mCalls; }
    void clearCalls() { mCalls.clear(); }
    // Makes the hook throw a HookFault from its next call on (or stop doing so).
    void setThrowing(Hook hook, bool throwing);
    // The answer of validateDataObject; true until told otherwise.
    void setValidationResult(bool valid) { mbValidationResult = valid; }

private:
    void record(Hook hook, AutoGenCommonBase* object, bool flag);

    QList<Call> mCalls;
    bool mbThrowOnNotify = false;
    bool mbThrowOnValidate = false;
    bool mbValidationResult = true;
};

} // namespace testsupport
