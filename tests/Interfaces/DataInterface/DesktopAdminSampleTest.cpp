// The desktop service over a copy of the sample data (settings, users and
// the sample desktops "Start" and "Lab"): the factory restore from the
// built factory desktop archive, and which files each operation writes or
// deletes.

#include "Interfaces/DataInterface/DataStoreAccess.h"
#include "Interfaces/DataInterface/DesktopAdmin.h"
#include "tests/Interfaces/DataInterface/SampleDesktops.h"
#include "tests/Interfaces/DataInterface/StoreRoot.h"
#include "tests/support/QtMessageCapture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QQmlEngine>

#include <algorithm>
#include <functional>

namespace {

using datastoretest::StoreRoot;
using desktoptest::changedPaths;
using desktoptest::checksumListing;

const QStringList kStartLinks = {"Picture", "Manual", "Help", "Labor", "Layering", "Wash"};

class DesktopSampleTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        root.copySampleSystem();
        ASSERT_TRUE(desktoptest::copySampleDesktops(root));
        ASSERT_TRUE(root.init(access));
        ASSERT_EQ(admin()->property("selectedDesktop").toString(), QStringLiteral("Start"));
    }

    DesktopAdmin* admin() { return access.getDesktopAdmin(); }

    // The desktops root and the user root, as one listing ("data/desktop/...",
    // "system/user/...").
    QStringList listing() const
    {
        QStringList lines;
        for (const QString& folder : {StoreRoot::mcqsDesktops, StoreRoot::mcqsUsers}) {
            for (const QString& line : checksumListing(root.path(folder)))
                lines.append(folder + QLatin1Char('/') + line);
        }
        return lines;
    }

    StoreRoot root;
    QQmlEngine engine;
    DataStoreAccess access{&engine};
};

// The factory archive replaces whatever desktops there are by exactly the
// sample desktops, leaves no snapshot behind and rebuilds the lists and the
// link-list map with no desktop selected.
TEST_F(DesktopSampleTest, RestoreFromTheSampleFactoryArchive)
{
    ASSERT_TRUE(admin()->createDesktop(QStringLiteral("Extra")));
    ASSERT_TRUE(admin()->removeDesktopLink(QStringLiteral("Wash")));
    ASSERT_TRUE(admin()->saveSelectedDesktop());
    ASSERT_TRUE(root.write(StoreRoot::mcqsDesktops + "/Lab/Lab_user/Notes.txt", "scribble"));

    testsupport::QtMessageCapture messages;
    EXPECT_TRUE(admin()->restoreDesktopSettings());
    EXPECT_FALSE(messages.contains("restore desktop settings failed"));

    QStringList restored = checksumListing(root.path(StoreRoot::mcqsDesktops));
    QStringList factory = checksumListing(desktoptest::stagedSampleDesktops());
    // The collection file is the panel's own, not the factory's.
    for (QStringList* lines : {&restored, &factory}) {
        for (QString& line : *lines)
            line = line.section(QLatin1Char(' '), 0, 1); // path and checksum, no inode
        lines->erase(std::remove_if(lines->begin(), lines->end(),
                                    [](const QString& line) { return line.startsWith("DesktopCollection.xml "); }),
                     lines->end());
    }
    EXPECT_EQ(restored, factory);
    EXPECT_FALSE(root.dir.exists(StoreRoot::mcqsDesktops + "/@desktopRecovery.tar"));

    EXPECT_EQ(admin()->property("desktopNames").toStringList(), (QStringList{"Start", "Lab"}));
    EXPECT_EQ(admin()->getLinkListByDesktopCode("Start"), kStartLinks);
    EXPECT_EQ(admin()->getLinkListByDesktopCode("Lab"), QStringList{"P1"});
    EXPECT_TRUE(admin()->getLinkListByDesktopCode("Extra").isEmpty());
    EXPECT_TRUE(admin()->property("selectedDesktop").toString().isEmpty());
    EXPECT_TRUE(admin()->property("desktopLinkNames").toStringList().isEmpty());
}

// One operation of the service and the files it is to write or delete,
// relative to the store root.
struct DiskEffect
{
    const char* name;
    std::function<bool(DesktopAdmin&)> operation;
    QStringList changed;
};

void PrintTo(const DiskEffect& effect, std::ostream* os)
{
    *os << effect.name;
}

class DesktopDiskEffectTest : public DesktopSampleTest, public ::testing::WithParamInterface<DiskEffect>
{
};

// Exactly the files that the operation's row of the table of files written
// or deleted names change below the desktops root and the user root.
TEST_P(DesktopDiskEffectTest, ChangesExactlyTheNamedFiles)
{
    const QStringList before = listing();
    EXPECT_TRUE(GetParam().operation(*admin()));
    EXPECT_EQ(changedPaths(before, listing()), GetParam().changed);
}

// The desktops root below the store root (StoreRoot::mcqsDesktops).
const QString kRoot = QStringLiteral("data/desktop/");

