/*
 * Tests how the simulator's command line is parsed. SimCommandLine takes out its own options:
 * root, scenario, time scale and the time scale after SIGUSR1. It keeps every other argument in
 * order behind the program name for the board, and it reports help or version requests and invalid
 * time scales. Arguments builds the argc/argv pair that the constructor reads, and
 * boardArgumentsOf turns the board's argv back into strings for comparison.
 */
#include "sim/SimCommandLine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using sim::SimCommandLine;

namespace {

// The command line of a case, with the program name in front.
struct Arguments
{
    // pointers points into the strings held by texts, so texts must not change once the
    // constructor has filled both.
    explicit Arguments(const std::vector<std::string>& words)
        : texts(words)
    {
        // The program name is added before the pointers are taken, because inserting into texts
        // afterwards could move its strings and leave earlier pointers dangling.
        texts.insert(texts.begin(), "ovenboard-sim");
        for (const std::string& text : texts)
            pointers.push_back(text.c_str());
    }

    int argc() const { return static_cast<int>(pointers.size()); }
    const char* const* argv() const { return pointers.data(); }

    std::vector<std::string> texts;
    std::vector<const char*> pointers;
};

// Index 0 is the program name, so the result starts with "ovenboard-sim", and each expected list
// gets it added in front.
std::vector<std::string> boardArgumentsOf(const SimCommandLine& commandLine)
{
    std::vector<std::string> arguments;
    for (int index = 0; index < commandLine.getBoardArgc(); ++index)
        arguments.emplace_back(commandLine.getBoardArgv()[index]);
    return arguments;
}

} // namespace

TEST(SimCommandLineTest, TakesOutItsOptionsAndKeepsTheBoardArgumentsInOrder)
{
    struct Case
    {
        std::vector<std::string> words;
        std::string root;
        std::string scenario;
        double timeScale;
        std::vector<std::string> boardArguments; // after the program name
        // 0.0 is what the command line reports when no SIGUSR1 time scale is given.
        double usr1TimeScale = 0.0;
    };
    // Without options, the root is empty, the scenario is "default" and the time scale is 1.0. An
    // option is taken only with its exact name followed by an equals sign, after any number of
    // leading dashes, including none. An option given twice keeps its first value, and both copies
    // leave the board's arguments.
    const std::vector<Case> cases = {
        {{}, "", "default", 1.0, {}},
        {{"--port=4711", "--sim-root=/tmp/r", "--pace=1", "--sim-scenario=press", "--sim-timescale=20",
          "--addr=127.0.0.1"},
         "/tmp/r",
         "press",
         20.0,
         {"--port=4711", "--pace=1", "--addr=127.0.0.1"}},
        // The time scale after SIGUSR1, the first one counting.
        {{"--sim-usr1-timescale=3", "--sim-timescale=30", "--sim-usr1-timescale=5", "--sim-usr1-timescalex=1"},
         "",
         "default",
         30.0,
         {"--sim-usr1-timescalex=1"},
         3.0},
        // Leading dashes are skipped as on the board's command line.
        {{"-sim-root=/a", "sim-scenario=sintering", "---sim-timescale=2.5", "-development=3"},
         "/a",
         "sintering",
         2.5,
         {"-development=3"}},
        // Of two equal options the first one counts; both are taken out.
        {{"--sim-root=/first", "--sim-timescale=40", "--recovery", "--sim-root=/second", "--sim-timescale=5",
          "--sim-scenario=press", "--sim-scenario=default"},
         "/first",
         "press",
         40.0,
         {"--recovery"}},
        // Names that only begin like an option go to the board.
        {{"--sim-rootx=/a", "--simroot=/b", "--sim-root"},
         "",
         "default",
         1.0,
         {"--sim-rootx=/a", "--simroot=/b", "--sim-root"}},
    };
    for (const Case& testCase : cases) {
        const Arguments arguments(testCase.words);
        const SimCommandLine commandLine(arguments.argc(), arguments.argv());
        SCOPED_TRACE(testCase.words.empty() ? std::string("(none)") : testCase.words.front());
        // Every case here must parse. On failure, the error text is shown along with the case,
        // which is named by its first word.
        EXPECT_TRUE(commandLine.isValid()) << commandLine.getError();
        // hasRoot is true exactly when a non-empty root was given.
        EXPECT_EQ(commandLine.hasRoot(), !testCase.root.empty());
        EXPECT_EQ(commandLine.getOptions().root.toStdString(), testCase.root);
        EXPECT_EQ(commandLine.getOptions().scenario, testCase.scenario);
        EXPECT_DOUBLE_EQ(commandLine.getOptions().timeScale, testCase.timeScale);
        EXPECT_DOUBLE_EQ(commandLine.getOptions().usr1TimeScale, testCase.usr1TimeScale);
        std::vector<std::string> expected = testCase.boardArguments;
        expected.insert(expected.begin(), "ovenboard-sim");
        EXPECT_EQ(boardArgumentsOf(commandLine), expected);
        // None of these cases holds a help or version word.
        EXPECT_FALSE(commandLine.asksOnlyForText());
    }
}

