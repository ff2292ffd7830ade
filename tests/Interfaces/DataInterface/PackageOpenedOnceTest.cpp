// Every import of a package from the stick opens the package file once:
// what is listed and checked is what is extracted, so that nothing put at
// the package's name between the check and the extraction (a pipe that
// would hold the panel, another package) is ever read. The opens are
// counted by the kernel's file events on the stick folder; a check of the
// path that opens nothing (stat) is not counted.

#include "Interfaces/DataInterface/DataStoreAccess.h"
#include "Interfaces/DataInterface/DataStoreArchive.h"
#include "Interfaces/DataInterface/DataStoreParser.h"
#include "Interfaces/DataInterface/DesktopAdmin.h"
#include "tests/Interfaces/DataInterface/SampleDesktops.h"
#include "tests/Interfaces/DataInterface/StoreRoot.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QQmlEngine>

#include <functional>

#include <sys/inotify.h>
#include <unistd.h>

namespace {

using datastoretest::StoreRoot;

// The opens of files in a folder, from the kernel's events. The closes are
// watched as well: the kernel merges an event into an equal one before it
// that is not read yet, as a second open right after the first would be.
class OpenCounter
{
public:
    explicit OpenCounter(const QString& folder)
        : mFd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        if (mFd >= 0)
            mWatch = ::inotify_add_watch(mFd, QFile::encodeName(folder).constData(), IN_OPEN | IN_CLOSE);
    }
    ~OpenCounter()
    {
        if (mFd >= 0)
            ::close(mFd);
    }
    OpenCounter(const OpenCounter&) = delete;
    OpenCounter& operator=(const OpenCounter&) = delete;

    bool watching() const { return mFd >= 0 && mWatch >= 0; }

    // The opens of the named file since the last call.
    int opens(const QString& name)
    {
        int count = 0;
        alignas(inotify_event) char buffer[4096];
        for (ssize_t got; (got = ::read(mFd, buffer, sizeof buffer)) > 0;) {
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                if ((event->mask & IN_OPEN) != 0 && event->len > 0 && QFile::decodeName(event->name) == name)
                    ++count;
                at += ssize_t(sizeof(inotify_event)) + event->len;
            }
        }
        return count;
    }

private:
    int mFd;
    int mWatch = -1;
};

struct ImportCase
{
    const char* name;
    const char* package;
    std::function<void(DataStoreAccess&, const QString& path)> run;
};

void PrintTo(const ImportCase& c, std::ostream* os)
{
    *os << c.name;
}

class PackageOpenedOnceTest : public ::testing::TestWithParam<ImportCase>
{
protected:
    void SetUp() override
    {
        root.copySampleSystem();
        ASSERT_TRUE(desktoptest::copySampleDesktops(root));
        ASSERT_TRUE(root.init(access));
        ASSERT_TRUE(QDir().mkpath(stick()));
        DesktopAdmin& admin = *access.getDesktopAdmin();
        ASSERT_TRUE(admin.addDesktopToUser(QStringLiteral("Labor"), QStringLiteral("Lab")));
        ASSERT_TRUE(admin.exportDesktop(stick(), QStringLiteral("Lab"), QStringLiteral("Evil")));
        ASSERT_TRUE(admin.exportDesktopLink(stick(), QStringLiteral("Start"), QStringLiteral("Picture"),
                                            QStringLiteral("Evil")));
        ASSERT_TRUE(admin.exportUserAndDesktops(stick(), QStringLiteral("Labor"), QStringLiteral("Evil")));
        ASSERT_TRUE(access.getDataStoreParser()->exportUser(stick(), QStringLiteral("Labor"), QStringLiteral("Evil")));
        ASSERT_TRUE(admin.setSelectedDesktop(QStringLiteral("Lab")));
    }

    QString stick() const { return root.path(QStringLiteral("media/sda1")); }

    StoreRoot root;
    QQmlEngine engine;
    DataStoreAccess access{&engine};
};

TEST_P(PackageOpenedOnceTest, ThePackageIsOpenedOnce)
{
    const QString package = QString::fromLatin1(GetParam().package);
    ASSERT_TRUE(QFileInfo(stick() + QLatin1Char('/') + package).isFile());
    OpenCounter counter(stick());
    ASSERT_TRUE(counter.watching());

    GetParam().run(access, stick() + QLatin1Char('/') + package);

    EXPECT_EQ(counter.opens(package), 1);
    EXPECT_FALSE(QFileInfo::exists(DataStoreArchive::stagingRoot() + QStringLiteral("/package.copy")));
}

// What stands at the name of the copies' folder (a link to a folder
// outside, a file) is removed as an entry: nothing outside is emptied or
// written, and the package is still copied in and imported.
TEST_P(PackageOpenedOnceTest, WhatStandsAtTheCopysFolderIsRemovedAlone)
{
    const QString package = QString::fromLatin1(GetParam().package);
    const QString copies = DataStoreArchive::stagingRoot() + QStringLiteral("/package.copy");
    ASSERT_TRUE(root.write(QStringLiteral("outside/keep.txt"), "outside"));
    ASSERT_TRUE(QDir().mkpath(DataStoreArchive::stagingRoot()));
    ASSERT_TRUE(QFile::link(root.path(QStringLiteral("outside")), copies));

    GetParam().run(access, stick() + QLatin1Char('/') + package);

    EXPECT_EQ(
        QDir(root.path(QStringLiteral("outside"))).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList{"keep.txt"});
    EXPECT_EQ(root.dir.read(QStringLiteral("outside/keep.txt")), QByteArray("outside"));
    EXPECT_FALSE(QFileInfo(copies).isSymLink());
}

INSTANTIATE_TEST_SUITE_P(
    Imports, PackageOpenedOnceTest,
    ::testing::Values(
        ImportCase{"importUser", "Evil.2kxu",
                   [](DataStoreAccess& a, const QString& p) { a.getDataStoreParser()->importUser(p); }},
        ImportCase{"importDesktop", "Evil.2kxd",
                   [](DataStoreAccess& a, const QString& p) { a.getDesktopAdmin()->importDesktop(p); }},
        ImportCase{"importChangeNameDesktop", "Evil.2kxd",
                   [](DataStoreAccess& a, const QString& p) { a.getDesktopAdmin()->importChangeNameDesktop(p); }},
        ImportCase{"importReplaceDesktop", "Evil.2kxd",
                   [](DataStoreAccess& a, const QString& p) { a.getDesktopAdmin()->importReplaceDesktop(p); }},
        ImportCase{"importDesktopLink", "Evil.2kxdl",
                   [](DataStoreAccess& a, const QString& p) {
                       a.getDesktopAdmin()->importDesktopLink(QStringLiteral("Lab"), p);
                   }},
        ImportCase{"importUserAndDesktops", "Evil.2kxud",
                   [](DataStoreAccess& a, const QString& p) { a.getDesktopAdmin()->importUserAndDesktops(p); }}),
    [](const ::testing::TestParamInfo<ImportCase>& info) { return std::string(info.param.name); });

} // namespace
