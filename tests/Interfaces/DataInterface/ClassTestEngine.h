#pragma once

#include "DataKeeping/Access/EventLog.h"
#include "Interfaces/DataInterface/OZRIValidator.h"
#include "tests/support/RecordingParser.h"

#include <functional>

namespace dataclasstest {

// The recording parser with a hook that runs inside each notification, after
// it is recorded: to start a nested data operation from the data store's
// callback.
class HookedParser : public testsupport::RecordingParser
{
public:
    using RecordingParser::RecordingParser;

    void notifyDataChanged(AutoGenCommonBase* object, bool written) override;

    std::function<void()> onNotify;
};

// The generated schema set loaded through the data store's validator into
// the hooked parser; loaded is false when the load reported anything.
struct ClassTestEngine
{
    ClassTestEngine();

    // The notifications recorded so far, as written flags.
    QList<bool> notifications() const;

    EventLog log{false};
    OZRIValidator validator{&log};
    HookedParser parser{&log, &validator};
    bool loaded = false;
};

} // namespace dataclasstest
