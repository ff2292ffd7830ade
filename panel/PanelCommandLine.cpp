/*
 * Turns argv into PanelStartupSettings. read() walks the words backwards, and each word goes
 * through readWord(). readWord() strips the dashes and tries the value options of the table before
 * the exact flags.
 */
#include "panel/PanelCommandLine.h"

#include "panel/PanelStartupSettings.h"

#include <cstdio>
#include <cstring>

namespace {

const char mcszUsage[] =
    "OZRI APP\n\n  optional configuration parameters:\n  --xsd=<folder>\n    <folder> points to (XSD) configuration "
    "store if different from '/system/model/schemes'\n  --settings=<folder>\n    <folder> points to settings (XML) if "
    "different from '/system/settings'\n  --user=<folder>\n    <folder> points to user (XML) configuration store if "
    "different from '/system/user'\n  --desktop=<folder>\n    <folder> points to the desktop root configuration "
    "store\n    the system discovers the proper interface to handle\n  --mainview=<main view QML source>\n    <main "
    "view QML> points to customised QML if different from '<working dir>/Ozri_Applikation/MainView.qml'\n  "
    "--quadrellview=<quadrell view QML source>\n    <quadrell view QML> points to customised QML if different from "
    "'<working dir>/Ozri_Applikation2/MainView.qml'\n  --guiTyp2View=<guiType 2 view QML source>\n    <guitype 2 view "
    "QML> points to customised QML if different from '<working dir>/Ozri_Applikation3/MainView.qml'\n  "
    "--activateDebugging<debugging is activated>\n  --data-root=<folder> IS DEPRECATED\n\nmaintenance\n  --version\n  "
    "  print out the current version\n  --help\n    this text\n"
    "\n  --version and any word that is not an option are ignored without a message\n";

// Named so that readValueOption can recognise this entry by its address.
const char mcszDataRoot[] = "data-root=";

// The option words with a value, in the order they are tried.
struct ValueOption
{
    const char* prefix;
    QString PanelStartupSettings::*setting;
};

// Tried in order and the first prefix that matches wins. "data-root=" and "desktop=" both write
// desktopFolder, so with both given, the one nearer the start of the line counts.
const ValueOption mcValueOptions[] = {
    {"mainview=", &PanelStartupSettings::mainView},        {"quadrellview=", &PanelStartupSettings::quadrellView},
    {"guiTyp2View=", &PanelStartupSettings::guiType2View}, {"xsd=", &PanelStartupSettings::xsdFolder},
    {"settings=", &PanelStartupSettings::settingsFolder},  {"user=", &PanelStartupSettings::userFolder},
    {mcszDataRoot, &PanelStartupSettings::desktopFolder},  {"desktop=", &PanelStartupSettings::desktopFolder},
};

} // namespace

const char* PanelCommandLine::usageText()
{
    return mcszUsage;
}

bool PanelCommandLine::read(int argc, const char* const* argv, PanelStartupSettings& settings)
{
    // Runs from the last word down to 1. For "--user=a --user=b", b is written first and a then
    // overwrites it, so userFolder ends as a.
    for (int index = argc - 1; index > 0; --index) {
        if (!readWord(argv[index], settings))
            return false;
    }
    return true;
}

bool PanelCommandLine::readWord(const char* argument, PanelStartupSettings& settings)
{
    const char* word = argument;
    // Any number of dashes is dropped, so "user=x", "-user=x" and "---user=x" are read alike.
    while (*word == '-')
        ++word;
    if (readValueOption(word, settings))
        return true;
    // Flags must match the whole word. "showStatusX" is ignored, not set.
    if (std::strcmp(word, "activateDebugging") == 0)
        settings.debugging = true;
    else if (std::strcmp(word, "showStatus") == 0)
        settings.showStatus = true;
    else if (std::strcmp(word, "help") == 0)
        return false;
    return true;
}

bool PanelCommandLine::readValueOption(const char* word, PanelStartupSettings& settings)
{
    for (const ValueOption& option : mcValueOptions) {
        const std::size_t length = std::strlen(option.prefix);
        if (std::strncmp(word, option.prefix, length) != 0)
            continue;
        // Compares addresses, not text. It holds because the table entry points at this same
        // array.
        if (option.prefix == mcszDataRoot)
            std::fprintf(stderr,
                         "DEPRECATED PARAMETER '%s'!\nPlease use --user=<folder> again and respectively "
                         "--desktop=<folder>\nrefrences!\n",
                         mcszDataRoot);
        // The value is whatever follows the prefix, so "--xsd=" sets an empty folder.
        settings.*option.setting = QString::fromUtf8(word + length);
        return true;
    }
    return false;
}
