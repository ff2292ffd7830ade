#pragma once

struct PanelStartupSettings;

// The panel's command line. The words are read from the last to the first
// (argument 0, the program name, is never read), so of an option given twice
// the one nearer the start counts. Leading '-' characters are dropped; option
// words with a value are matched by prefix, the flags exactly; any other word
// is ignored.
class PanelCommandLine
{
public:
    // The text that "help" prints; its last line says which words are
    // ignored ("version" among them: the panel prints no version).
    static const char* usageText();

    // Reads the words into the settings. "data-root=" prints its deprecation
    // text on the standard error output and sets the desktop folder. Returns
    // false at "help", whose earlier words are then left unread.
    static bool read(int argc, const char* const* argv, PanelStartupSettings& settings);

private:
    static bool readWord(const char* argument, PanelStartupSettings& settings);
    static bool readValueOption(const char* word, PanelStartupSettings& settings);
};
