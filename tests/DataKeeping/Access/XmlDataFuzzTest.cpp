#include "tests/DataKeeping/Access/SchemaMutator.h"
#include "tests/DataKeeping/Access/XmlDataFixtures.h"
#include "tests/DataKeeping/Access/XmlDataFuzzRun.h"

#include "tests/support/FuzzSeed.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <iostream>

namespace {

// Wall time of the randomized run; the count of reads follows from it.
const qint64 kRunMilliseconds = 20000;

TEST(XmlDataFuzz, SeedFilesAreReadInEveryWay)
{
    xmldatafixtures::LoadedEngine engine;
    for (const QByteArray& input : xmldatafuzz::seedInputs(engine)) {
        const xmldatafuzz::Outcome outcome = xmldatafuzz::readDataInput(engine, input);
        EXPECT_TRUE(outcome.read);
        EXPECT_TRUE(outcome.problem.isEmpty()) << outcome.problem.toStdString();
    }
}

TEST(XmlDataFuzz, MutatedDataFilesAreReadOrRefused)
{
    const unsigned seed = testsupport::fuzzRunSeed();
    std::cout << "xml data fuzz seed " << seed << " (repeat with --gtest_random_seed=" << seed << ")" << std::endl;
    RecordProperty("seed", int(seed));
    SchemaMutator mutator(seed);
    xmldatafixtures::LoadedEngine engine;
    const QList<QByteArray> seeds = xmldatafuzz::seedInputs(engine);
    QElapsedTimer timer;
    timer.start();
    int runs = 0;
    int read = 0;
    while (timer.elapsed() < kRunMilliseconds) {
        const QByteArray input = xmldatafuzz::mutateInput(mutator, seeds.at(int(mutator.pick(unsigned(seeds.size())))));
        const xmldatafuzz::Outcome outcome = xmldatafuzz::readDataInput(engine, input);
        ASSERT_TRUE(outcome.problem.isEmpty())
            << outcome.problem.toStdString() << " in run " << runs << " of seed " << seed << ", input:\n"
            << QString::fromUtf8(input).toStdString();
        ++runs;
        read += outcome.read ? 1 : 0;
    }
    std::cout << runs << " runs, " << read << " files read" << std::endl;
    EXPECT_GT(runs, 0);
}

} // namespace
