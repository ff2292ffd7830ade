/*
 * A GenericParser whose change hook does nothing and whose validation hook accepts every object.
 */
#include "tests/support/TestParser.h"

namespace testsupport {

TestParser::TestParser(EventLog* eventLog, GenericValidator* validator)
    : GenericParser(eventLog, validator)
{}

void TestParser::notifyDataChanged(AutoGenCommonBase*, bool) {}

bool TestParser::validateDataObject(AutoGenCommonBase*, bool)
{
    return true;
}

} // namespace testsupport
