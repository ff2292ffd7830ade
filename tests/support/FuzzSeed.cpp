/*
 * Takes gtest's random_seed flag when it is positive. Otherwise draws a seed from 1 to 99999 with
 * std::random_device.
 */
#include "FuzzSeed.h"

#include <gtest/gtest.h>

#include <random>

namespace testsupport {

unsigned fuzzRunSeed()
{
    const int flag = GTEST_FLAG_GET(random_seed);
    if (flag > 0)
        return unsigned(flag);
    std::random_device device;
    return std::uniform_int_distribution<unsigned>(1, 99999)(device);
}

} // namespace testsupport
