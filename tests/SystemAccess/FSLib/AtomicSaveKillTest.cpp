/*
 * Tests that an atomic save killed part way never leaves a damaged target. The first test shows
 * that the version check rejects truncated, empty and bit-flipped content, which is what lets the
 * second test count broken targets. The second test runs repeated killed saves from a random seed.
 * It then checks that a leftover temporary file survives conflict resolution and is removed by the
 * next full save.
 */
#include "SystemAccess/FSLib/AtomicFileHelpers.h"
#include "tests/SystemAccess/FSLib/InterruptedSaves.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <QFile>

#include <random>

namespace {

TEST(AtomicSaveKillTest, VersionCheckRecognisesDamage)
{
    const QByteArray complete = interruptedsaves::versionContent(5);
    EXPECT_TRUE(interruptedsaves::isCompleteVersion(complete));
    EXPECT_TRUE(interruptedsaves::isCompleteVersion(interruptedsaves::versionContent(8)));
    // Dropping only the last byte, keeping only the first 12 bytes, or flipping the low bit of the
    // middle byte must each fail the check.
    EXPECT_FALSE(interruptedsaves::isCompleteVersion(complete.left(complete.size() - 1)));
    EXPECT_FALSE(interruptedsaves::isCompleteVersion(complete.left(12)));
    EXPECT_FALSE(interruptedsaves::isCompleteVersion(QByteArray()));
    QByteArray flipped = complete;
    flipped[flipped.size() / 2] = static_cast<char>(flipped[flipped.size() / 2] ^ 0x01);
    EXPECT_FALSE(interruptedsaves::isCompleteVersion(flipped));
}

TEST(AtomicSaveKillTest, KilledSavesNeverLeaveAPartialTarget)
{
    testsupport::TempDir dir;
    const QString target = dir.filePath("program.dat");
    // A fresh seed is drawn on every run, and SCOPED_TRACE adds it to each failure message so a
    // failing run can be repeated with the same seed.
    const unsigned seed = std::random_device()();
    SCOPED_TRACE("seed " + std::to_string(seed));

    const auto report = interruptedsaves::killSavesRepeatedly(target, 80, 15000, seed);
    RecordProperty("targetsSeen", report.targetsSeen);
    RecordProperty("leftoverTemps", report.leftoverTemps);
    EXPECT_EQ(report.rounds, 80);
    EXPECT_EQ(report.brokenTargets, 0);
    EXPECT_EQ(report.targetsSeen, 80);
    // The kills did hit saves in progress.
    EXPECT_GT(report.leftoverTemps, 0);

    // The leftover of a killed save is on its own inode: conflict resolution
    // leaves it alone, and the next complete save replaces it.
    if (QFile::exists(target + ".tmp")) {
        EXPECT_TRUE(ResolveAtomicConflictHelper(target));
        EXPECT_TRUE(QFile::exists(target + ".tmp"));
    }
    const QByteArray next = interruptedsaves::versionContent(3);
    // A full save returning 0 must also take away the leftover .tmp and leave exactly the new
    // bytes in the target.
    EXPECT_EQ(SaveFileAtomicHelper(target, next.constData(), next.size(), false), 0);
    EXPECT_FALSE(QFile::exists(target + ".tmp"));
    EXPECT_EQ(dir.read("program.dat"), next);
}

} // namespace
