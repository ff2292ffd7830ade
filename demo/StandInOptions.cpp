#include "demo/StandInOptions.h"

#include <limits>

namespace paneldemo {

namespace {

const char* const kPort = "--port=";
const char* const kTimeout = "--timeout=";
const char* const kProgram = "--program=";
const char* const kPrintEvery = "--print-every=";
// A day is more than any firing needs.
const unsigned long kLongestTimeout = 86400;

bool startsWith(const std::string& text, const char* prefix)
{
    return text.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
}

std::string valueOf(const std::string& argument)
{
    // Every prefix that reaches here ends in '=', so find succeeds and the value is the rest:
    // "--port=5000" gives "5000".
    return argument.substr(argument.find('=') + 1);
}

} // namespace

StandInOptions::StandInOptions(int argc, const char* const* argv)
    : muPort(0)
    , mbHelp(false)
    , mbPortGiven(false)
{
    // Stops at the first error or at --help, so later arguments are not examined.
    for (int index = 1; index < argc && mError.empty() && !mbHelp; ++index)
        if (!take(argv[index]) && mError.empty())
            mError = std::string("unknown argument '") + argv[index] + "'";
    // --help is valid without a port. Without help, a missing --port is the error even when every
    // other argument was accepted.
    if (mError.empty() && !mbHelp && !mbPortGiven)
        mError = "--port=<p> is required";
}

std::string StandInOptions::usageText()
{
    return "usage: panel-standin --port=<p> [--timeout=<seconds>] [--program=full|short] [--print-every=<n>]\n"
           "  Plays the operator panel for one simulated firing: listens on 127.0.0.1:<p>\n"
           "  (0: a free port, printed), accepts the oven board, downloads and starts a\n"
           "  program, prints its progress and reads the process-data file at the end.\n"
           "  --timeout      longest real time of the whole run, 300 otherwise\n"
           "  --program      full (about 13 oven minutes, default) or short (90 oven seconds)\n"
           "  --print-every  status pushes between progress lines, 60 otherwise\n";
}

bool StandInOptions::take(const std::string& argument)
{
    unsigned long number = 0;
    // A recognised prefix with an unusable value falls through to false, so "--port=70000",
    // "--timeout=0" or "--port=" is reported as an unknown argument.
    if (argument == "--help" || argument == "-h")
        mbHelp = true;
    else if (startsWith(argument, kPort) &&
             takeNumber(valueOf(argument), std::numeric_limits<std::uint16_t>::max(), number)) {
        muPort = static_cast<std::uint16_t>(number);
        mbPortGiven = true;
    } else if (startsWith(argument, kTimeout) && takeNumber(valueOf(argument), kLongestTimeout, number) && number > 0)
        mSettings.timeout = std::chrono::seconds(number);
    else if (startsWith(argument, kPrintEvery) &&
             takeNumber(valueOf(argument), std::numeric_limits<unsigned>::max(), number) && number > 0)
        mSettings.printInterval = static_cast<unsigned>(number);
    else if (argument == std::string(kProgram) + "full")
        mSettings.program = DemoProgram::FULL;
    else if (argument == std::string(kProgram) + "short")
        mSettings.program = DemoProgram::SHORT;
    else
        return false;
    return true;
}

// Digits only, at most the maximum.
bool StandInOptions::takeNumber(const std::string& value, unsigned long maximum, unsigned long& number)
{
    // Only 1 to 10 digits pass, so stoul sees no sign, space or empty text; the bound is checked
    // after the conversion.
    if (value.empty() || value.size() > 10 || value.find_first_not_of("0123456789") != std::string::npos)
        return false;
    number = std::stoul(value);
    return number <= maximum;
}

} // namespace paneldemo
