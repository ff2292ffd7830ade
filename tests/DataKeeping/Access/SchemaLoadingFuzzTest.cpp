/*
 * Two tests run the schema fuzz entry point. In the first, every seed input must load with nothing
 * left unreported. In the second, randomly mutated seeds run for a fixed wall time, and each must
 * either load with every dropped file reported or be refused with an error entry. The seed is
 * printed and recorded, so a failing run can be repeated.
 */
#include "tests/DataKeeping/Access/SchemaFuzzRun.h"
#include "tests/DataKeeping/Access/SchemaMutator.h"
#include "tests/support/SchemaFolder.h"

#include "tests/support/FuzzSeed.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <iostream>

namespace {

// Wall time of the randomized run; the count of loads follows from it.
const qint64 kRunMilliseconds = 20000;

TEST(SchemaLoadingFuzz, FixtureFoldersLoad)
{
    testsupport::SchemaFolder folder;
    for (const QByteArray& input : schemafuzz::seedInputs()) {
        const schemafuzz::Outcome outcome = schemafuzz::loadSchemaInput(folder.path(), input);
        EXPECT_TRUE(outcome.loaded);
        EXPECT_TRUE(outcome.problem.isEmpty()) << outcome.problem.toStdString();
    }
}

TEST(SchemaLoadingFuzz, MutatedFixtureFoldersLoadOrAreRefusedWithReports)
{
    const unsigned seed = testsupport::fuzzRunSeed();
    std::cout << "schema fuzz seed " << seed << " (repeat with --gtest_random_seed=" << seed << ")" << std::endl;
    RecordProperty("seed", int(seed));
    SchemaMutator mutator(seed);
    const QList<QByteArray> seeds = schemafuzz::seedInputs();
    testsupport::SchemaFolder folder;
    QElapsedTimer timer;
    timer.start();
    int runs = 0;
    int loaded = 0;
    while (timer.elapsed() < kRunMilliseconds) {
        // Each run mutates a fresh copy of a randomly picked seed, so damage does not pile up
        // across runs.
        const QByteArray input = schemafuzz::mutateInput(mutator, seeds.at(int(mutator.pick(unsigned(seeds.size())))));
        const schemafuzz::Outcome outcome = schemafuzz::loadSchemaInput(folder.path(), input);
        // The test stops at the first unreported failure and prints the input with each NUL byte
        // shown on a marked line of its own, so the files can be told apart.
        ASSERT_TRUE(outcome.problem.isEmpty())
            << outcome.problem.toStdString() << " in run " << runs << " of seed " << seed << ", input:\n"
            << QString::fromLatin1(input).replace(QChar('\0'), QStringLiteral("\n<NUL>\n")).toStdString();
        ++runs;
        loaded += outcome.loaded ? 1 : 0;
    }
    std::cout << runs << " runs, " << loaded << " loads succeeded" << std::endl;
    // Fails when not a single load fit into the time budget.
    EXPECT_GT(runs, 0);
}

} // namespace
