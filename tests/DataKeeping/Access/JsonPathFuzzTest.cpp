/*
 * Two gtest cases drive JsonFuzzRun. The first expects every seed input to pass on a run over the
 * fuzzing schema and on a run over the generated schema set. The second feeds inputs for a fixed
 * stretch of wall time, sending each one to either run by a coin flip. Each input is a seed text
 * or a generated and sometimes damaged tree, followed by a random script, and the test stops at
 * the first problem with the seed, run number and hex input needed to replay it.
 */
#include "tests/DataKeeping/Access/JsonFuzzRun.h"
#include "tests/DataKeeping/Access/JsonTreeGenerator.h"

#include "tests/support/FuzzSeed.h"

#include <QElapsedTimer>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include <iostream>

namespace {

// Wall time of the randomized run; the count of inputs follows from it.
const qint64 kRunMilliseconds = 10000;
// Scripts are 1 to kMaxScript bytes long, because randomScript adds 1 to pick(kMaxScript); a
// script is therefore never empty.
const unsigned kMaxScript = 96;

// The text of a random tree as the writer, or Qt's writer in either form,
// writes it; a third of the texts damaged.
QByteArray randomText(JsonTreeGenerator& generator, const JsonFuzzRun& run)
{
    const QJsonObject tree = generator.tree();
    QByteArray text;
    // One text in four is Qt's compact form, one in four Qt's indented form, and half are the
    // parser's writer with or without tabs.
    switch (generator.pick(4)) {
    case 0:
        text = QJsonDocument(tree).toJson(QJsonDocument::Compact);
        break;
    case 1:
        text = QJsonDocument(tree).toJson(QJsonDocument::Indented);
        break;
    default:
        text = run.textOf(tree, generator.pick(2) == 1);
        break;
    }
    return generator.pick(3) == 0 ? generator.mutate(text) : text;
}

QByteArray randomScript(JsonTreeGenerator& generator)
{
    QByteArray script;
    const unsigned length = 1 + generator.pick(kMaxScript);
    for (unsigned i = 0; i < length; ++i)
        script.append(char(generator.pick(256)));
    return script;
}

TEST(JsonPathFuzz, SeedInputsHoldEveryCheck)
{
    JsonFuzzRun run;
    ASSERT_TRUE(run.isReady());
    for (const QByteArray& input : JsonFuzzRun::seedInputs())
        EXPECT_EQ(run.run(input).toStdString(), "");
    // KILN_SCHEMA_SET_DIR must name a folder whose model has Settings and Material roots, or
    // isReady() fails.
    JsonFuzzRun setRun(QStringLiteral(KILN_SCHEMA_SET_DIR));
    ASSERT_TRUE(setRun.isReady());
    for (const QByteArray& input : JsonFuzzRun::generatedSetSeedInputs())
        EXPECT_EQ(setRun.run(input).toStdString(), "");
}

TEST(JsonPathFuzz, RandomDocumentsThroughPathAccessTextAndXmlWriters)
{
    const unsigned seed = testsupport::fuzzRunSeed();
    // The seed is printed and recorded as a test property, so a failure can be repeated with the
    // same generator stream.
    std::cout << "JSON fuzz seed " << seed << " (repeat with --gtest_random_seed=" << seed << ")" << std::endl;
    RecordProperty("seed", int(seed));
    // Half of the inputs go through the fuzzing schema, half through the
    // generated schema set of the panel's data model.
    JsonFuzzRun fixtureRun;
    JsonFuzzRun setRun(QStringLiteral(KILN_SCHEMA_SET_DIR));
    ASSERT_TRUE(fixtureRun.isReady());
    ASSERT_TRUE(setRun.isReady());
    // This generator only builds inputs. Each run seeds its own value generator from the script,
    // so the two streams do not disturb each other.
    JsonTreeGenerator generator(seed);
    const QList<QByteArray> fixtureSeeds = JsonFuzzRun::seedInputs();
    const QList<QByteArray> setSeeds = JsonFuzzRun::generatedSetSeedInputs();
    QElapsedTimer timer;
    timer.start();
    int runs = 0;
    while (timer.elapsed() < kRunMilliseconds) {
        const bool onSet = generator.pick(2) == 0;
        JsonFuzzRun& run = onSet ? setRun : fixtureRun;
        const QList<QByteArray>& seeds = onSet ? setSeeds : fixtureSeeds;
        QByteArray input;
        if (generator.pick(4) == 0) {
            const QByteArray seedInput = seeds.at(int(generator.pick(unsigned(seeds.size()))));
            // A reused seed keeps only its text, cut at its NUL; the random script appended below
            // replaces its script.
            input = seedInput.left(seedInput.indexOf('\0'));
        } else {
            input = randomText(generator, run);
        }
        input += '\0';
        input += randomScript(generator);
        const QString problem = run.run(input);
        // The hex input can be decoded and passed straight back to run() to reproduce the failure.
        ASSERT_TRUE(problem.isEmpty()) << problem.toStdString() << "\nin run " << runs << " of seed " << seed
                                       << ", input (hex): " << input.toHex().toStdString();
        ++runs;
    }
    std::cout << runs << " runs" << std::endl;
    // Guards against a loop that never ran, for example when the timer has already expired.
    EXPECT_GT(runs, 0);
}

} // namespace
