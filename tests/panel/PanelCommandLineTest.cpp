/*
 * Tests how PanelCommandLine::read fills PanelStartupSettings from argument words, and what it
 * prints to stderr. readWords runs each call on a copy of the defaults and captures stderr, so
 * each test checks the return value, the fields and the exact error text together. The table test
 * covers single options, and the named tests cover flags, help, ignored words and the defaults.
 */
#include "panel/PanelCommandLine.h"
#include "panel/PanelStartupSettings.h"
#include "tests/support/StdStreamCapture.h"

#include <gtest/gtest.h>

#include <QDir>

#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// The exact stderr text expected whenever a data-root word is read; the tests compare whole bytes,
// so any change to the message must be made here too.
const char* const kDeprecation =
    "DEPRECATED PARAMETER 'data-root='!\nPlease use --user=<folder> again and respectively --desktop=<folder>\n"
    "refrences!\n";

struct ReadResult
{
    bool goOn;
    PanelStartupSettings settings;
    QByteArray errors;
};

ReadResult readWords(std::vector<const char*> words)
{
    // read expects argv form, so a program name goes in front as element zero and the option words
    // start at index one.
    words.insert(words.begin(), "touchpanel");
    // goOn starts true and the settings start from the defaults, so a field no word touches still
    // equals PanelStartupSettings::defaults().
    ReadResult result{true, PanelStartupSettings::defaults(), QByteArray()};
    // The capture is live only while read runs; text() is taken before the capture goes out of
    // scope.
    testsupport::StdStreamCapture errors(STDERR_FILENO);
    result.goOn = PanelCommandLine::read(static_cast<int>(words.size()), words.data(), result.settings);
    result.errors = errors.text();
    return result;
}

} // namespace

struct CommandLineCase
{
    const char* name;
    std::vector<const char*> words;
    // A pointer to member picks the one field a row checks, so a single test body serves every
    // option.
    QString PanelStartupSettings::*setting;
    const char* expected;
    const char* errors;
};

class PanelCommandLineTable : public ::testing::TestWithParam<CommandLineCase>
{
};

TEST_P(PanelCommandLineTable, SetsTheValueOfTheWordNearestTheStart)
{
    const CommandLineCase& row = GetParam();
    const ReadResult result = readWords(row.words);
    EXPECT_TRUE(result.goOn);
    // For "UserTwice" the words are /a then /b and the field must hold /a: the word nearest the
    // start wins.
    EXPECT_EQ(result.settings.*row.setting, QString::fromUtf8(row.expected));
    EXPECT_EQ(result.errors, QByteArray(row.errors));
}

INSTANTIATE_TEST_SUITE_P(
    Words, PanelCommandLineTable,
    ::testing::Values(
        CommandLineCase{"UserTwice", {"--user=/a", "--user=/b"}, &PanelStartupSettings::userFolder, "/a", ""},
        CommandLineCase{"DataRootThenDesktop",
                        {"--data-root=/x", "--desktop=/y"},
                        &PanelStartupSettings::desktopFolder,
                        "/x",
                        kDeprecation},
        CommandLineCase{"DesktopThenDataRoot",
                        {"--desktop=/y", "--data-root=/x"},
                        &PanelStartupSettings::desktopFolder,
                        "/y",
                        kDeprecation},
        CommandLineCase{"ThreeDashes", {"---mainview=/v/Main.qml"}, &PanelStartupSettings::mainView, "/v/Main.qml", ""},
        CommandLineCase{"NoDash", {"quadrellview=/q.qml"}, &PanelStartupSettings::quadrellView, "/q.qml", ""},
        CommandLineCase{"EmptyValue", {"--guiTyp2View="}, &PanelStartupSettings::guiType2View, "", ""},
        CommandLineCase{
            "Utf8Value", {"--xsd=/sch\xc3\xa9mas"}, &PanelStartupSettings::xsdFolder, "/sch\xc3\xa9mas", ""},
        CommandLineCase{"SettingsFolder", {"--settings=/s"}, &PanelStartupSettings::settingsFolder, "/s", ""}),
    [](const ::testing::TestParamInfo<CommandLineCase>& info) { return std::string(info.param.name); });

