/*
 * Checks the stored-program file helpers against a temporary system root. The helpers build the
 * file path for an oven number and remove that file. Each test points the system root at a fresh
 * temporary folder, and teardown sets the root back to empty.
 */
#include "panel/oven/KxStoredProgramFile.h"

#include "platform/SystemPaths.h"
#include "tests/panel/oven/QStringPrinter.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <QFile>

namespace {

class KxStoredProgramFileTest : public ::testing::Test
{
protected:
    void SetUp() override { platform::SystemPaths::setRoot(m_root.path()); }
    void TearDown() override { platform::SystemPaths::setRoot(QString()); }

    testsupport::TempDir m_root;
};

TEST_F(KxStoredProgramFileTest, PathIsBelowTheSystemRoot)
{
    EXPECT_EQ(KxStoredProgramFile::path(2), m_root.filePath("ovendata/log/storedProgram02.json"));
    platform::SystemPaths::setRoot(QString());
    // With an empty root the path starts at the file system's root, and the oven number always
    // takes two digits, so 0 becomes 00.
    EXPECT_EQ(KxStoredProgramFile::path(0), "/ovendata/log/storedProgram00.json");
}

TEST_F(KxStoredProgramFileTest, RemovesAnExistingFileAndIgnoresAMissingOne)
{
    ASSERT_TRUE(m_root.write("ovendata/log/storedProgram03.json", "{}"));
    ASSERT_TRUE(m_root.write("ovendata/log/storedProgram02.json", "{}"));
    KxStoredProgramFile::remove(3);
    EXPECT_FALSE(m_root.exists("ovendata/log/storedProgram03.json"));
    EXPECT_TRUE(m_root.exists("ovendata/log/storedProgram02.json"));
    // Removing the same number a second time, and removing a number that has no file, must not
    // fail and must leave other numbers' files in place.
    KxStoredProgramFile::remove(3);
    KxStoredProgramFile::remove(1);
    EXPECT_TRUE(m_root.exists("ovendata/log/storedProgram02.json"));
}

} // namespace
