/*
 * Tests the file that keeps the simulated oven's state below a root folder. format writes one
 * key=value line per field, and parse reads that text back. save and load apply the two to the
 * file, and load fills in a problem text whenever it returns nothing.
 */
#include "sim/SimStateFile.h"

#include "tests/support/TempDir.h"

#include <QDir>

#include <gtest/gtest.h>

using sim::SimOvenState;
using sim::SimStateFile;

namespace {

SimOvenState hotOven()
{
    SimOvenState state;
    state.muffleCelsius = 1187.25;
    state.wallSensorCelsius = 1150.5;
    state.stampSeconds = 1765580000.125;
    state.liftPosition = 512;
    return state;
}

} // namespace

TEST(SimStateFileTest, SavesAndLoadsTheStateBelowTheRoot)
{
    testsupport::TempDir dir;
    SimStateFile file(dir.path());
    // The file sits in a simulation folder below the given root.
    EXPECT_EQ(file.getPath(), dir.filePath(QStringLiteral("simulation/oven.state")));
    ASSERT_TRUE(file.save(hotOven()));
    // Temperatures and the stamp are written with three decimals, and the lift position as an
    // integer.
    EXPECT_EQ(dir.read(QStringLiteral("simulation/oven.state")),
              QByteArray("muffle=1187.250\nsensor2=1150.500\nstamp=1765580000.125\nlift=512\n"));
    // Only the state file is left in the folder, hidden files included.
    EXPECT_EQ(QDir(dir.filePath(QStringLiteral("simulation"))).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("oven.state")});
    std::string problem;
    const std::optional<SimOvenState> loaded = file.load(&problem);
    ASSERT_TRUE(loaded) << problem;
    EXPECT_DOUBLE_EQ(loaded->muffleCelsius, 1187.25);
    EXPECT_DOUBLE_EQ(loaded->wallSensorCelsius, 1150.5);
    EXPECT_DOUBLE_EQ(loaded->stampSeconds, 1765580000.125);
    EXPECT_EQ(loaded->liftPosition, 512);
}

TEST(SimStateFileTest, AnOvenWithoutLiftStoresNoLiftLine)
{
    SimOvenState state = hotOven();
    // -1 means the oven has no lift. No lift line is written, and parsing text without one gives
    // -1 back.
    state.liftPosition = -1;
    const QByteArray text = SimStateFile::format(state);
    EXPECT_FALSE(text.contains("lift"));
    const std::optional<SimOvenState> parsed = SimStateFile::parse(text);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->liftPosition, -1);
}

TEST(SimStateFileTest, AMissingOrDamagedFileLoadsNothing)
{
    struct Case
    {
        const char* text; // null: no file
        const char* problem;
    };
    // A missing file is reported differently from a damaged one. Damaged cases include empty text,
    // a missing stamp, a value that is not a number or is nan, an out-of-range muffle temperature,
    // a negative stamp or lift position, a key given twice, and a line without an equals sign.
    const Case cases[] = {
        {nullptr, "no state file"},
        {"", "damaged state file"},
        {"muffle=900\nsensor2=880\n", "damaged state file"},
        {"muffle=900\nsensor2=880\nstamp=abc\n", "damaged state file"},
        {"muffle=nan\nsensor2=880\nstamp=10\n", "damaged state file"},
        {"muffle=90000\nsensor2=880\nstamp=10\n", "damaged state file"},
        {"muffle=900\nsensor2=880\nstamp=-1\n", "damaged state file"},
        {"muffle=900\nsensor2=880\nstamp=10\nlift=-3\n", "damaged state file"},
        {"muffle=900\nmuffle=20\nsensor2=880\nstamp=10\n", "damaged state file"},
        {"muffle=900\nsensor2=880\nstamp=10\ngarbage\n", "damaged state file"},
        {"\x01\x02\xff\xfe", "damaged state file"},
    };
    for (const Case& test : cases) {
        testsupport::TempDir dir;
        if (test.text) {
            ASSERT_TRUE(dir.write(QStringLiteral("simulation/oven.state"), test.text));
        }
        std::string problem;
        EXPECT_FALSE(SimStateFile(dir.path()).load(&problem)) << (test.text ? test.text : "(none)");
        EXPECT_EQ(problem, test.problem) << (test.text ? test.text : "(none)");
    }
}
