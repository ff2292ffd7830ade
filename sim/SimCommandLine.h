#pragma once

#include "sim/SimulationSession.h"

#include <string>
#include <vector>

namespace sim {

// The simulated board's own options, taken out of its command line; the
// other arguments go on to the board. Of two equal options the first one
// counts, as on the board's command line.
class SimCommandLine
{
public:
    // Printed after the board's usage text.
    static std::string usageText();

    SimCommandLine(int argc, const char* const* argv);

    // False, with the reason in getError(), for a value that cannot be used.
    bool isValid() const { return mError.empty(); }
    const std::string& getError() const { return mError; }
    bool hasRoot() const { return !mOptions.root.isEmpty(); }
    const SimOptions& getOptions() const { return mOptions; }
    // True when the board will only print its usage text or version.
    bool asksOnlyForText() const { return mAsksOnlyForText; }

    // The program name and the board's arguments.
    int getBoardArgc() const { return static_cast<int>(mBoardArguments.size()); }
    const char* const* getBoardArgv() const { return mBoardArguments.data(); }

private:
    // False when the argument is none of the simulation's options.
    bool takeOption(const std::string& word, std::vector<std::string>& seen);
    void takeTimeScale(const std::string& text, double& scale);

    SimOptions mOptions;
    std::string mError;
    bool mAsksOnlyForText;
    std::vector<const char*> mBoardArguments;
};

} // namespace sim
