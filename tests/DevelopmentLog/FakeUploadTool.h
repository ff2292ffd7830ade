#pragma once

#include "tests/support/HangBound.h"
#include "tests/support/TempDir.h"

#include <QStringList>

// Puts a fake "/usr/bin/ftpput" below a temporary system root that records
// the arguments of every call, one call per line, arguments separated by
// tabs. The system root is set while the object exists.
class FakeUploadTool
{
public:
    FakeUploadTool();
    ~FakeUploadTool();

    // Waits (real time, at most timeoutMs, a bound against a hang only) until
    // count calls are recorded.
    QStringList waitForCalls(int count, int timeoutMs = testsupport::hangBoundMs()) const;
    QStringList calls() const;

    const testsupport::TempDir& root() const { return mRoot; }

private:
    testsupport::TempDir mRoot;
};
