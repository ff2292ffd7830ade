/*
 * Checks behaviour shared by the Lift, Compression and Pressure front-ends over one
 * RecordingTranslation. Each opens its own device code, and openOnce takes that code once even
 * from several threads. Unopened front-ends answer mciNotOpened without sending anything, and any
 * failing answer becomes mciRequestFailed. The operations table mixes plain requests, readings and
 * composites so each rule is checked for every kind.
 */
#include "module_if/Translation/LegacyFrontEnd.h"

#include "module_if/Translation/Compression.h"
#include "module_if/Translation/DeviceRequests.h"
#include "module_if/Translation/Lift.h"
#include "module_if/Translation/Pressure.h"
#include "tests/module_if/Translation/RecordingTranslation.h"
#include "tests/support/StdStreamCapture.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>
#include <unistd.h>
#include <vector>

using testsupport::StdStreamCapture;

namespace {

class LegacyFrontEndTest : public ::testing::Test
{
protected:
    RecordingTranslation translation;
    Lift lift{translation};
    Compression compression{translation};
    Pressure pressure{translation};
};

// Operations of each kind: plain requests, readings and composites.
const std::function<int(Lift&, Compression&, Pressure&)> mcaOperations[] = {
    [](Lift& lift, Compression&, Pressure&) { return lift.moveLift(50); },
    [](Lift& lift, Compression&, Pressure&) { return lift.stopLift(); },
    [](Lift&, Compression& compression, Pressure&) { return compression.setJoint(2); },
    [](Lift&, Compression& compression, Pressure&) { return compression.getPressStatus(); },
    [](Lift&, Compression&, Pressure& pressure) { return pressure.getPressure(); },
    [](Lift&, Compression&, Pressure& pressure) { return pressure.setVacuum(50); },
    [](Lift&, Compression&, Pressure& pressure) { return pressure.startLeakageTest(); },
};

} // namespace

TEST_F(LegacyFrontEndTest, EachFrontEndOpensItsOwnDevice)
{
    // Before opening, the code is E_KX2017_DC_INVALID.
    EXPECT_EQ(lift.getDeviceCode(), E_KX2017_DC_INVALID);
    lift.openOnce();
    compression.openOnce();
    pressure.openOnce();
    EXPECT_EQ(lift.getDeviceCode(), E_KX2017_DC_LIFT);
    EXPECT_EQ(compression.getDeviceCode(), E_KX2017_DC_PRESS);
    EXPECT_EQ(pressure.getDeviceCode(), E_KX2017_DC_VACUUM);
}

TEST_F(LegacyFrontEndTest, TheDevicePathNamesTheCode)
{
    struct Case
    {
        const char* path;
        int code;
    };
    // The path alone picks the code, so even a Lift opening /dev/pressure takes 3.
    const Case cases[] = {{"/dev/lift", 1}, {"/dev/compression", 2}, {"/dev/pressure", 3}};
    for (const Case& c : cases) {
        Lift frontEnd(translation);
        frontEnd.openDevice(c.path);
        EXPECT_EQ(frontEnd.getDeviceCode(), c.code) << c.path;
    }
}

TEST_F(LegacyFrontEndTest, AnUnknownPathIsReportedAndLeavesTheCode)
{
    StdStreamCapture err(STDERR_FILENO);
    // An unknown path is logged on stderr and leaves the code as it was: invalid before opening,
    // the lift code after openOnce.
    lift.openDevice("/dev/kx_oven_lift");
    EXPECT_EQ(lift.getDeviceCode(), E_KX2017_DC_INVALID);
    lift.openOnce();
    lift.openDevice("/dev/press");
    EXPECT_EQ(lift.getDeviceCode(), E_KX2017_DC_LIFT);
    const QByteArray text = err.text();
    EXPECT_TRUE(text.contains("ERROR: Missed device node: /dev/kx_oven_lift\n"));
    EXPECT_TRUE(text.contains("ERROR: Missed device node: /dev/press\n"));
}

TEST_F(LegacyFrontEndTest, OpeningFromSeveralThreadsTakesTheCodeOnce)
{
    std::vector<std::thread> threads;
    // Four threads race on openOnce; the code must end as the vacuum code.
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([this] { pressure.openOnce(); });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(pressure.getDeviceCode(), E_KX2017_DC_VACUUM);
}

TEST_F(LegacyFrontEndTest, UnopenedFrontEndsAnswerMinus1WithoutARequest)
{
    // The composites, such as startLeakageTest, must also stop before their first request.
    for (const auto& operation : mcaOperations)
        EXPECT_EQ(operation(lift, compression, pressure), LegacyFrontEnd::mciNotOpened);
    EXPECT_EQ(lift.getLiftPosition(), LegacyFrontEnd::mciNotOpened);
    EXPECT_EQ(lift.getLiftState(), LegacyFrontEnd::mciNotOpened);
    EXPECT_TRUE(translation.takeRequests().empty());
}

TEST_F(LegacyFrontEndTest, AnyFailedRequestAnswersMinus5)
{
    lift.openOnce();
    compression.openOnce();
    pressure.openOnce();
    // 19: the translation layer knows no such request; 62: bus time-out.
    for (int failure : {19, 62, 9, -1}) {
        // These are the codes the operations send; each is given the same failing answer.
        const unsigned long codes[] = {LEGACY_MOT_MOD_POS,      LEGACY_MOT_MOD_STOP,           LEGACY_PRS_SET_JOINT,
                                       LEGACY_PRS_GET_STATUS,   LEGACY_VAC_MOD_GET_A_PRESS_AV, LEGACY_VAC_PRESIOREGVAL,
                                       LEGACY_VAC_SET_VAC_VALVE};
        for (unsigned long code : codes)
            translation.answer(code, failure);
        // 9 and -1 fail the same way as 19 and 62, so no failing value is passed through as a
        // result.
        for (const auto& operation : mcaOperations)
            EXPECT_EQ(operation(lift, compression, pressure), LegacyFrontEnd::mciRequestFailed) << failure;
    }
}
