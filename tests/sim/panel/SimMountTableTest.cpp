#include "sim/panel/SimMountTable.h"

#include "platform/MountTable.h"
#include "platform/SystemPaths.h"
#include "tests/support/PanelPlatformRoot.h"

#include <gtest/gtest.h>

#include <QDir>

// The simulated mount table: the media folders below the root are the
// mounted volumes until an unmount is recorded; read-only by scenario.

namespace {

using testsupport::PanelPlatformRoot;

QStringList mountedRoots(bool readOnly)
{
    QStringList roots;
    for (const platform::MountedVolume& volume : platform::MountTable::mountedVolumes()) {
        EXPECT_TRUE(volume.valid && volume.ready);
        if (volume.readOnly == readOnly)
            roots.append(volume.rootPath);
    }
    return roots;
}

TEST(SimMountTableTest, MediaFoldersAreMountedReadOnlyByScenario)
{
    const PanelPlatformRoot root;
    ASSERT_TRUE(root.isLaidOut());
    EXPECT_EQ(platform::MountTable::mountedVolumes().size(), 0);
    for (const char* folder : {"/media/sda1", "/media/mmc", "/media/sda", "/media/sdc1", "/media/sdb1/usb"})
        ASSERT_TRUE(QDir().mkpath(root.path(QLatin1String(folder))));
    EXPECT_EQ(mountedRoots(false),
              (QStringList{root.path("/media/sda1"), root.path("/media/sdb1"), root.path("/media/mmc")}));
    ASSERT_TRUE(root.platform().setDevicesScenario({QStringLiteral("read-only:/media/sdb1")}));
    EXPECT_EQ(mountedRoots(false), (QStringList{root.path("/media/sda1"), root.path("/media/mmc")}));
    EXPECT_EQ(mountedRoots(true), QStringList{root.path("/media/sdb1")});
}

// An unmount is recorded once, for a mounted medium only; the medium stays
// unmounted while its folder is there, and so does a pulled and plugged
// stick of the same root.
TEST(SimMountTableTest, UnmountIsRecordedAndHolds)
{
    const PanelPlatformRoot root;
    ASSERT_TRUE(root.isLaidOut());
    ASSERT_TRUE(root.platform().plugStick());
    ASSERT_TRUE(QDir().mkpath(root.path("/media/mmc")));
    EXPECT_EQ(platform::MountTable::unmount(root.path("/media/sdb1")), -1);
    EXPECT_EQ(platform::MountTable::unmount(QStringLiteral("/media/sda1")), -1);
    EXPECT_EQ(platform::MountTable::unmount(root.path("/media/sda1")), 0);
    EXPECT_EQ(platform::MountTable::unmount(root.path("/media/sda1")), -1);
    EXPECT_EQ(root.logLines(), QStringList{"umount(/media/sda1)"});
    EXPECT_EQ(mountedRoots(false), QStringList{root.path("/media/mmc")});
    ASSERT_TRUE(root.platform().pullStick());
    ASSERT_TRUE(root.platform().plugStick());
    EXPECT_EQ(mountedRoots(false), QStringList{root.path("/media/mmc")});
}

// The table installed by the platform root is this root's, and the one
// before comes back at its end.
TEST(SimMountTableTest, PlatformRootInstallsAndRestoresTheTable)
{
    int unmounts = 0;
    platform::MountTable::setFunctions({[] {
                                            return QList<platform::MountedVolume>{{"/scripted", true, true, false}};
                                        },
                                        [&unmounts](const QString&) { return ++unmounts, 0; }});
    {
        const PanelPlatformRoot root;
        ASSERT_TRUE(root.isLaidOut());
        EXPECT_TRUE(platform::MountTable::mountedVolumes().isEmpty());
        EXPECT_EQ(platform::MountTable::unmount(QStringLiteral("/scripted")), -1);
    }
    EXPECT_EQ(platform::MountTable::mountedVolumes().size(), 1);
    EXPECT_EQ(platform::MountTable::unmount(QStringLiteral("/scripted")), 0);
    EXPECT_EQ(unmounts, 1);
    platform::MountTable::setFunctions({});
}

} // namespace
