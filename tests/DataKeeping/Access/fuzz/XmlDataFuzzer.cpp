// libFuzzer target of the XML data-file reading: each input is one data
// file, read by an engine with the data schema loaded through the validated
// import, the untyped import and the reader (see XmlDataFuzzRun.h). Half of
// the mutations are the structural ones of the randomized test, started from
// its seed files; the other half are libFuzzer's own byte-level ones. A
// crash, a sanitizer report or a broken promise of a reading ends the run.

#include "tests/DataKeeping/Access/SchemaMutator.h"
#include "tests/DataKeeping/Access/XmlDataFixtures.h"
#include "tests/DataKeeping/Access/XmlDataFuzzRun.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t maxSize);

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize, unsigned int seed)
{
    SchemaMutator mutator(seed);
    if (size > 0 && mutator.pick(2) == 0)
        return LLVMFuzzerMutate(data, size, maxSize);
    static xmldatafixtures::LoadedEngine seedEngine;
    static const QList<QByteArray> seeds = xmldatafuzz::seedInputs(seedEngine);
    const QByteArray start = size == 0 || mutator.pick(4) == 0
                                 ? seeds.at(int(mutator.pick(unsigned(seeds.size()))))
                                 : QByteArray(reinterpret_cast<const char*>(data), int(size));
    const QByteArray mutated = xmldatafuzz::mutateInput(mutator, start).left(int(maxSize));
    std::memcpy(data, mutated.constData(), size_t(mutated.size()));
    return size_t(mutated.size());
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static xmldatafixtures::LoadedEngine engine;
    const xmldatafuzz::Outcome outcome =
        xmldatafuzz::readDataInput(engine, QByteArray(reinterpret_cast<const char*>(data), int(size)));
    if (!outcome.problem.isEmpty()) {
        std::fprintf(stderr, "xml data reading: %s\n", qPrintable(outcome.problem));
        std::abort();
    }
    return 0;
}
