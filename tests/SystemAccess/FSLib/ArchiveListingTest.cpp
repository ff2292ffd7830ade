/*
 * Checks ArchiveListing, which reads tar headers into entries with a path, a kind and a size, and
 * then names the first reason to refuse the package under given Limits. Archives are assembled
 * from tarheaders::header blocks, padded data and end(), written to a temporary folder and read.
 * read takes only the entry limit and stops one entry beyond it, while refusal takes the full
 * Limits and returns an empty string when the package is accepted.
 */
#include "SystemAccess/FSLib/ArchiveListing.h"
#include "tests/SystemAccess/FSLib/TarHeaders.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

namespace {

using tarheaders::end;
using tarheaders::header;

// The refusal texts show the field order: at most 4 entries, 1000 bytes in total and 600 bytes for
// any one member.
const ArchiveListing::Limits kLimits{4, 1000, 600};

// size bytes of data padded to whole blocks.
QByteArray data(qint64 size)
{
    // Rounds up to whole 512-byte blocks: 600 becomes 1024, 10 becomes 512 and 0 stays 0.
    return QByteArray(int((size + 511) / 512 * 512), 'x');
}

struct ListingRow
{
    const char* name;
    QByteArray archive;
    // Empty when the package is accepted.
    QString refusal;
};

void PrintTo(const ListingRow& row, std::ostream* os)
{
    *os << row.name;
}

class ArchiveListingRefusalTest : public ::testing::TestWithParam<ListingRow>
{
protected:
    testsupport::TempDir dir;
};

TEST_P(ArchiveListingRefusalTest, NamesTheFirstRefusedEntryOrTotal)
{
    ASSERT_TRUE(dir.write("package.tar", GetParam().archive));
    ArchiveListing listing;
    // read gets only the entry limit; the byte limits apply when refusal is called.
    ASSERT_TRUE(listing.read(dir.filePath("package.tar"), kLimits.entries));
    EXPECT_EQ(listing.refusal(kLimits), GetParam().refusal);
}

// The first row totals exactly 600 + 400 = 1000 bytes and is accepted. "big" is one byte over the
// per-member limit. too_many_bytes reaches 600 + 401 = 1001 bytes, although each member stays
// within 600. Five entries exceed the limit of four.
INSTANTIATE_TEST_SUITE_P(
    Entries, ArchiveListingRefusalTest,
    ::testing::Values(
        ListingRow{"folders_and_nested_paths",
                   header("Lab/", '5') + header("Lab/Desktop.xml", '0', 600) + data(600) +
                       header("Lab/Lab_user/User.xml", '0', 400) + data(400) + end(),
                   QString()},
        ListingRow{"climbing_path", header("../../evil", '0') + end(),
                   QStringLiteral("package entry leaves its folder: ../../evil")},
        ListingRow{"climbing_inside_a_path", header("a/../../x", '0') + end(),
                   QStringLiteral("package entry leaves its folder: a/../../x")},
        ListingRow{"absolute_path", header("/abs/x", '0') + end(),
                   QStringLiteral("package entry leaves its folder: /abs/x")},
        ListingRow{"symbolic_link", header("Desktop.xml", '0') + header("link", '2', 0, "Desktop.xml") + end(),
                   QStringLiteral("package entry is a symbolic link: link")},
        ListingRow{"hard_link", header("hard", '1', 0, "/etc/passwd") + end(),
                   QStringLiteral("package entry is a hard link: hard")},
        ListingRow{"fifo", header("fifo", '6') + end(), QStringLiteral("package entry is no file or folder: fifo")},
        ListingRow{"character_device", header("tty", '3') + end(),
                   QStringLiteral("package entry is no file or folder: tty")},
        ListingRow{"too_many_entries",
                   header("a", '0') + header("b", '0') + header("c", '0') + header("d", '0') + header("e", '0') + end(),
                   QStringLiteral("package holds more than 4 entries")},
        ListingRow{"member_too_large", header("big", '0', 601) + data(601) + end(),
                   QStringLiteral("package member larger than 600 bytes: big")},
        ListingRow{"too_many_bytes", header("a", '0', 600) + data(600) + header("b", '0', 401) + data(401) + end(),
                   QStringLiteral("package holds more than 1000 bytes")}),
    [](const ::testing::TestParamInfo<ListingRow>& info) { return std::string(info.param.name); });

TEST(ArchiveListingTest, ListsKindsAndSizesOfEveryEntry)
{
    testsupport::TempDir dir;
    ASSERT_TRUE(dir.write("package.tar", header("Lab/", '5') + header("Lab/Desktop.xml", '0', 10) + data(10) +
                                             header("fifo", '6') + end()));
    ArchiveListing listing;
    ASSERT_TRUE(listing.read(dir.filePath("package.tar"), 100));
    ASSERT_EQ(listing.entries().size(), 3);
    EXPECT_EQ(listing.entries().at(0).path, QStringLiteral("Lab/"));
    EXPECT_EQ(listing.entries().at(0).kind, ArchiveListing::Kind::Folder);
    EXPECT_EQ(listing.entries().at(1).kind, ArchiveListing::Kind::File);
    EXPECT_EQ(listing.entries().at(1).size, 10);
    EXPECT_EQ(listing.entries().at(2).kind, ArchiveListing::Kind::Special);
    // Only the file adds to the total; the folder and the FIFO add nothing, which leaves 10.
    EXPECT_EQ(listing.totalSize(), 10);
}

// A huge member declared in a header is counted, not read.
TEST(ArchiveListingTest, CountsALargeMemberWithoutReadingIt)
{
    testsupport::TempDir dir;
    // 300 MiB, that is 314572800 bytes, declared in the header.
    const qint64 size = 300LL * 1024 * 1024;
    ASSERT_TRUE(tarheaders::writeWithHole(dir.filePath("package.tar"), header("big", '0', size), size));
    ArchiveListing listing;
    ASSERT_TRUE(listing.read(dir.filePath("package.tar"), 100));
    EXPECT_EQ(listing.totalSize(), size);
    // The member passes its own limit, which equals its size. The 256 MiB total, 268435456 bytes,
    // is what refuses it.
    EXPECT_EQ(listing.refusal({100, 256LL * 1024 * 1024, size}),
              QStringLiteral("package holds more than 268435456 bytes"));
}

// One entry beyond the limit is enough to refuse; the rest is never read.
TEST(ArchiveListingTest, StopsOneEntryBeyondTheLimit)
{
    testsupport::TempDir dir;
    QByteArray archive;
    // Fifty headers with no data, far more than the limit given to read.
    for (int i = 0; i < 50; ++i)
        archive += header("f" + QByteArray::number(i), '0');
    ASSERT_TRUE(dir.write("package.tar", archive + end()));
    ArchiveListing listing;
    ASSERT_TRUE(listing.read(dir.filePath("package.tar"), 4));
    // With a limit of 4 the listing holds 5 entries, which is enough for refusal to report too
    // many.
    EXPECT_EQ(listing.entries().size(), 5);
}

TEST(ArchiveListingTest, FailsOnAMissingOrTruncatedArchive)
{
    testsupport::TempDir dir;
    ArchiveListing listing;
    EXPECT_FALSE(listing.read(dir.filePath("missing.tar"), 4));
    // The header declares 4096 bytes of data, but neither data nor an end follows, so read fails.
    ASSERT_TRUE(dir.write("cut.tar", header("Desktop.xml", '0', 4096)));
    EXPECT_FALSE(listing.read(dir.filePath("cut.tar"), 4));
}

} // namespace
