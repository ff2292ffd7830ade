/*
 * Splits the simulated board's command line. Each argument, with its leading dashes stripped, is
 * matched against the four sim- options, whose values go into the options; every other argument is
 * passed on unchanged after the program name, keeping argv's own pointers. Seen options are
 * tracked so that later repeats are dropped silently, and help or version among the passed
 * arguments marks the run as text only.
 */
#include "sim/SimCommandLine.h"

#include "sim/SimScenario.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace sim {

namespace {

const char* const mcszRootOption = "sim-root=";
const char* const mcszScenarioOption = "sim-scenario=";
const char* const mcszTimeScaleOption = "sim-timescale=";
const char* const mcszUsr1TimeScaleOption = "sim-usr1-timescale=";

std::string wordOf(const char* argument)
{
    const std::string text(argument ? argument : "");
    // Any number of leading dashes is accepted: --sim-root=x, -sim-root=x and sim-root=x give the
    // same word.
    const std::size_t start = text.find_first_not_of('-');
    return start == std::string::npos ? std::string() : text.substr(start);
}

bool startsWith(const std::string& word, const char* prefix)
{
    return word.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
}

std::string valueOf(const std::string& word)
{
    // Only called on words that start with an option ending in '=', so find always succeeds here.
    return word.substr(word.find('=') + 1);
}

std::string scenarioList()
{
    std::string list;
    for (const std::string& name : SimScenario::getNames())
        list += (list.empty() ? "" : ", ") + name;
    return list;
}

} // namespace

std::string SimCommandLine::usageText()
{
    return "  simulated oven (ovenboard-sim only):\n"
           "  --sim-root=<folder>\n"
           "    <folder> stands for the board's root file system: every path, device file and\n"
           "    tool of the board is taken below it, and the simulated oven keeps its state there.\n"
           "  --sim-scenario=<name>\n"
           "    the simulated oven, one of: " +
           scenarioList() +
           ".\n"
           "    'default' will be preset otherwise.\n"
           "  --sim-timescale=<factor>\n"
           "    oven time runs <factor> times faster than real time, otherwise 1.\n"
           "  --sim-usr1-timescale=<factor>\n"
           "    each SIGUSR1 switches oven time from the --sim-timescale factor to <factor> or\n"
           "    back (a test runs the board fast and slows it down for a part that needs it);\n"
           "    otherwise SIGUSR1 is left alone.\n";
}

SimCommandLine::SimCommandLine(int argc, const char* const* argv)
    : mAsksOnlyForText(false)
{
    std::vector<std::string> seen;
    // The board's argv starts with the program name, or a fixed name when argv[0] is missing.
    mBoardArguments.push_back(argc > 0 && argv[0] ? argv[0] : "ovenboard-sim");
    for (int index = 1; index < argc; ++index) {
        const std::string word = wordOf(argv[index]);
        if (takeOption(word, seen))
            continue;
        // Compared without dashes, so help, -help and --help all count, but only as whole words.
        mAsksOnlyForText = mAsksOnlyForText || word == "help" || word == "version";
        mBoardArguments.push_back(argv[index]);
    }
}

bool SimCommandLine::takeOption(const std::string& word, std::vector<std::string>& seen)
{
    for (const char* option : {mcszRootOption, mcszScenarioOption, mcszTimeScaleOption, mcszUsr1TimeScaleOption}) {
        if (!startsWith(word, option))
            continue;
        // A repeat is still consumed, so it never reaches the board, but its value is ignored.
        if (std::find(seen.begin(), seen.end(), option) != seen.end())
            return true;
        seen.push_back(option);
        const std::string value = valueOf(word);
        // A pointer comparison suffices because option is always one of the four constants
        // themselves.
        if (option == mcszRootOption)
            mOptions.root = QString::fromStdString(value);
        else if (option == mcszScenarioOption)
            mOptions.scenario = value;
        else if (option == mcszTimeScaleOption)
            takeTimeScale(value, mOptions.timeScale);
        else
            takeTimeScale(value, mOptions.usr1TimeScale);
        return true;
    }
    return false;
}

void SimCommandLine::takeTimeScale(const std::string& text, double& scale)
{
    char* end = nullptr;
    const double factor = std::strtod(text.c_str(), &end);
    // Rejects an empty text, trailing characters as in 2x, infinity or NaN, and zero or negative
    // factors; the scale then keeps its prior value.
    if (text.empty() || *end != '\0' || !std::isfinite(factor) || factor <= 0.0) {
        // Only the first bad value is reported.
        if (mError.empty())
            mError = "time scale '" + text + "' is not a positive number";
        return;
    }
    scale = factor;
}

} // namespace sim
