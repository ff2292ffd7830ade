/*
 * Tests the demo programs DemoProgram builds for a start temperature: the limits and content of
 * the phase list, that a download frame built from it carries each phase's stop temperature and
 * duration unchanged, the total lengths of the FULL and SHORT programs, and that temperatures
 * shift with the start.
 */
#include "demo/DemoProgram.h"

#include "core_comp/CoreDownloadFrame.h"
#include "core_comp/CoreProtocol.h"

#include <gtest/gtest.h>

using OZR_BRX2::CProgramPhase;
using paneldemo::DemoProgram;

// Both programs are valid on an ordinary oven (temperatures up to 1200,
// phase types up to 13, lift up to 100), heat, run under vacuum and end with
// the cooling phase, and survive the download record unchanged.
TEST(DemoProgramTest, ProgramsAreValidDownloadsForAnOrdinaryOven)
{
    for (DemoProgram::Kind kind : {DemoProgram::FULL, DemoProgram::SHORT}) {
        SCOPED_TRACE(kind);
        const DemoProgram program(kind, 25);
        const auto& phases = program.phases();
        ASSERT_FALSE(phases.empty());
        EXPECT_EQ(phases.front().getStartTemperature(), 25);
        EXPECT_EQ(phases.back().getPhaseType(), CProgramPhase::PHASE_COOLDOWN);
        bool vacuum = false;
        bool heating = false;
        for (const CProgramPhase& phase : phases) {
            EXPECT_LE(phase.getStopTemperature(), 1200);
            EXPECT_LE(phase.getPhaseType(), CProgramPhase::PHASE_COMPRESSION2);
            EXPECT_LE(phase.getLiftPosition(), 100);
            EXPECT_EQ(phase.getExecute(), 1);
            vacuum = vacuum || phase.getVacuum() > 0;
            heating = heating || phase.getPhaseType() == CProgramPhase::PHASE_HEATING;
        }
        EXPECT_TRUE(vacuum);
        EXPECT_TRUE(heating);

        const auto frame = OZR_BRX2::CoreDownloadFrame::build(phases, program.taskData(), false, false);
        ASSERT_TRUE(frame);
        // The phase records sit at the end of the frame, so the first one starts at the frame size
        // minus the size of all phase records.
        const std::size_t records = frame->size() - phases.size() * OZR_BRX2::InitBurnRequest::kPhaseRecordSize;
        for (std::size_t index = 0; index < phases.size(); ++index) {
            const auto phase = CProgramPhase::fromDownloadRecord(
                *frame, records + index * OZR_BRX2::InitBurnRequest::kPhaseRecordSize);
            ASSERT_TRUE(phase);
            EXPECT_EQ(phase->getStopTemperature(), phases[index].getStopTemperature());
            EXPECT_EQ(phase->getDuration(), phases[index].getDuration());
        }
    }
}

TEST(DemoProgramTest, DurationsFitTheirPurpose)
{
    EXPECT_GE(DemoProgram(DemoProgram::FULL, 25).totalSeconds(), 600u);
    EXPECT_LE(DemoProgram(DemoProgram::SHORT, 25).totalSeconds(), 120u);
}

TEST(DemoProgramTest, TemperaturesFollowTheStart)
{
    const DemoProgram cold(DemoProgram::SHORT, 25);
    const DemoProgram warm(DemoProgram::SHORT, 100);
    // Stop temperatures differ by exactly 100 - 25 = 75, so every phase is offset by the start
    // temperature.
    for (std::size_t index = 0; index < cold.phases().size(); ++index)
        EXPECT_EQ(warm.phases()[index].getStopTemperature() - cold.phases()[index].getStopTemperature(), 75);
    EXPECT_EQ(cold.describe().size(), cold.phases().size());
    // describe gives one text per phase, and the second one names HEATING.
    EXPECT_NE(cold.describe()[1].find("HEATING"), std::string::npos);
}
