// The panel stand-in of the demonstration: plays the operator panel for one
// simulated firing against ovenboard-sim (see StandInOptions for the command
// line). Exits 0 when the firing ran to its end and the process-data file was
// read, 1 on any failure, 2 for a wrong command line.

#include "demo/BoardLink.h"
#include "demo/FiringScript.h"
#include "demo/StandInOptions.h"

#include <cstdio>
#include <exception>

int main(int argc, char* argv[])
{
    const paneldemo::StandInOptions options(argc, argv);
    if (options.asksForHelp()) {
        std::fputs(paneldemo::StandInOptions::usageText().c_str(), stdout);
        return 0;
    }
    if (!options.isValid()) {
        std::fprintf(stderr, "panel-standin: %s\n%s", options.error().c_str(),
                     paneldemo::StandInOptions::usageText().c_str());
        return 2;
    }
    try {
        paneldemo::BoardLink link(options.port());
        paneldemo::FiringScript script(link, options.settings(), stdout);
        script.run();
    } catch (const std::exception& failure) {
        std::fflush(stdout);
        std::fprintf(stderr, "panel-standin: FAILED: %s\n", failure.what());
        return 1;
    }
    return 0;
}
