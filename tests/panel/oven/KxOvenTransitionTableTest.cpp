// Every (state, core state) cell of the oven state machines, polled on a
// fresh state object: which state class follows, and whether the oven's
// stored running-program file survives the poll. The expected table is kept
// here as text, in the layout of the documented transition table,
// independent of the machines' own table.

#include "panel/oven/KxAbstractOvenState.h"
#include "panel/oven/KxOvenStatemachine.h"
#include "panel/oven/KxStoredProgramFile.h"
#include "platform/SystemPaths.h"
#include "tests/panel/oven/FakeOvenStateSource.h"
#include "tests/panel/oven/OvenStateFactory.h"
#include "tests/panel/oven/QStringPrinter.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <QFile>

#include <memory>

namespace {

using paneltest::FakeOvenStateSource;
using paneltest::OvenStateFactory;

// Cells for the core states READY, STANDBY, ERROR, RECOVER, RUN, SHUTDOWN,
// VAC_CALIBRATE, PREHEAT, COOLING, INIT, LIFT_RR, MOD_UPDATE, ESM, above 12.
// A name is the state class that follows ("Ready": KxReadyOvenState);
// "-" stay; "T" the shutdown time-out, "E" the error registry, "R" the burn
// state's running step, all without a switch; "D," first deletes the stored
// program file; "B5," first sends the box message 5; "Burn" the burn state
// of the running program (here "Double"); "Restore" takes up the stored
// program, which stays while there is none.
struct ExpectedRow
{
    const char* states;
    const char* cells;
};

const ExpectedRow kExpectedTable[] = {
    {"Shutdown", "Ready Standby Error Restore Restore T Calibrate Heat StCooling Init LiftRR ModUp T T"},
    {"Ready", "- Standby Error Burn Burn Shutdown Calibrate Heat - - LiftRR - ESM -"},
    {"Standby", "Ready - Error - Burn Shutdown - Heat - - - - - -"},
    {"Error", "Ready Standby E - - Shutdown - - StCooling - - - - -"},
    {"Heat", "D,Ready - D,Error - BurnPress Shutdown - - - - - - - -"},
    {"Calibrate", "B5,Ready - Error - - Shutdown - - - - - - - -"},
    {"Burn BurnDual BurnPress BurnSprint", "Ready R D,Error R R Shutdown R R R R R R R R"},
    {"BurnSinter", "Ready R D,Error R R Shutdown R R StCooling R R R R R"},
    {"StCooling", "Ready - D,Error - - Shutdown - - - - - - - -"},
    {"Update", "- - Error - - Shutdown - - - - - - - -"},
    {"Init", "- Standby Error Burn - Shutdown - - - - LiftRR ModUp - -"},
    {"LiftRR", "Ready - Error - - Shutdown - - - - - - - -"},
    {"ModUp", "- - Error - - Shutdown - - - Init LiftRR - - -"},
    {"ESM", "Ready - Error - - Shutdown - - - - - - - -"},
};

// The core states polled for each column; the last column stands for every
// value above 12.
const std::vector<std::vector<int>> kColumns = {{0}, {1}, {2}, {3},  {4},  {5},  {6},
                                                {7}, {8}, {9}, {10}, {11}, {12}, {13, 100, 219, 255}};

QString className(const QString& shortName)
{
    return QStringLiteral("Kx%1OvenState").arg(shortName);
}

struct Expectation
{
    QString next; // empty: stay
    bool deletesFile;
};

Expectation expectation(QString cell)
{
    Expectation expected{QString(), false};
    if (cell.startsWith("D,")) {
        expected.deletesFile = true;
        cell = cell.mid(2);
    }
    if (cell.startsWith("B5,"))
        cell = cell.mid(3);
    if (cell == "Burn")
        expected.next = "KxBurnDualOvenState";
    else if (cell != "-" && cell != "T" && cell != "E" && cell != "R" && cell != "Restore")
        expected.next = className(cell);
    return expected;
}

class KxOvenTransitionTableTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        platform::SystemPaths::setRoot(m_root.path());
        m_source.runningPrograms[mciOven] = QVariantMap{{"Double", QVariantMap()}};
        m_source.lastError[mciOven] = 0;
    }
    void TearDown() override { platform::SystemPaths::setRoot(QString()); }

    // Polls a fresh state of the class in the core state; returns the class
    // name of the next state, empty when it stays.
    QString pollOnce(const QString& stateClass, int coreState)
    {
        m_source.mainState[mciOven] = coreState;
        std::unique_ptr<KxAbstractOvenState> state(
            OvenStateFactory::create(stateClass, KxOvenStatemachine::getInstance(mciOven)));
        EXPECT_NE(state, nullptr) << stateClass.toStdString();
        if (!state)
            return QString();
        state->poll();
        if (state->nextState() == state.get())
            return QString();
        std::unique_ptr<KxAbstractOvenState> next(state->nextState());
        return QLatin1String(next->metaObject()->className());
    }

    bool writeStoredFile() const
    {
        const QString path = KxStoredProgramFile::path(mciOven);
        m_root.write(path.mid(m_root.path().size() + 1), "{}");
        return QFile::exists(path);
    }

    static constexpr int mciOven = 1;
    testsupport::TempDir m_root;
    FakeOvenStateSource m_source;
};

TEST_F(KxOvenTransitionTableTest, EveryStateAndCoreStateGivesTheDocumentedNextState)
{
    QStringList covered;
    for (const ExpectedRow& row : kExpectedTable) {
        const QStringList cells = QString(row.cells).split(' ');
        ASSERT_EQ(cells.size(), static_cast<int>(kColumns.size())) << row.states;
        for (const QString& state : QString(row.states).split(' ')) {
            covered.append(className(state));
            for (int column = 0; column < cells.size(); ++column) {
                const Expectation expected = expectation(cells[column]);
                for (int coreState : kColumns[column]) {
                    ASSERT_TRUE(writeStoredFile());
                    const QString next = pollOnce(className(state), coreState);
                    const QString where = QStringLiteral("%1 in core state %2").arg(className(state)).arg(coreState);
                    EXPECT_EQ(next, expected.next) << where.toStdString();
                    EXPECT_EQ(QFile::exists(KxStoredProgramFile::path(mciOven)), !expected.deletesFile)
                        << where.toStdString();
                }
            }
        }
    }
    covered.sort();
    QStringList all = OvenStateFactory::classNames();
    all.sort();
    EXPECT_EQ(covered, all);
}

} // namespace
