// libFuzzer target of the path access over random JSON documents: each input
// is a JSON text, a NUL byte and a script of operations (see JsonFuzzRun.h).
// Half of the mutations damage the JSON text or draw a new script from the
// input's own bytes; the other half are libFuzzer's own. A crash, a sanitizer
// report, JSON text that does not read back or XML that does not parse ends
// the run.

#include "tests/DataKeeping/Access/JsonFuzzRun.h"
#include "tests/DataKeeping/Access/JsonTreeGenerator.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t maxSize);

namespace {

JsonFuzzRun& fuzzRun()
{
    static JsonFuzzRun run;
    return run;
}

QByteArray mutatedInput(JsonTreeGenerator& generator, const QByteArray& input)
{
    static const QList<QByteArray> seeds = JsonFuzzRun::seedInputs();
    const QByteArray start =
        input.isEmpty() || generator.pick(4) == 0 ? seeds.at(int(generator.pick(unsigned(seeds.size())))) : input;
    const int split = start.indexOf('\0');
    QByteArray text = split < 0 ? start : start.left(split);
    QByteArray script = split < 0 ? QByteArray() : start.mid(split + 1);
    switch (generator.pick(3)) {
    case 0:
        text = generator.mutate(text);
        break;
    case 1:
        text = fuzzRun().textOf(generator.tree(), generator.pick(2) == 1);
        break;
    default:
        script = generator.mutate(script + QByteArray(int(1 + generator.pick(16)), char(generator.pick(256))));
        break;
    }
    return text + '\0' + script;
}

} // namespace

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize, unsigned int seed)
{
    JsonTreeGenerator generator(seed);
    if (size > 0 && generator.pick(2) == 0)
        return LLVMFuzzerMutate(data, size, maxSize);
    const QByteArray mutated =
        mutatedInput(generator, QByteArray(reinterpret_cast<const char*>(data), int(size))).left(int(maxSize));
    std::memcpy(data, mutated.constData(), size_t(mutated.size()));
    return size_t(mutated.size());
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString problem = fuzzRun().run(QByteArray(reinterpret_cast<const char*>(data), int(size)));
    if (!problem.isEmpty()) {
        std::fprintf(stderr, "JSON path fuzzing: %s\n", qPrintable(problem));
        std::abort();
    }
    return 0;
}