TEST(SimCommandLineTest, RefusesATimeScaleThatIsNoPositiveNumber)
{
    // Each bad value is tried on both time scale options, and "1e999" lies beyond the range of a
    // double. The error quotes only the value and must stay on one line, and neither time scale
    // leaves its default.
    for (const char* option : {"--sim-timescale=", "--sim-usr1-timescale="}) {
        for (const char* value : {"", "abc", "0", "-1", "2x", "inf", "nan", "1e999"}) {
            const Arguments arguments({"--sim-root=/r", std::string(option) + value});
            const SimCommandLine commandLine(arguments.argc(), arguments.argv());
            SCOPED_TRACE(std::string(option) + value);
            EXPECT_FALSE(commandLine.isValid());
            EXPECT_EQ(commandLine.getError(), std::string("time scale '") + value + "' is not a positive number");
            EXPECT_EQ(commandLine.getError().find('\n'), std::string::npos);
            EXPECT_DOUBLE_EQ(commandLine.getOptions().timeScale, 1.0);
            EXPECT_DOUBLE_EQ(commandLine.getOptions().usr1TimeScale, 0.0);
        }
    }
}

// Only the first time scale is read: a bad second one changes nothing, a
// bad first one is not mended by a good second one.
TEST(SimCommandLineTest, OnlyTheFirstTimeScaleIsChecked)
{
    const Arguments goodFirst({"--sim-timescale=3", "--sim-timescale=bad"});
    const SimCommandLine good(goodFirst.argc(), goodFirst.argv());
    EXPECT_TRUE(good.isValid());
    EXPECT_DOUBLE_EQ(good.getOptions().timeScale, 3.0);
    const Arguments badFirst({"--sim-timescale=bad", "--sim-timescale=3"});
    const SimCommandLine bad(badFirst.argc(), badFirst.argv());
    EXPECT_FALSE(bad.isValid());
}

TEST(SimCommandLineTest, DetectsHelpAndVersionWhereverTheyStand)
{
    struct Case
    {
        std::vector<std::string> words;
        bool onlyText;
    };
    // help and version count as whole words after any leading dashes and in any position, even
    // next to an invalid time scale. Words that only begin with them, or that appear as an
    // option's value, do not count.
    const std::vector<Case> cases = {
        {{"--help"}, true},
        {{"--port=1", "-version"}, true},
        {{"version", "--sim-timescale=bad"}, true},
        {{"---help", "--sim-root=/r"}, true},
        {{"--helpme"}, false},
        {{"--versions"}, false},
        {{"--sim-root=help"}, false},
        {{"--sim-scenario=version"}, false},
    };
    for (const Case& testCase : cases) {
        const Arguments arguments(testCase.words);
        const SimCommandLine commandLine(arguments.argc(), arguments.argv());
        SCOPED_TRACE(testCase.words.front());
        EXPECT_EQ(commandLine.asksOnlyForText(), testCase.onlyText);
    }
}

TEST(SimCommandLineTest, AnEmptyCommandLineStillNamesTheProgram)
{
    // With no arguments at all, the board still gets argc 1 with the program name, and there is no
    // root.
    const SimCommandLine commandLine(0, nullptr);
    ASSERT_EQ(commandLine.getBoardArgc(), 1);
    EXPECT_STREQ(commandLine.getBoardArgv()[0], "ovenboard-sim");
    EXPECT_FALSE(commandLine.hasRoot());
}

TEST(SimCommandLineTest, TheUsageTextListsTheOptionsAndScenarios)
{
    const std::string text = SimCommandLine::usageText();
    // Each option must appear with its placeholder and end its line, each scenario name must be
    // listed, and the whole text ends with a newline.
    for (const char* part : {"--sim-root=<folder>\n", "--sim-scenario=<name>\n", "--sim-timescale=<factor>\n",
                             "--sim-usr1-timescale=<factor>\n", "default", "sintering", "press"})
        EXPECT_NE(text.find(part), std::string::npos) << part;
    EXPECT_EQ(text.back(), '\n');
}
