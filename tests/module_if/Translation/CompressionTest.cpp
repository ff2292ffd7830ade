/*
 * Checks that the Compression front-end turns each call into one legacy request for the press
 * device on a RecordingTranslation. The recording layer logs every request and can be primed with
 * outputs or answers per request code. The fixture opens the front-end once so that requests are
 * actually sent.
 */
#include "module_if/Translation/Compression.h"

#include "module_if/Translation/DeviceRequests.h"
#include "tests/module_if/Translation/RecordingTranslation.h"
#include "tests/support/ManualClock.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

using Request = RecordingTranslation::Request;
using Requests = std::vector<Request>;
// Argument the recording layer logs for requests that read a value back, so expectations need no
// address.
const std::intptr_t mciOutput = RecordingTranslation::mciOutput;

// Builds an expected log entry: press device code, request code, and an argument that is 0 when
// the request takes none.
Request pressRequest(unsigned long code, std::intptr_t argument = 0)
{
    return {E_KX2017_DC_PRESS, code, argument};
}

class CompressionTest : public ::testing::Test
{
protected:
    CompressionTest() { compression.openOnce(); }

    testsupport::ManualClock clock;
    RecordingTranslation translation;
    Compression compression{translation};
};

} // namespace

TEST_F(CompressionTest, EveryOperationSendsItsLegacyRequest)
{
    struct Case
    {
        const char* name;
        std::function<int(Compression&)> operation;
        Request sent;
    };
    const Case cases[] = {
        {"getPressValue", [](Compression& c) { return c.getPressValue(); }, pressRequest(0x6651, mciOutput)},
        {"getCompression", [](Compression& c) { return static_cast<int>(c.getCompression()); },
         pressRequest(0x6650, mciOutput)},
        {"getCompressionWay", [](Compression& c) { return static_cast<int>(c.getCompressionWay()); },
         pressRequest(0x6652, mciOutput)},
        {"pressCommandA", [](Compression& c) { return c.pressCommandA(); }, pressRequest(0x6653)},
        {"pressCommandB",
         [](Compression& c) {
             c.pressCommandB();
             return 0;
         },
         pressRequest(0x6654)},
        {"getJoint", [](Compression& c) { return static_cast<int>(c.getJoint()); }, pressRequest(0x6655, mciOutput)},
        {"setJoint", [](Compression& c) { return c.setJoint(3); }, pressRequest(0x6656, 3)},
        {"setPressValue", [](Compression& c) { return c.setPressValue(120); }, pressRequest(0x6658, 120)},
        {"pressCommandC", [](Compression& c) { return c.pressCommandC(); }, pressRequest(0x6659)},
        {"getPressStatus", [](Compression& c) { return c.getPressStatus(); }, pressRequest(0x665A, mciOutput)},
    };
    // Only the getters read an output; priming them with 0 makes every case return 0.
    for (unsigned long code : {0x6650ul, 0x6651ul, 0x6652ul, 0x6655ul, 0x665Aul})
        translation.output(code, {0});
    // takeRequests empties the log, so each case is checked against exactly the one request it
    // sent.
    for (const Case& c : cases) {
        EXPECT_EQ(c.operation(compression), 0) << c.name;
        EXPECT_EQ(translation.takeRequests(), Requests{c.sent}) << c.name;
    }
}

TEST_F(CompressionTest, TheStatusGettersAnswerTheValuesRead)
{
    // 70000 does not fit in 16 bits, so the expectation shows the getter keeps the full value
    // read.
    translation.output(LEGACY_PRS_GET_COMPRESSION, {70000});
    translation.output(LEGACY_PRS_GET_COMPRESSION_WAY, {12});
    translation.output(LEGACY_PRS_GET_JOINT, {2});
    EXPECT_EQ(compression.getCompression(), 70000u);
    EXPECT_EQ(compression.getCompressionWay(), 12);
    EXPECT_EQ(compression.getJoint(), 2);
}

TEST_F(CompressionTest, CyclingPressesThreeTimesWithPausesOnThePlatformClock)
{
    const std::uint64_t start = clock.nowMs();
    // An answer of 62 makes every pressCommandB fail, yet cyclePress still returns 0 and runs all
    // three cycles.
    translation.answer(LEGACY_PRS_COMMAND_B, 62);
    EXPECT_EQ(compression.cyclePress(), 0);
    // The pauses between presses total 3000 ms on the manual clock.
    EXPECT_EQ(clock.nowMs() - start, 3000u);
    const Request a = pressRequest(0x6653);
    const Request b = pressRequest(0x6654);
    EXPECT_EQ(translation.takeRequests(), (Requests{a, b, a, b, a, b}));
}
