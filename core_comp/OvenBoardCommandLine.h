#pragma once

#include "module_if/OvenConfiguration/OvenConfiguration.h"

#include <string>

namespace OZR_BRX2 {

// The oven board's command line: the presets of the settings block that the
// start-up owns and the options that change them. The arguments are read
// from the last to the first, so that of two options that set the same value
// the first one wins; leading '-' characters are skipped and a word that
// matches no option is ignored. Numbers are taken only when they consist of
// decimal digits; anything else leaves the setting as it was.
class OvenBoardCommandLine
{
public:
    enum class Outcome
    {
        Run,  // the settings are filled, the board starts
        Exit, // the usage text or the version was printed, exit code 1
    };

    static const char* const mcszVersionText;

    // Folders, version text, revision and counterpart address as the
    // start-up presets them; the other members keep what the store's
    // construction set.
    static void presetSettings(OvenConfiguration::SettingsBlock& settings);

    // usageAppendix is printed after the usage text.
    explicit OvenBoardCommandLine(OvenConfiguration::SettingsBlock& settings,
                                  std::string usageAppendix = std::string());

    // Applies the options and sets the firmware folder below the console-log
    // folder. "help" and "version" print on standard output and end the
    // parsing at once.
    Outcome parse(int argc, const char* const* argv);

    // The usage text as "help" prints it.
    static std::string usageText();

private:
    bool applyWord(const std::string& word);
    bool applyFlag(const std::string& word);
    bool applyValue(const std::string& word);
    void printVersion() const;

    // Decimal digits only and within 32 bits; false leaves value alone.
    static bool parseNumber(const std::string& text, std::uint32_t& value);

    OvenConfiguration::SettingsBlock& mSettings;
    const std::string mUsageAppendix;
};

} // namespace OZR_BRX2
