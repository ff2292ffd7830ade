/*
 * Feeds the XML data reader its seed files unchanged, then randomly mutated copies of them for a
 * fixed wall time. Every read must either succeed or be refused without a reported problem. Seeds
 * come from two engines, the fixture schemas and the generated schema set, and each seed keeps a
 * pointer to its own engine so its mutants are read against the same schemas. The mutator is built
 * from a run seed that is printed and recorded, so a failing run can be repeated.
 */
#include "tests/DataKeeping/Access/SchemaMutator.h"
#include "tests/DataKeeping/Access/XmlDataFixtures.h"
#include "tests/DataKeeping/Access/XmlDataFuzzRun.h"

#include "tests/support/FuzzSeed.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <iostream>

namespace {

// Wall time of the randomized run; the count of reads follows from it.
const qint64 kRunMilliseconds = 10000;

// A seed file with the engine whose schemas it was written against.
struct Seed
{
    // Points at one of the two engines that the test body owns. It stays valid only while that
    // body runs.
    xmldatafixtures::LoadedEngine* engine;
    QByteArray input;
};

// Collects the fixture seeds first, then the schema-set seeds, and pairs each with the engine
// given. The pointers refer to the caller's engines, so both engines must outlive the returned
// list.
QList<Seed> seedsOf(xmldatafixtures::LoadedEngine& fixtureEngine, xmldatafixtures::LoadedEngine& setEngine)
{
    QList<Seed> seeds;
    for (const QByteArray& input : xmldatafuzz::seedInputs(fixtureEngine))
        seeds.append({&fixtureEngine, input});
    for (const QByteArray& input : xmldatafuzz::generatedSetSeedInputs(setEngine))
        seeds.append({&setEngine, input});
    return seeds;
}

TEST(XmlDataFuzz, SeedFilesAreReadInEveryWay)
{
    xmldatafixtures::LoadedEngine fixtureEngine;
    xmldatafixtures::LoadedEngine setEngine(QStringLiteral(KILN_SCHEMA_SET_DIR));
    for (const Seed& seed : seedsOf(fixtureEngine, setEngine)) {
        const xmldatafuzz::Outcome outcome = xmldatafuzz::readDataInput(*seed.engine, seed.input);
        EXPECT_TRUE(outcome.read);
        // A seed must both read and report no problem; the problem text is streamed so a failure
        // shows what went wrong.
        EXPECT_TRUE(outcome.problem.isEmpty()) << outcome.problem.toStdString();
    }
}

TEST(XmlDataFuzz, MutatedDataFilesAreReadOrRefused)
{
    const unsigned seed = testsupport::fuzzRunSeed();
    std::cout << "xml data fuzz seed " << seed << " (repeat with --gtest_random_seed=" << seed << ")" << std::endl;
    RecordProperty("seed", int(seed));
    SchemaMutator mutator(seed);
    xmldatafixtures::LoadedEngine fixtureEngine;
    xmldatafixtures::LoadedEngine setEngine(QStringLiteral(KILN_SCHEMA_SET_DIR));
    const QList<Seed> seeds = seedsOf(fixtureEngine, setEngine);
    QElapsedTimer timer;
    timer.start();
    int runs = 0;
    int read = 0;
    while (timer.elapsed() < kRunMilliseconds) {
        // The seed list must not be empty, since the picked value indexes it.
        const Seed& seedFile = seeds.at(int(mutator.pick(unsigned(seeds.size()))));
        const QByteArray input = xmldatafuzz::mutateInput(mutator, seedFile.input);
        const xmldatafuzz::Outcome outcome = xmldatafuzz::readDataInput(*seedFile.engine, input);
        // Only problems stop the loop, and a refused read (read false) is allowed. The message
        // carries the run number, the seed and the whole mutated input so the case can be
        // replayed.
        ASSERT_TRUE(outcome.problem.isEmpty())
            << outcome.problem.toStdString() << " in run " << runs << " of seed " << seed << ", input:\n"
            << QString::fromUtf8(input).toStdString();
        ++runs;
        read += outcome.read ? 1 : 0;
    }
    std::cout << runs << " runs, " << read << " files read" << std::endl;
    // The timer is checked before each read, so at least one read is expected within the run time.
    EXPECT_GT(runs, 0);
}

} // namespace
