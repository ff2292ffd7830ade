/*
 * Tests the debug dump helpers by capturing the Qt messages they emit. DebugDumpAt prints the
 * text, the line number and only the last component of the source path. DebugDump adds a "DD: "
 * prefix to printf-style output, while DebugDumpRaw prints it bare.
 */
#include "SystemAccess/FSLib/DebugDump.h"
#include "tests/support/QtMessageCapture.h"

#include <gtest/gtest.h>

#include <string>

TEST(DebugDumpTest, AtPrintsTheFileNameOnly)
{
    testsupport::QtMessageCapture capture;
    DebugDumpAt("invalid file name!", 42, "/src/SystemAccess/FSLib/AtomicFileStore.cpp");
    // A null text and a null source each print as empty, so the surrounding words and separators
    // still appear.
    DebugDumpAt(nullptr, 7, nullptr);
    EXPECT_EQ(capture.messages(),
              QStringList({"DD: invalid file name! at line 42 of AtomicFileStore.cpp", "DD:  at line 7 of "}));
}

TEST(DebugDumpTest, AtCutsTextAndSource)
{
    testsupport::QtMessageCapture capture;
    const std::string text(200, 't');
    const std::string source = "/x/" + std::string(100, 's');
    DebugDumpAt(text.c_str(), 1, source.c_str());
    // The source's last component is cut to 64 characters after the folders are removed; cutting
    // the whole path first would have left only 61.
    const QString expected = QString("DD: %1 at line 1 of %2").arg(QString(128, 't')).arg(QString(64, 's'));
    EXPECT_EQ(capture.messages(), QStringList({expected}));
}

TEST(DebugDumpTest, FormattedTextsWithAndWithoutPrefix)
{
    testsupport::QtMessageCapture capture;
    DebugDump("errno %d ('%s') @ SaveFileAtomicHelper # %u", 2, "No such file or directory", 120u);
    DebugDumpRaw("AOut\tCreate( '%s' )", "x.tar");
    EXPECT_EQ(capture.messages(), QStringList({"DD: errno 2 ('No such file or directory') @ SaveFileAtomicHelper # 120",
                                               "AOut\tCreate( 'x.tar' )"}));
}

TEST(DebugDumpTest, LongTextsAreCutAt500Characters)
{
    testsupport::QtMessageCapture capture;
    const std::string text(700, 'x');
    DebugDumpRaw("%s", text.c_str());
    DebugDump("%s", text.c_str());
    const QStringList messages = capture.messages();
    ASSERT_EQ(messages.size(), 2);
    EXPECT_EQ(messages[0], QString(500, 'x'));
    // The 500-character limit applies to the formatted text, and the prefix is added on top, so
    // this message has 504 characters.
    EXPECT_EQ(messages[1], "DD: " + QString(500, 'x'));
}
