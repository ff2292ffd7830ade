#pragma once

namespace testsupport {

// The seed of a randomized test run. gtest's --gtest_random_seed repeats a
// run; without it every run draws a seed of its own (in the flag's range,
// so that it can be given back).
unsigned fuzzRunSeed();

} // namespace testsupport
