/*
 * Tests the oven board's command-line parser through one helper, `parse`. It puts the program name
 * before the given arguments, fills the settings with their presets and sets a known board-support
 * text. It then parses with stdout captured and returns the outcome, the resulting settings and
 * the printed text. The tests check the presets, each option and how bad values leave a preset
 * unchanged. They also check that help and version end the run, that arguments are read from last
 * to first, and what the usage text contains.
 */
#include "core_comp/OvenBoardCommandLine.h"

#include "tests/support/StdStreamCapture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <unistd.h>

using OZR_BRX2::OvenBoardCommandLine;
using Settings = OvenConfiguration::SettingsBlock;

namespace {

// What one parse produced.
struct Parsed
{
    // Exit for help or version, otherwise Run.
    OvenBoardCommandLine::Outcome outcome;
    // The presets after the options have been applied to them.
    Settings settings;
    // Everything the parser wrote to stdout, empty when it printed nothing.
    std::string output;
};

// Parses the arguments (after the program name) over preset settings and
// collects what was printed.
Parsed parse(const std::vector<const char*>& arguments)
{
    // The parser gets a full argv, so index 0 holds a program name and options start at index 1.
    std::vector<const char*> argv{"ovenboard"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    Parsed parsed{OvenBoardCommandLine::Outcome::Run, Settings(), std::string()};
    OvenBoardCommandLine::presetSettings(parsed.settings);
    // The version output echoes this text after "OMB BSP: ", and the presets test expects
    // mBspRevision 123, matching its last field.
    parsed.settings.mBspText = "00.00.123";
    // The capture has to cover the parse call, so it is created before it and read only after it.
    testsupport::StdStreamCapture capture(STDOUT_FILENO);
    parsed.outcome = OvenBoardCommandLine(parsed.settings).parse(static_cast<int>(argv.size()), argv.data());
    // Text buffered by stdio reaches the captured descriptor only once flushed; without this the
    // output could come back empty.
    std::fflush(stdout);
    parsed.output = capture.text().toStdString();
    return parsed;
}

} // namespace

// With no arguments the settings stay at their presets, the outcome is Run and nothing is printed.
TEST(OvenBoardCommandLineTest, PresetsAreTheProductionValues)
{
    const Parsed parsed = parse({});
    EXPECT_EQ(parsed.outcome, OvenBoardCommandLine::Outcome::Run);
    const Settings& settings = parsed.settings;
    EXPECT_EQ(settings.mSystemFolder, "/system");
    EXPECT_EQ(settings.mRunTimeFolder, "/ovendata");
    EXPECT_EQ(settings.mAppReadOnlyFolder, "/etc");
    EXPECT_EQ(settings.mConsoleLogFolder, "/data");
    EXPECT_EQ(settings.mFirmwareFolder, "/data/firmware");
    EXPECT_EQ(settings.mVersionText, "[01.11-b210414.mb] compiled May  5 2021 07:07:10");
    EXPECT_EQ(settings.mBspRevision, 123u);
    EXPECT_EQ(settings.mDevelopmentLevel, 0);
    EXPECT_EQ(settings.mCounterpartAddress, "192.168.240.25");
    EXPECT_EQ(settings.mCounterpartPort, 10822u);
    EXPECT_EQ(settings.mRetries, 5u);
    EXPECT_EQ(settings.mPace, 10u);
    EXPECT_EQ(settings.mNetworkRecovery, 1);
    EXPECT_EQ(settings.mKeepLog, 0);
    EXPECT_TRUE(parsed.output.empty());
}

// Each case is parsed alone over fresh presets, so a rejected value shows up as the untouched
// preset. A port that is not decimal, empty, negative or too large keeps 10822. A development
// level of 5 keeps 0, and "x" after 2 keeps 2.
TEST(OvenBoardCommandLineTest, OptionsChangeTheirSettings)
{
    struct Case
    {
        std::vector<const char*> arguments;
        std::function<bool(const Settings&)> holds;
        const char* what;
    };
    // Words with no dashes or three dashes still match, while near misses such as "--keep-logs"
    // are ignored. Of two conflicting switches the first wins, because the parser reads the
    // arguments from the last one back.
    const std::vector<Case> cases = {
        {{"--system=/s"}, [](const Settings& s) { return s.mSystemFolder == "/s"; }, "system"},
        {{"--runtime=/r"}, [](const Settings& s) { return s.mRunTimeFolder == "/r"; }, "runtime"},
        {{"--app-ro=/a"}, [](const Settings& s) { return s.mAppReadOnlyFolder == "/a"; }, "app-ro"},
        {{"--console-log=/mnt/log"},
         [](const Settings& s) {
             // Setting the console-log folder also moves the firmware folder to its "firmware"
             // subfolder.
             return s.mConsoleLogFolder == "/mnt/log" && s.mFirmwareFolder == "/mnt/log/firmware";
         },
         "console-log and firmware"},
        {{"--addr=127.0.0.1"}, [](const Settings& s) { return s.mCounterpartAddress == "127.0.0.1"; }, "addr"},
        {{"--port=4711"}, [](const Settings& s) { return s.mCounterpartPort == 4711; }, "port"},
        {{"--port=12ab"}, [](const Settings& s) { return s.mCounterpartPort == 10822; }, "port not decimal"},
        {{"--port="}, [](const Settings& s) { return s.mCounterpartPort == 10822; }, "port empty"},
        {{"--port=-1"}, [](const Settings& s) { return s.mCounterpartPort == 10822; }, "port negative"},
        {{"--port=99999999999"}, [](const Settings& s) { return s.mCounterpartPort == 10822; }, "port too large"},
        {{"--retry=0"}, [](const Settings& s) { return s.mRetries == 0; }, "retry"},
        {{"--pace=1"}, [](const Settings& s) { return s.mPace == 1; }, "pace"},
        {{"--no-recovery"}, [](const Settings& s) { return s.mNetworkRecovery == 0; }, "no-recovery"},
        {{"--no-recovery", "--recovery"},
         [](const Settings& s) { return s.mNetworkRecovery == 0; },
         "the first of two wins"},
        {{"--extended"}, [](const Settings& s) { return s.mDevelopmentLevel == 1; }, "extended"},
        {{"--development=3"}, [](const Settings& s) { return s.mDevelopmentLevel == 3; }, "development"},
        {{"--development=5"}, [](const Settings& s) { return s.mDevelopmentLevel == 0; }, "development too high"},
        {{"--development=2", "--development=x"},
         [](const Settings& s) { return s.mDevelopmentLevel == 2; },
         "development not a number"},
        {{"--keep-log"}, [](const Settings& s) { return s.mKeepLog == 1; }, "keep-log"},
        {{"keep-log"}, [](const Settings& s) { return s.mKeepLog == 1; }, "without dashes"},
        {{"---keep-log"}, [](const Settings& s) { return s.mKeepLog == 1; }, "three dashes"},
        {{"--keep-logs", "--recoveryx", "--"},
         [](const Settings& s) { return s.mKeepLog == 0 && s.mNetworkRecovery == 1; },
         "unknown words ignored"},
    };
    for (const Case& testCase : cases) {
        const Parsed parsed = parse(testCase.arguments);
        EXPECT_EQ(parsed.outcome, OvenBoardCommandLine::Outcome::Run) << testCase.what;
        EXPECT_TRUE(testCase.holds(parsed.settings)) << testCase.what;
    }
}

TEST(OvenBoardCommandLineTest, DebugOptionsAnnounceThemselves)
{
    const Parsed parsed = parse({"--pid-debug", "--sync-debug"});
    EXPECT_EQ(parsed.settings.mPidDebug, 1);
    EXPECT_EQ(parsed.settings.mSyncDebug, 1);
    // Sync is printed before PID although given second: the last argument is handled first.
    EXPECT_EQ(parsed.output, "CU SEMI-SYNC DEBUG ENABLED!\nPID CU DEBUG ENABLED!\n");
}

TEST(OvenBoardCommandLineTest, VersionPrintsApplicationAndBoardSupportAndEnds)
{
    const Parsed parsed = parse({"--port=1", "--version"});
    // The earlier --port has no effect on the output; version prints both texts and asks the
    // program to end.
    EXPECT_EQ(parsed.outcome, OvenBoardCommandLine::Outcome::Exit);
    EXPECT_EQ(parsed.output, "OMB APP: [01.11-b210414.mb] compiled May  5 2021 07:07:10\nOMB BSP: 00.00.123\n");
}

// "help" and "version" print and end the program; a word that is no option
// is passed over without a word. The usage text says how each is taken.
TEST(OvenBoardCommandLineTest, HelpVersionAndUnknownWordsAsTheUsageTextSays)
{
    const std::string usage = OvenBoardCommandLine::usageText();
    const char* const ignored = "  any word that is not an option is ignored without a message.\n";
    const struct
    {
        const char* word;
        OvenBoardCommandLine::Outcome outcome;
        std::string output;
        const char* usageLines;
    } cases[] = {
        {"--help", OvenBoardCommandLine::Outcome::Exit, usage, "  --help\n    this text\n"},
        {"--version", OvenBoardCommandLine::Outcome::Exit,
         "OMB APP: [01.11-b210414.mb] compiled May  5 2021 07:07:10\nOMB BSP: 00.00.123\n",
         "  --version\n    print out the compilation time stamp\n"},
        {"--no-such-option", OvenBoardCommandLine::Outcome::Run, "", ignored},
        {"--no-such-option=7", OvenBoardCommandLine::Outcome::Run, "", ignored},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        const Parsed parsed = parse({"--port=4711", c.word});
        EXPECT_EQ(parsed.outcome, c.outcome);
        EXPECT_EQ(parsed.output, c.output);
        // Help and version are read first, being last, and end the parse before --port=4711 is
        // reached, so the port stays at 10822. With an unknown word the parse goes on and the port
        // becomes 4711.
        EXPECT_EQ(parsed.settings.mCounterpartPort, c.outcome == OvenBoardCommandLine::Outcome::Run ? 4711u : 10822u);
        EXPECT_NE(usage.find(c.usageLines), std::string::npos);
    }
    // The sentence about ignored words must be the usage text's very last line.
    EXPECT_EQ(usage.rfind(ignored), usage.size() - std::char_traits<char>::length(ignored));
}

// The last argument is read first, so help wins over version before it.
TEST(OvenBoardCommandLineTest, HelpAfterVersionPrintsTheUsageText)
{
    // Read last to first, help is handled before version, so only the usage text is printed.
    const Parsed parsed = parse({"--version", "--help"});
    EXPECT_EQ(parsed.outcome, OvenBoardCommandLine::Outcome::Exit);
    EXPECT_EQ(parsed.output, OvenBoardCommandLine::usageText());
    EXPECT_EQ(parsed.output.rfind("OZRI OVEN MAINBOARD APP\n  optional configuration parameters:\n", 0), 0u);
    EXPECT_NE(parsed.output.find("  --pace=<reconnect time in seconds>\n"
                                 "    standard is 1, development might be 10, never use 0.\n"),
              std::string::npos);
    EXPECT_NE(parsed.output.find("  --development=[0|1|2|3]\n      0 off\n"), std::string::npos);
    EXPECT_NE(parsed.output.find("  maintenance:\n  --version\n    print out the compilation time stamp\n"
                                 "  --help\n    this text\n"),
              std::string::npos);
    // keep-log is accepted as an option but is left out of the usage text.
    EXPECT_EQ(parsed.output.find("keep-log"), std::string::npos);
}
