#pragma once

#include <string>

struct PanelStartupSettings;

// What differs between the production panel and its simulated build: each
// executable links one of the two implementations (TouchpanelVariant.cpp
// or TouchpanelSimVariant.cpp).
class TouchpanelVariant
{
public:
    // Printed after the usage text.
    static std::string usageAppendix();

    // Takes the build's own options out of the command line before the
    // settings' defaults are made (the simulated build moves every fixed
    // path below its root here). False, with one line on the standard error
    // output, for options that cannot be used.
    static bool prepare(int argc, const char* const* argv);

    // Adds what the build's options change to the settings.
    static void complete(PanelStartupSettings& settings);
};
