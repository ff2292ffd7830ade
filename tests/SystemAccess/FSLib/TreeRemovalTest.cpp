/*
 * Checks that RemoveTree removes what stands at a path without following links. That is a whole
 * folder with inner links, a link to a folder or file, a dangling link, a file or a FIFO, each
 * given with and without a trailing slash. Missing entries and an empty path count as success. An
 * entry that a read-only folder keeps is a failure, checked in a child that is not root. After
 * each case the folders and files outside the tree must be unchanged.
 */
#include "SystemAccess/FSLib/TreeRemoval.h"
#include "tests/SystemAccess/FSLib/ReadOnlyFolder.h"
#include "tests/support/TempDir.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Outside the trees: the folder outside/ with outside/kept and
// outside/deep/kept, and the file lone. Each case prepares one entry at
// root/tree, removes it and finds the outside whole.
class TreeRemovalTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.write("outside/kept", "kept"));
        ASSERT_TRUE(dir.write("outside/deep/kept", "deep"));
        ASSERT_TRUE(dir.write("lone", "lone"));
        ASSERT_TRUE(QDir().mkpath(dir.filePath("root")));
    }

    // The target is stored as given, so a relative target is resolved from the folder the link
    // lies in.
    void link(const QString& target, const QString& at) const
    {
        ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), dir.localPath(at).constData()), 0)
            << at.toStdString();
    }

    void expectOutsideWhole() const
    {
        EXPECT_EQ(dir.read("outside/kept"), "kept");
        EXPECT_EQ(dir.read("outside/deep/kept"), "deep");
        EXPECT_EQ(dir.read("lone"), "lone");
    }

    testsupport::TempDir dir;
};

TEST_F(TreeRemovalTest, TheEntryAtThePathGoesNeverWhatALinkNames)
{
    const struct
    {
        const char* name;
        std::function<void()> prepare;
    } cases[] = {
        {"folder with files and inner links",
         [this] {
             ASSERT_TRUE(dir.write("root/tree/a", "a"));
             ASSERT_TRUE(dir.write("root/tree/sub/.hidden", "h"));
             link(dir.filePath("lone"), "root/tree/sub/file-link");
             link(dir.filePath("outside"), "root/tree/folder-link");
         }},
        {"link to an outside folder", [this] { link(dir.filePath("outside"), "root/tree"); }},
        {"relative link to an outside folder", [this] { link("../outside", "root/tree"); }},
        {"link to an outside file", [this] { link(dir.filePath("lone"), "root/tree"); }},
        {"dangling link", [this] { link(dir.filePath("missing"), "root/tree"); }},
        {"plain file", [this] { ASSERT_TRUE(dir.write("root/tree", "x")); }},
        {"FIFO", [this] { ASSERT_EQ(::mkfifo(dir.localPath("root/tree").constData(), 0600), 0); }},
        {"missing", [] {}},
    };
    // All cases use the same name root/tree, so each case must leave nothing there for the next
    // case to prepare.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.prepare();
        // The first spelling removes the entry. The second then finds nothing at the name and must
        // still report success.
        for (const QString& spelling : {dir.filePath("root/tree"), dir.filePath("root/tree/")}) {
            EXPECT_TRUE(RemoveTree(spelling)) << spelling.toStdString();
            EXPECT_FALSE(QFileInfo(dir.filePath("root/tree")).isSymLink());
            EXPECT_FALSE(QFileInfo::exists(dir.filePath("root/tree")));
        }
        // Only the entry goes; the folder holding it must stay.
        EXPECT_TRUE(QFileInfo(dir.filePath("root")).isDir());
        expectOutsideWhole();
    }
}

TEST_F(TreeRemovalTest, AnEmptyPathRemovesNothing)
{
    // The current folder is outside, so an empty path taken as the current folder would remove the
    // files the check below expects.
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.filePath("outside")));
    EXPECT_TRUE(RemoveTree(QString()));
    ASSERT_TRUE(QDir::setCurrent(before));
    expectOutsideWhole();
}

TEST_F(TreeRemovalTest, WhatCannotBeRemovedIsAFailure)
{
    ASSERT_TRUE(dir.write("ro/tree/a", "a"));
    link(dir.filePath("outside"), "ro/link");
    const QString tree = dir.filePath("ro/tree");
    const QString linkPath = dir.filePath("ro/link");
    // The child exits 0 only if removing the link in the read-only folder fails and removing a
    // missing entry below the tree succeeds.
    const auto result = readonlyfolder::run(
        dir, "ro", [tree, linkPath] { return !RemoveTree(linkPath) && RemoveTree(tree + "/missing") ? 0 : 1; });
    // Root ignores the permission bits, so without becoming another user the case proves nothing
    // and is skipped.
    if (result.exitCode == readonlyfolder::kCannotDropRights)
        GTEST_SKIP() << "cannot drop root rights";
    EXPECT_EQ(result.exitCode, 0) << result.errors.toStdString();
    EXPECT_TRUE(QFileInfo(linkPath).isSymLink());
    EXPECT_EQ(dir.read("ro/tree/a"), "a");
    expectOutsideWhole();
}

} // namespace
