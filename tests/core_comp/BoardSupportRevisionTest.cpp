/*
 * Checks how BoardSupportRevision::read turns the contents of etc/revision under the test root
 * into a number and a dotted text, and what it keeps when the file is missing or cannot be parsed.
 * RevisionFile points SystemPaths at a fresh temporary folder for its own lifetime and writes each
 * case into that one file before reading it.
 */
#include "core_comp/BoardSupportRevision.h"

#include "platform/SystemPaths.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using OZR_BRX2::BoardSupportRevision;

namespace {

class RevisionFile
{
public:
    RevisionFile() { platform::SystemPaths::setRoot(mDir.path()); }
    // An empty root on destruction stops later tests in the process from resolving paths into this
    // temporary folder.
    ~RevisionFile() { platform::SystemPaths::setRoot(QString()); }

    BoardSupportRevision read(const QByteArray& content) const
    {
        mDir.write(QStringLiteral("etc/revision"), content);
        return BoardSupportRevision::read();
    }
    // Reads without writing first, so it only sees a missing file on a RevisionFile whose read()
    // was never called.
    BoardSupportRevision readMissing() const { return BoardSupportRevision::read(); }

private:
    testsupport::TempDir mDir;
};

} // namespace

TEST(BoardSupportRevisionTest, FileContentsGiveNumberAndText)
{
    struct Case
    {
        QByteArray content;
        std::uint64_t number;
        const char* text;
    };
    // By these cases, content that is unparseable, empty or too long keeps the preset 123 and
    // 00.00.123, and text after the first number is dropped. A third field wider than 16 bits
    // moves the first two fields up by 8 bits each.
    const std::vector<Case> cases = {
        {"01.02.345\n", (1ull << 24) + (2ull << 16) + 345, "01.02.345"},
        {"7\n", 7, "00.00.7"},
        {"7", 7, "00.00.7"},
        {"01.02.345\r\n", (1ull << 24) + (2ull << 16) + 345, "01.02.345"},
        {"01.02.345678\n", (1ull << 32) + (2ull << 24) + 345678, "01.02.345678"},
        {"03.\n", (3ull << 24) + 123, "03.00.123"},
        {"v1.2\n", 123, "00.00.123"},
        {"\n", 123, "00.00.123"},
        {"", 123, "00.00.123"},
        {"12345 build\n", 12345, "00.00.12345"},
        {QByteArray(64, '7'), 123, "00.00.123"},
    };
    RevisionFile file;
    for (const Case& testCase : cases) {
        // The same file is overwritten for each case.
        const BoardSupportRevision revision = file.read(testCase.content);
        EXPECT_EQ(revision.number, testCase.number) << testCase.content.constData();
        EXPECT_EQ(revision.text, testCase.text) << testCase.content.constData();
    }
}

TEST(BoardSupportRevisionTest, AMissingFileKeepsThePreset)
{
    const RevisionFile file;
    const BoardSupportRevision revision = file.readMissing();
    EXPECT_EQ(revision.number, 123u);
    EXPECT_EQ(revision.text, "00.00.123");
}
