#include "platform/FileSystemSync.h"

#include <gtest/gtest.h>

using platform::FileSystemSync;

// The installed function takes every call; installing hands back the one
// before it, and the empty function (the system call) is back at the end.
TEST(FileSystemSyncTest, CallsGoToTheInstalledFunctionUntilItIsReplaced)
{
    int first = 0;
    int second = 0;
    EXPECT_FALSE(FileSystemSync::setFunction([&first] { ++first; }));
    FileSystemSync::sync();
    FileSystemSync::sync();
    FileSystemSync::Function previous = FileSystemSync::setFunction([&second] { ++second; });
    FileSystemSync::sync();
    EXPECT_EQ(first, 2);
    EXPECT_EQ(second, 1);

    ASSERT_TRUE(previous);
    previous();
    EXPECT_EQ(first, 3);
    EXPECT_TRUE(FileSystemSync::setFunction(FileSystemSync::Function()));
    EXPECT_FALSE(FileSystemSync::setFunction(FileSystemSync::Function()));
}
