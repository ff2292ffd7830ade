// libFuzzer target of the schema loading: each input is a folder of up to
// four schema files separated by NUL bytes (see SchemaFuzzRun.h). Half of
// the mutations are the schema-aware ones of the randomized test, started
// from the fixture folders; the other half are libFuzzer's own byte-level
// ones. A crash, a sanitizer report or a failure that the loading did not
// report ends the run.

#include "tests/DataKeeping/Access/SchemaFuzzRun.h"
#include "tests/DataKeeping/Access/SchemaMutator.h"

#include <QTemporaryDir>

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
    static const QList<QByteArray> seeds = schemafuzz::seedInputs();
    const QByteArray start = size == 0 || mutator.pick(4) == 0
                                 ? seeds.at(int(mutator.pick(unsigned(seeds.size()))))
                                 : QByteArray(reinterpret_cast<const char*>(data), int(size));
    const QByteArray mutated = schemafuzz::mutateInput(mutator, start).left(int(maxSize));
    std::memcpy(data, mutated.constData(), size_t(mutated.size()));
    return size_t(mutated.size());
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QTemporaryDir folder;
    const schemafuzz::Outcome outcome =
        schemafuzz::loadSchemaInput(folder.path(), QByteArray(reinterpret_cast<const char*>(data), int(size)));
    if (!outcome.problem.isEmpty()) {
        std::fprintf(stderr, "schema loading: %s\n", qPrintable(outcome.problem));
        std::abort();
    }
    return 0;
}
