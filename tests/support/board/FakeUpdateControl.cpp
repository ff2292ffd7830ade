/*
 * Logs update requests. A termination request whose terminationError is 0 also sets
 * CoreApplication::miCoreAppTerminated to 1.
 */
#include "tests/support/board/FakeUpdateControl.h"

#include "core_comp/CoreApplication.h"

namespace coretest {

FakeUpdateControl::FakeUpdateControl(FakeCoreParts::CallLog& log)
    : mLog(log)
{}

void FakeUpdateControl::terminateLogs()
{
    mLog.add("update.terminateLogs");
}

int FakeUpdateControl::requestTermination()
{
    mLog.add("update.requestTermination");
    // A non-zero error leaves the flag as it was and is returned as the result.
    if (terminationError == 0)
        OZR_BRX2::CoreApplication::miCoreAppTerminated = 1;
    return terminationError;
}

} // namespace coretest