TEST(PanelCommandLineTest, OptionInCapitalsAndUnknownWordsAreIgnored)
{
    const PanelStartupSettings defaults = PanelStartupSettings::defaults();
    const ReadResult result = readWords({"--MAINVIEW=/v.qml", "--version", "--Help", "activatedebugging"});
    EXPECT_TRUE(result.goOn);
    EXPECT_EQ(result.settings.mainView, defaults.mainView);
    // debugging stays false because "activatedebugging" differs in case from the flag.
    EXPECT_FALSE(result.settings.debugging);
    EXPECT_TRUE(result.errors.isEmpty());
}

// "help" ends the start-up; "version" and unknown words are read past
// without a word on either output. The usage text says how each is taken.
TEST(PanelCommandLineTest, HelpVersionAndUnknownWordsAsTheUsageTextSays)
{
    const char* const ignored = "\n  --version and any word that is not an option are ignored without a message\n";
    const struct
    {
        const char* word;
        bool goOn;
        const char* usageLines;
    } cases[] = {
        {"--help", false, "  --help\n    this text\n"},
        {"--version", true, ignored},
        {"--no-such-option", true, ignored},
        {"--no-such-option=/x", true, ignored},
    };
    const std::string usage = PanelCommandLine::usageText();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        const ReadResult result = readWords({"--user=/u", c.word});
        EXPECT_EQ(result.goOn, c.goOn);
        // After --help the earlier --user word is not applied, so userFolder equals /u exactly
        // when reading goes on.
        EXPECT_EQ(result.settings.userFolder == QStringLiteral("/u"), c.goOn);
        EXPECT_TRUE(result.errors.isEmpty()) << result.errors.constData();
        EXPECT_NE(usage.find(c.usageLines), std::string::npos);
    }
    // The ignored-words line must close the usage text: its last occurrence ends exactly at the
    // text's size.
    EXPECT_EQ(usage.rfind(ignored), usage.size() - std::strlen(ignored));
}

TEST(PanelCommandLineTest, FlagsAreMatchedExactly)
{
    const ReadResult result = readWords({"--activateDebugging", "-showStatus"});
    EXPECT_TRUE(result.settings.debugging);
    EXPECT_TRUE(result.settings.showStatus);
    // A flag with extra characters does not match.
    EXPECT_FALSE(readWords({"--activateDebuggingX", "--showStatus2"}).settings.debugging);
}

// "help" stops the reading: the words behind it have been read, the ones
// before it not.
TEST(PanelCommandLineTest, HelpStopsAfterTheWordsBehindIt)
{
    const ReadResult result = readWords({"--user=/before", "--help", "--data-root=/behind"});
    EXPECT_FALSE(result.goOn);
    EXPECT_EQ(result.settings.desktopFolder, QStringLiteral("/behind"));
    // Reading stops at --help, so the data-root word after it is applied and the --user word
    // before it is not.
    EXPECT_NE(result.settings.userFolder, QStringLiteral("/before"));
    EXPECT_EQ(result.errors, QByteArray(kDeprecation));
}

TEST(PanelCommandLineTest, DefaultsBelowTheWorkingDirectoryAndTheFixedFolders)
{
    const PanelStartupSettings settings = PanelStartupSettings::defaults();
    const QString current = QDir::currentPath();
    EXPECT_EQ(settings.mainView, current + "/Ozri_Applikation/MainView.qml");
    EXPECT_EQ(settings.quadrellView, current + "/Ozri_Applikation2/MainView.qml");
    EXPECT_EQ(settings.guiType2View, current + "/Ozri_Applikation3/MainView.qml");
    EXPECT_EQ(settings.xsdFolder, QStringLiteral("/usr/share/ozri/user/model/schemes"));
    EXPECT_EQ(settings.settingsFolder, QStringLiteral("/system/settings"));
    EXPECT_EQ(settings.userFolder, QStringLiteral("/system/user"));
    EXPECT_EQ(settings.desktopFolder, QStringLiteral("/data/desktop"));
    EXPECT_EQ(settings.linkService, QStringLiteral("10822"));
    EXPECT_EQ(settings.mainViewFor(0), settings.mainView);
    EXPECT_EQ(settings.mainViewFor(1), settings.quadrellView);
    EXPECT_EQ(settings.mainViewFor(2), settings.guiType2View);
    // mainViewFor maps 0, 1 and 2 to the three views, and index 3 falls back to mainView.
    EXPECT_EQ(settings.mainViewFor(3), settings.mainView);
}
