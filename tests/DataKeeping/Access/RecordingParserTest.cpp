/*
 * These tests check that RecordingParser, called through its GenericParser base, records each
 * notifyDataChanged and validateDataObject call with its object and flag, in order. They also
 * check that it answers validateDataObject with the configured result and throws a HookFault for a
 * hook that is switched on. A table of cases drives the set-up, the calls, the expected throws and
 * the answers. A separate test checks that clearCalls empties the record but keeps the configured
 * answer and leaves the log untouched.
 */
#include "tests/support/RecordingParser.h"
#include "DataKeeping/Access/EventLog.h"
#include "tests/support/TestValidator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

using testsupport::RecordingParser;
using testsupport::TestValidator;
using Hook = RecordingParser::Hook;
using Call = RecordingParser::Call;

namespace {

// Distinct object addresses; the parser never looks behind them.
AutoGenCommonBase* objectAt(std::uintptr_t address)
{
    return reinterpret_cast<AutoGenCommonBase*>(address);
}

struct RecordingCase
{
    const char* name;
    std::function<void(RecordingParser&)> setUp;
    // Hook calls as (hook, object address, flag); each is made in turn.
    std::vector<Call> made;
    // Hooks expected to throw, one per call in made.
    std::vector<bool> throws;
    // Answer of validateDataObject for the calls that do not throw.
    bool valid;
};

const std::vector<RecordingCase>& recordingCases()
{
    // Built once, on the first call, and then returned by reference each time; ValuesIn reads it
    // when the suite is instantiated.
    static const std::vector<RecordingCase> cases = {
        {"bothHooksInOrder",
         [](RecordingParser&) {},
         {{Hook::NotifyDataChanged, objectAt(0x10), true},
          {Hook::ValidateDataObject, objectAt(0x20), false},
          {Hook::NotifyDataChanged, objectAt(0x10), false},
          {Hook::ValidateDataObject, nullptr, true}},
         {false, false, false, false},
         true},
        {"invalidAnswer",
         [](RecordingParser& parser) { parser.setValidationResult(false); },
         {{Hook::ValidateDataObject, objectAt(0x30), true}, {Hook::NotifyDataChanged, objectAt(0x30), true}},
         {false, false},
         false},
        {"notifyThrowsAfterRecording",
         [](RecordingParser& parser) { parser.setThrowing(Hook::NotifyDataChanged, true); },
         {{Hook::NotifyDataChanged, objectAt(0x40), true}, {Hook::ValidateDataObject, objectAt(0x40), true}},
         {true, false},
         true},
        {"validateThrowsAfterRecording",
         [](RecordingParser& parser) { parser.setThrowing(Hook::ValidateDataObject, true); },
         {{Hook::ValidateDataObject, objectAt(0x50), false}, {Hook::NotifyDataChanged, objectAt(0x50), false}},
         {true, false},
         true},
        {"throwingSwitchedOffAgain",
         [](RecordingParser& parser) {
             // Notify is switched on and then off again while Validate stays on, which shows that
             // each hook has its own flag: the expected throws are false for the notify call and
             // true for the validate call.
             parser.setThrowing(Hook::NotifyDataChanged, true);
             parser.setThrowing(Hook::ValidateDataObject, true);
             parser.setThrowing(Hook::NotifyDataChanged, false);
         },
         {{Hook::NotifyDataChanged, objectAt(0x60), true}, {Hook::ValidateDataObject, objectAt(0x60), true}},
         {false, true},
         true},
    };
    return cases;
}

class RecordingParserTest : public ::testing::TestWithParam<RecordingCase>
{
protected:
    EventLog log{false};
    TestValidator validator{&log};
    RecordingParser parser{&log, &validator};
};

// Makes one call through the base class, as the generated objects do;
// returns whether it threw the hook's own fault.
bool callThrough(GenericParser& engine, const Call& call, bool& answer)
{
    try {
        if (call.hook == Hook::NotifyDataChanged)
            engine.notifyDataChanged(call.object, call.flag);
        else
            answer = engine.validateDataObject(call.object, call.flag);
        return false;
    } catch (const RecordingParser::HookFault& fault) {
        // The fault names the hook that threw, so a throw from the wrong hook fails here even
        // though the throw itself is counted as expected.
        EXPECT_EQ(fault.hook, call.hook);
        return true;
    }
}

TEST_P(RecordingParserTest, RecordsEveryCallAndThrowsWhenTold)
{
    const RecordingCase& c = GetParam();
    c.setUp(parser);
    for (std::size_t i = 0; i < c.made.size(); ++i) {
        // The answer is seeded with the opposite of the expected value, so an answer the call
        // never set fails the check. For example, with valid true, answer starts as false and must
        // become true.
        bool answer = !c.valid;
        EXPECT_EQ(callThrough(parser, c.made[i], answer), c.throws[i]) << "call " << i;
        // Only a validate call that does not throw assigns answer; a throwing call leaves it at
        // its seed.
        if (c.made[i].hook == Hook::ValidateDataObject && !c.throws[i]) {
            EXPECT_EQ(answer, c.valid) << "call " << i;
        }
    }
    // The record must equal every call made, throwing ones included and in order, which is what
    // the case names mean by "after recording".
    EXPECT_EQ(parser.calls(), QList<Call>(c.made.begin(), c.made.end()));
}

// The name generator gives each case its table name, for example
// Cases/RecordingParserTest.RecordsEveryCallAndThrowsWhenTold/invalidAnswer.
INSTANTIATE_TEST_SUITE_P(Cases, RecordingParserTest, ::testing::ValuesIn(recordingCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RecordingParser, ClearCallsForgetsTheRecordOnly)
{
    EventLog log(false);
    TestValidator validator(&log);
    RecordingParser parser(&log, &validator);
    parser.setValidationResult(false);
    parser.validateDataObject(objectAt(0x70), true);
    // The record is cleared after one call. The next call still answers false, which shows that
    // clearCalls left the configured result alone.
    parser.clearCalls();
    EXPECT_TRUE(parser.calls().isEmpty());
    EXPECT_FALSE(parser.validateDataObject(objectAt(0x80), false));
    EXPECT_EQ(parser.calls(), QList<Call>({{Hook::ValidateDataObject, objectAt(0x80), false}}));
    // Neither recording nor answering writes to the event log.
    EXPECT_TRUE(log.entries().isEmpty());
}

} // namespace
