#include "demo/ProgressPrinter.h"

#include "core_comp/CProgramPhase.h"
#include "core_comp/CoreStates.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

using OZR_BRX2::CoreStatusRecord;
using paneldemo::ProgressPrinter;

namespace {

CoreStatusRecord statusOf(std::uint8_t state, std::uint16_t phase = 0)
{
    CoreStatusRecord status;
    std::memset(&status, 0, sizeof status);
    status.coreState = state;
    status.phaseNumber = phase;
    status.phaseType = static_cast<std::uint8_t>(phase);
    return status;
}

// Feeds the pushes to a printer and gives the lines it printed.
class PrinterOutput
{
public:
    PrinterOutput()
        : mBuffer(nullptr)
        , mSize(0)
        , mStream(open_memstream(&mBuffer, &mSize))
    {}
    ~PrinterOutput()
    {
        std::fclose(mStream);
        std::free(mBuffer);
    }

    std::FILE* stream() const { return mStream; }
    std::vector<std::string> lines()
    {
        std::fflush(mStream);
        std::vector<std::string> result;
        std::string line;
        for (std::size_t index = 0; index < mSize; ++index) {
            if (mBuffer[index] != '\n') {
                line += mBuffer[index];
                continue;
            }
            result.push_back(line);
            line.clear();
        }
        return result;
    }

private:
    char* mBuffer;
    std::size_t mSize;
    std::FILE* mStream;
};

} // namespace

// A line at the first push, at each change of state or phase and every
// interval pushes in between; the header once.
TEST(ProgressPrinterTest, PrintsOnChangesAndEveryIntervalPushes)
{
    using namespace OZR_BRX2;
    PrinterOutput output;
    ProgressPrinter printer(output.stream(), 3);
    const std::vector<CoreStatusRecord> pushes = {
        statusOf(ST_READY),  statusOf(ST_READY),  statusOf(ST_RUN, 0), statusOf(ST_RUN, 0),
        statusOf(ST_RUN, 0), statusOf(ST_RUN, 0), statusOf(ST_RUN, 1), statusOf(ST_RUN, 1),
        statusOf(ST_READY),  statusOf(ST_READY),  statusOf(ST_READY),  statusOf(ST_READY),
    };
    for (const CoreStatusRecord& push : pushes)
        printer.show(push);
    const std::vector<std::string> lines = output.lines();
    // Header; READY; RUN #0; RUN #0 three pushes later; RUN #1; READY; READY
    // three pushes later.
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[0], ProgressPrinter::header());
    EXPECT_NE(lines[1].find("READY"), std::string::npos);
    EXPECT_NE(lines[2].find("#0 PREDRY_LIFT1"), std::string::npos);
    EXPECT_NE(lines[3].find("#0 PREDRY_LIFT1"), std::string::npos);
    EXPECT_NE(lines[4].find("#1 PREDRY_LIFT2"), std::string::npos);
    EXPECT_NE(lines[5].find("READY"), std::string::npos);
    EXPECT_NE(lines[6].find("READY"), std::string::npos);
}

TEST(ProgressPrinterTest, LineShowsTheFieldsOfThePush)
{
    CoreStatusRecord status = statusOf(OZR_BRX2::ST_RUN, 3);
    status.phaseType = OZR_BRX2::CProgramPhase::PHASE_BRAND_VAC;
    status.setTemperature = 4250;
    status.muffleTemperature = 4237;
    status.vacuum = 97;
    status.liftPosition = 100;
    status.programTimeRemaining = 125;
    const std::string line = ProgressPrinter::lineOf(status, 12.34);
    for (const char* text : {"12.3s", "RUN", "#3 BRAND_VAC", "425.0°C", "423.7°C", "97 %", "100 %", "2:05"})
        EXPECT_NE(line.find(text), std::string::npos) << text << " in " << line;
}

// Outside a program there is no phase and no remaining time; a state byte
// that is no state is shown as its number.
TEST(ProgressPrinterTest, LineOutsideAProgramShowsNoPhase)
{
    CoreStatusRecord status = statusOf(OZR_BRX2::ST_COOLING, 4);
    status.programTimeRemaining = 60;
    const std::string cooling = ProgressPrinter::lineOf(status, 1.0);
    EXPECT_NE(cooling.find("COOLING"), std::string::npos);
    EXPECT_EQ(cooling.find("#4"), std::string::npos);
    EXPECT_EQ(cooling.find("1:00"), std::string::npos);
    EXPECT_NE(ProgressPrinter::lineOf(statusOf(219), 1.0).find("STATE 219"), std::string::npos);
}
