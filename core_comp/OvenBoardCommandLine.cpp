/*
 * Turns the program's arguments into entries of a settings block owned by the caller.
 * presetSettings fills the start-up defaults. parse then passes each argument to applyWord, which
 * tries the ending words, then the flags, then the name=value options; only help and version stop
 * the run. Values are written straight through the stored reference, so this object must not
 * outlive the block. Once all words are applied, the firmware folder is derived from whichever
 * console-log folder was kept.
 */
#include "core_comp/OvenBoardCommandLine.h"

#include <cstdio>
#include <limits>
#include <utility>

namespace OZR_BRX2 {

namespace {

// The usage text: each option with its value placeholder and the lines that
// explain it, and how a word that is none of them is taken.
const char* const mcszUsage = "OZRI OVEN MAINBOARD APP\n"
                              "  optional configuration parameters:\n"
                              "  --system=<folder>\n"
                              "    <folder> may point to a directory containing the application configuration\n"
                              "    '/system' (distinct partition) will be preset otherwise.\n"
                              "  --runtime=<folder>\n"
                              "    <folder> may point to a directory containing the application run time\n"
                              "    (counters) and process data\n"
                              "    '/ovendata' (distinct partition) will be preset otherwise.\n"
                              "  --app-ro=<folder>\n"
                              "    <folder> may point to a directory containing the application 'cu.xml' file\n"
                              "    ('cu.xml' is used for the temperature regulator logic control unit)\n"
                              "    '/etc' (root file system) will be preset otherwise.\n"
                              "  --console-log=<folder>\n"
                              "    <folder> points to a directory where extended console logs are kept\n"
                              "    '/data' (update partition) will be preset otherwise.\n"
                              "  --addr=<counterpart IP address>\n"
                              "    otherwise '192.168.240.25'.\n"
                              "  --port=<counterpart IP port>\n"
                              "    otherwise 10822.\n"
                              "  --retry=<communication retries>\n"
                              "    otherwise 5 retries.\n"
                              "  --pace=<reconnect time in seconds>\n"
                              "    standard is 1, development might be 10, never use 0.\n"
                              "  --recovery\n"
                              "    try to recover ethernet interface if DHCP discovery stalled.\n"
                              "  --no-recovery\n"
                              "    otherwise (if recovery locks).\n"
                              "  --extended\n"
                              "    extended process data logging (run time folder).\n"
                              "  --development=[0|1|2|3]\n"
                              "      0 off\n"
                              "      1 extended process data logging (run time folder)\n"
                              "      2 1 + console output (console log folder)\n"
                              "      3 2 + UART traffic capture (console log folder)\n"
                              "    never use together with the 'extended' option.\n"
                              "  --pid-debug\n"
                              "    show detailed PID control unit data (INTERNAL ONLY!).\n"
                              "  --sync-debug\n"
                              "    show control unit semi-sync adjustments (INTERNAL ONLY!).\n"
                              "  maintenance:\n"
                              "  --version\n"
                              "    print out the compilation time stamp\n"
                              "  --help\n"
                              "    this text\n"
                              "  any word that is not an option is ignored without a message.\n";

// Any development= value above this is ignored, so development=4 leaves the previous level in
// place.
const std::uint32_t mcuHighestDevelopmentLevel = 3;

// On a match, rest receives everything after the prefix, which may be empty; on no match, rest is
// left untouched.
bool startsWith(const std::string& word, const char* prefix, std::string& rest)
{
    const std::string text(prefix);
    if (word.compare(0, text.size(), text) != 0)
        return false;
    rest = word.substr(text.size());
    return true;
}

} // namespace

const char* const OvenBoardCommandLine::mcszVersionText = "[01.11-b210414.mb] compiled May  5 2021 07:07:10";

void OvenBoardCommandLine::presetSettings(OvenConfiguration::SettingsBlock& settings)
{
    // Options parsed later overwrite these presets; the start-up also replaces the BSP revision
    // with the value read from the board.
    settings.mSystemFolder = "/system";
    settings.mRunTimeFolder = "/ovendata";
    settings.mAppReadOnlyFolder = "/etc";
    settings.mConsoleLogFolder = "/data";
    settings.mVersionText = mcszVersionText;
    settings.mBspRevision = 123;
    settings.mDevelopmentLevel = 0;
    settings.mCounterpartAddress = "192.168.240.25";
    settings.mCounterpartPort = 10822;
    settings.mRetries = 5;
}

OvenBoardCommandLine::OvenBoardCommandLine(OvenConfiguration::SettingsBlock& settings, std::string usageAppendix)
    : mSettings(settings)
    , mUsageAppendix(std::move(usageAppendix))
{}

OvenBoardCommandLine::Outcome OvenBoardCommandLine::parse(int argc, const char* const* argv)
{
    // Runs backwards from the last argument down to argv[1], so a repeated option ends with the
    // value of its first occurrence: for --port=1 --port=2 the port is set to 2, then to 1. A help
    // or version word stops the loop after the options to its right have already been applied.
    for (int index = argc - 1; index > 0; --index) {
        const std::string argument(argv[index] ? argv[index] : "");
        // All leading dashes are dropped, so help, -help and --help are the same word; a word of
        // dashes only becomes empty and matches nothing.
        const std::size_t start = argument.find_first_not_of('-');
        if (!applyWord(start == std::string::npos ? std::string() : argument.substr(start)))
            return Outcome::Exit;
    }
    // Derived after parsing so that it follows a --console-log option; with the preset folder it
    // becomes "/data/firmware".
    mSettings.mFirmwareFolder = mSettings.mConsoleLogFolder + "/firmware";
    return Outcome::Run;
}

std::string OvenBoardCommandLine::usageText()
{
    return mcszUsage;
}

// False when the word ends the program ("help", "version").
bool OvenBoardCommandLine::applyWord(const std::string& word)
{
    if (word == "help") {
        // The appendix is printed even when it is empty; usageText returns the text without it.
        std::fputs(mcszUsage, stdout);
        std::fputs(mUsageAppendix.c_str(), stdout);
        return false;
    }
    if (word == "version") {
        printVersion();
        return false;
    }
    // A word that is neither a flag nor a value option is dropped, because applyValue's false
    // result is not checked.
    if (!applyFlag(word))
        applyValue(word);
    return true;
}

bool OvenBoardCommandLine::applyFlag(const std::string& word)
{
    // extended sets the same level as --development=1; whichever of the two stands first on the
    // line wins.
    if (word == "recovery")
        mSettings.mNetworkRecovery = 1;
    else if (word == "no-recovery")
        mSettings.mNetworkRecovery = 0;
    else if (word == "extended")
        mSettings.mDevelopmentLevel = 1;
    else if (word == "keep-log")
        mSettings.mKeepLog = 1;
    else if (word == "pid-debug") {
        mSettings.mPidDebug = 1;
        std::printf("PID CU DEBUG ENABLED!\n");
    } else if (word == "sync-debug") {
        mSettings.mSyncDebug = 1;
        std::printf("CU SEMI-SYNC DEBUG ENABLED!\n");
    } else
        return false;
    return true;
}

bool OvenBoardCommandLine::applyValue(const std::string& word)
{
    std::string value;
    std::uint32_t number = 0;
    // Folders and the address take the value as given, even an empty one, whereas the numeric
    // options keep the old setting when parseNumber refuses the value.
    if (startsWith(word, "system=", value))
        mSettings.mSystemFolder = value;
    else if (startsWith(word, "runtime=", value))
        mSettings.mRunTimeFolder = value;
    else if (startsWith(word, "app-ro=", value))
        mSettings.mAppReadOnlyFolder = value;
    else if (startsWith(word, "console-log=", value))
        mSettings.mConsoleLogFolder = value;
    else if (startsWith(word, "addr=", value))
        mSettings.mCounterpartAddress = value;
    else if (startsWith(word, "port=", value))
        parseNumber(value, mSettings.mCounterpartPort);
    else if (startsWith(word, "retry=", value))
        parseNumber(value, mSettings.mRetries);
    else if (startsWith(word, "pace=", value))
        parseNumber(value, mSettings.mPace);
    else if (startsWith(word, "development=", value)) {
        // number stays local, so an out-of-range level never reaches the setting: development=2
        // sets 2, while development=7 and development=x change nothing.
        if (parseNumber(value, number) && number <= mcuHighestDevelopmentLevel)
            mSettings.mDevelopmentLevel = static_cast<int>(number);
    } else
        return false;
    return true;
}

void OvenBoardCommandLine::printVersion() const
{
    std::printf("OMB APP: %s\n", mSettings.mVersionText.c_str());
    // Prints the BSP text that the start-up stored in the block before parsing began.
    std::printf("OMB BSP: %s\n", mSettings.mBspText.c_str());
}

bool OvenBoardCommandLine::parseNumber(const std::string& text, std::uint32_t& value)
{
    // An empty string is refused rather than read as 0.
    if (text.empty())
        return false;
    // Sixty-four bits let number*10 + digit be formed before the 32-bit check. So 4294967295 is
    // accepted and 4294967296 is refused, and the check after each digit stops longer strings
    // before they could overflow.
    std::uint64_t number = 0;
    for (const char digit : text) {
        if (digit < '0' || digit > '9')
            return false;
        number = number * 10 + static_cast<unsigned>(digit - '0');
        if (number > std::numeric_limits<std::uint32_t>::max())
            return false;
    }
    value = static_cast<std::uint32_t>(number);
    return true;
}

} // namespace OZR_BRX2
