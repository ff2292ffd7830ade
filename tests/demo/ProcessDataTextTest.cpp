/*
 * Tests ProcessDataText on process-data text: whether the file declares version 3, how many rows
 * its progress block holds, and the static rule that decides which lines count as rows.
 */
#include "demo/ProcessDataText.h"

#include <gtest/gtest.h>

using paneldemo::ProcessDataText;

namespace {

// The file holds several blocks. Only the three numeric lines under burn_progress are rows. The
// two lines with a decimal time and a word are connection events inside that block.
const char* const kFile = "block;core (OMB SW: 01.11, Build: 00.00.123)\n"
                          "serial_number;KX-1\n"
                          "processdata_version=3\n"
                          "recover;no\n"
                          "block;task_data\n"
                          "job;demo\n"
                          "block;burn_program\n"
                          "start_temp;stop_temp;duration;vacuum;lift;joint;type\n"
                          "25;25;10;0;0;0;0\n"
                          "25;45;30;0;100;0;6\n"
                          "block;burn_progress\n"
                          "prg_seconds;temperature;pressure;compression;press_way\n"
                          "1;25;0;0;0\n"
                          "2;26;0;0;0\n"
                          "00012.345;connect\n"
                          "00013.000;disconnect\n"
                          "3;-1;0;0;0\n";

} // namespace

// Only the progress block's numeric rows count: not its column line, not the
// connection events, not the program's rows.
TEST(ProcessDataTextTest, CountsTheRowsOfTheProgressBlock)
{
    const ProcessDataText text(kFile);
    EXPECT_TRUE(text.isVersion3());
    // The burn_program rows and the event lines are excluded, which leaves 3.
    EXPECT_EQ(text.rowCount(), 3u);
}

TEST(ProcessDataTextTest, FileWithoutProgressOrVersionHasNeither)
{
    // A version other than 3, with no burn_progress block, gives false and 0 rows even though a
    // numeric line is present.
    const ProcessDataText text("block;burn_program\n25;25;10;0;0;0;0\nprocessdata_version=2\n");
    EXPECT_FALSE(text.isVersion3());
    EXPECT_EQ(text.rowCount(), 0u);
}

TEST(ProcessDataTextTest, RowsAreNumbersSeparatedBySemicolons)
{
    const struct
    {
        const char* line;
        bool row;
    } cases[] = {{"1;25;0;0;0", true}, {"-5", true},
                 {"12;-3", true},      {"", false},
                 {"1;;2", false},      {"00012.345;connect", false},
                 {"1;25;", false},     {"prg_seconds;temperature", false}};
    // A row is one or more integers, each possibly negative, joined by single semicolons. An empty
    // field, a trailing semicolon, a decimal point or a word all disqualify the line.
    for (const auto& testCase : cases)
        EXPECT_EQ(ProcessDataText::isRow(testCase.line), testCase.row) << testCase.line;
}
