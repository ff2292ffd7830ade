#pragma once

#include "demo/FiringScript.h"

#include <cstdint>
#include <string>

namespace paneldemo {

// The command line of the panel stand-in:
//   --port=<p>          port to listen on at 127.0.0.1 (0: any free port)
//   --timeout=<s>       longest real time the whole run may take (300)
//   --program=full|short the program to fire (full)
//   --print-every=<n>   status pushes between progress lines (60)
class StandInOptions
{
public:
    // Parses the arguments after the program name; see isValid().
    StandInOptions(int argc, const char* const* argv);

    bool isValid() const { return mError.empty(); }
    bool asksForHelp() const { return mbHelp; }
    // Why the arguments were refused.
    const std::string& error() const { return mError; }

    std::uint16_t port() const { return muPort; }
    const FiringScript::Settings& settings() const { return mSettings; }

    static std::string usageText();

private:
    bool take(const std::string& argument);
    bool takeNumber(const std::string& value, unsigned long maximum, unsigned long& number);

    std::uint16_t muPort;
    FiringScript::Settings mSettings;
    bool mbHelp;
    bool mbPortGiven;
    std::string mError;
};

} // namespace paneldemo