INSTANTIATE_TEST_SUITE_P(
    Operations, DesktopDiskEffectTest,
    ::testing::Values(
        DiskEffect{"SelectAnotherDesktop",
                   [](DesktopAdmin& admin) { return admin.setSelectedDesktop(QStringLiteral("Lab")); },
                   {kRoot + "DesktopCollection.xml", kRoot + "Start/Desktop.xml"}},
        DiskEffect{"SelectNoDesktop", [](DesktopAdmin& admin) { return admin.setSelectedDesktop(QString()); },
                   {kRoot + "Start/Desktop.xml"}},
        DiskEffect{"CreateDesktop", [](DesktopAdmin& admin) { return admin.createDesktop(QStringLiteral("New")); },
                   {kRoot + "New/", kRoot + "New/Desktop.xml"}},
        DiskEffect{"CopyDesktop",
                   [](DesktopAdmin& admin) { return admin.copyDesktop(QStringLiteral("Copy"), QStringLiteral("Lab")); },
                   {kRoot + "Copy/", kRoot + "Copy/Desktop.xml", kRoot + "Copy/Lab_user/",
                    kRoot + "Copy/Lab_user/Lab_mat.xml", kRoot + "Copy/Lab_user/User.xml"}},
        DiskEffect{"RenameDesktop",
                   [](DesktopAdmin& admin) { return admin.renameDesktop(QStringLiteral("Lab2"), QStringLiteral("Lab")); },
                   {kRoot + "Lab/Desktop.xml"}},
        DiskEffect{"RenameSelectedDesktop",
                   [](DesktopAdmin& admin) { return admin.renameDesktop(QStringLiteral("Home"), QString()); },
                   {kRoot + "Start/Desktop.xml"}},
        DiskEffect{"RemoveDesktop", [](DesktopAdmin& admin) { return admin.removeDesktop(QStringLiteral("Lab")); },
                   {kRoot + "Lab/", kRoot + "Lab/Desktop.xml", kRoot + "Lab/Lab_user/",
                    kRoot + "Lab/Lab_user/Lab_mat.xml", kRoot + "Lab/Lab_user/User.xml"}},
        DiskEffect{"CreateDesktopLink",
                   [](DesktopAdmin& admin) {
                       return admin.createDesktopLink(QStringLiteral("Start"), QStringLiteral("Zirconia"),
                                                      DesktopAdmin::LT_Material, QStringLiteral("Labor/Zirconia"));
                   },
                   {kRoot + "Start/Desktop.xml"}},
        DiskEffect{"CopyDesktopLink",
                   [](DesktopAdmin& admin) {
                       return admin.copyDesktopLink(QStringLiteral("Start"), QStringLiteral("Wash"),
                                                    QStringLiteral("Wash2"));
                   },
                   {kRoot + "Start/Desktop.xml"}},
        DiskEffect{"RenameDesktopLink",
                   [](DesktopAdmin& admin) {
                       return admin.renameDesktopLink(QStringLiteral("Start"), QStringLiteral("Wash"),
                                                      QStringLiteral("Rinse"));
                   },
                   {kRoot + "Start/Desktop.xml"}},
        DiskEffect{"CopyDesktopLinkAtLocation",
                   [](DesktopAdmin& admin) {
                       return admin.copyDesktopLinkAtLocation(QStringLiteral("Start"), QStringLiteral("Wash"),
                                                              QStringLiteral("Lab"), QStringLiteral("Wash"));
                   },
                   {kRoot + "Lab/Desktop.xml"}},
        DiskEffect{"RemoveDesktopLink",
                   [](DesktopAdmin& admin) { return admin.removeDesktopLink(QStringLiteral("Wash")); },
                   {kRoot + "DesktopCollection.xml"}},
        // Writing desktopNames deselects first, and leaving the selected
        // desktop writes its file as any selection does.
        DiskEffect{"ReorderDesktops",
                   [](DesktopAdmin& admin) {
                       return admin.setProperty("desktopNames", QStringList{"Lab", "Start"});
                   },
                   {kRoot + "Start/Desktop.xml"}},
        DiskEffect{"DesktopNamesWithFewerCodes",
                   [](DesktopAdmin& admin) { return admin.setProperty("desktopNames", QStringList{"Start"}); },
                   {kRoot + "Lab/", kRoot + "Lab/Desktop.xml", kRoot + "Lab/Lab_user/",
                    kRoot + "Lab/Lab_user/Lab_mat.xml", kRoot + "Lab/Lab_user/User.xml", kRoot + "Start/Desktop.xml"}},
        DiskEffect{"DesktopLinkNamesWithFewerCodes",
                   [](DesktopAdmin& admin) {
                       return admin.setProperty("desktopLinkNames", QStringList{"Wash", "Picture"});
                   },
                   {}}),
    [](const ::testing::TestParamInfo<DiskEffect>& info) { return std::string(info.param.name); });

} // namespace
