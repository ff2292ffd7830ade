#include "demo/StandInOptions.h"

#include <gtest/gtest.h>

#include <vector>

using paneldemo::DemoProgram;
using paneldemo::StandInOptions;

namespace {

StandInOptions parse(std::vector<const char*> arguments)
{
    // Puts the program name first, as argv[0], so the listed options start at index 1. The vector
    // is taken by value, so the caller's list is left unchanged.
    arguments.insert(arguments.begin(), "panel-standin");
    return StandInOptions(static_cast<int>(arguments.size()), arguments.data());
}

} // namespace

TEST(StandInOptionsTest, TakesEveryOption)
{
    const StandInOptions options = parse({"--port=10822", "--timeout=20", "--program=short", "--print-every=5"});
    ASSERT_TRUE(options.isValid()) << options.error();
    EXPECT_EQ(options.port(), 10822);
    EXPECT_EQ(options.settings().timeout.count(), 20);
    EXPECT_EQ(options.settings().program, DemoProgram::SHORT);
    EXPECT_EQ(options.settings().printInterval, 5u);
}

TEST(StandInOptionsTest, DefaultsBesideThePort)
{
    // Port 0 is accepted as a value.
    const StandInOptions options = parse({"--port=0"});
    ASSERT_TRUE(options.isValid()) << options.error();
    EXPECT_EQ(options.port(), 0);
    // Defaults: 300 seconds of timeout, the full program, and a line every 60 pushes.
    EXPECT_EQ(options.settings().timeout.count(), 300);
    EXPECT_EQ(options.settings().program, DemoProgram::FULL);
    EXPECT_EQ(options.settings().printInterval, 60u);
}

TEST(StandInOptionsTest, RefusesWrongArguments)
{
    // The cases include a missing port, ports out of range, malformed or empty, a zero or
    // too-large timeout, an unknown program name, a zero interval, an unknown option, and a number
    // too long for any integer.
    const std::vector<std::vector<const char*>> cases = {
        {},
        {"--timeout=5"},
        {"--port=65536"},
        {"--port=12ab"},
        {"--port="},
        {"--port=-1"},
        {"--port=1", "--timeout=0"},
        {"--port=1", "--timeout=86401"},
        {"--port=1", "--program=long"},
        {"--port=1", "--print-every=0"},
        {"--port=1", "--verbose"},
        {"--port=99999999999999999999"},
    };
    for (const auto& arguments : cases) {
        const StandInOptions options = parse(arguments);
        // A case is labelled by its last argument, since the offending one is last in each list.
        EXPECT_FALSE(options.isValid()) << (arguments.empty() ? "(none)" : arguments.back());
        EXPECT_FALSE(options.error().empty());
    }
}

TEST(StandInOptionsTest, HelpNeedsNoPort)
{
    // --help alone is valid, and it bypasses the otherwise required port.
    const StandInOptions options = parse({"--help"});
    EXPECT_TRUE(options.asksForHelp());
    EXPECT_TRUE(options.isValid());
}
