// A folder of the desktops root that no listed desktop holds (left by a
// creation cut short, or a desktop whose "Desktop.xml" did not load) named
// like the folder a new desktop would take. The desktop imports and the
// copy go around it and leave it as it was; an import that fails takes
// away only what it made and leaves the list as it was, also after a
// restart.

#include "Interfaces/DataInterface/DataStoreAccess.h"
#include "Interfaces/DataInterface/DesktopAdmin.h"
#include "platform/SystemPaths.h"
#include "tests/Interfaces/DataInterface/SampleDesktops.h"
#include "tests/Interfaces/DataInterface/StoreRoot.h"
#include "tests/SystemAccess/FSLib/HostileArchive.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QQmlEngine>

#include <functional>
#include <memory>

// Texts in test messages, as text.
static void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

using datastoretest::StoreRoot;
using hostilearchive::Item;
using hostilearchive::Kind;

const QString kExtra = QStringLiteral("Extra");

// What was there before the operation: the unlisted folder "Extra" with a
// file of its own.
struct UnlistedFolderCase
{
    const char* name;
    // The operation; true when it reports success.
    std::function<bool(DesktopAdmin&, const QString& package)> run;
    // The package desktop's code; empty: the operation takes no package.
    QString code;
    // The package cannot be written into its new folder.
    bool failing;
    // The code the new desktop gets; empty for a failing operation.
    QString newCode;
};

void PrintTo(const UnlistedFolderCase& c, std::ostream* os)
{
    *os << c.name;
}

class UnlistedFolderTest : public ::testing::TestWithParam<UnlistedFolderCase>
{
protected:
    void SetUp() override
    {
        root.copySampleSystem();
        ASSERT_TRUE(desktoptest::copySampleDesktops(root));
        ASSERT_TRUE(root.write(desktops(kExtra + QStringLiteral("/Notes.txt")), "not a desktop"));
        ASSERT_TRUE(QDir().mkpath(stick()));
        restart();
    }

    void restart()
    {
        access.reset();
        access = std::make_unique<DataStoreAccess>(&engine);
        ASSERT_TRUE(root.init(*access));
    }

    DesktopAdmin& admin() { return *access->getDesktopAdmin(); }
    QStringList names() { return admin().property("desktopNames").toStringList(); }
    QStringList nodes()
    {
        QStringList all;
        for (const QString& code : names())
            all << code + QLatin1Char(':') + admin().getDesktopNode(code);
        return all;
    }
    QString stick() const { return platform::SystemPaths::map(QStringLiteral("/media/sda1")); }
    static QString desktops(const QString& relative) { return StoreRoot::mcqsDesktops + QLatin1Char('/') + relative; }
    QStringList listing() const { return desktoptest::checksumListing(root.path(StoreRoot::mcqsDesktops)); }

    // "Extra.2kxd" on the stick holding the sample desktop "Lab" under the
    // code, and a folder where its "Desktop.xml" would be saved when
    // failing.
    QString writePackage(const QString& code, bool failing)
    {
        QByteArray document = root.dir.read(desktops(QStringLiteral("Lab/Desktop.xml")));
        document.replace("Code=\"Lab\"", "Code=\"" + code.toUtf8() + "\"");
        std::vector<Item> items{{Kind::File, "Desktop.xml", document.toStdString()}};
        if (failing) {
            items.push_back({Kind::Folder, "Desktop.xml.tmp/"});
            items.push_back({Kind::File, "Desktop.xml.tmp/keep", "folder"});
        }
        const QString path = stick() + QStringLiteral("/Extra.2kxd");
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        EXPECT_GT(file.write(hostilearchive::tarOf(items, root.dir.path().toStdString())), 0);
        return path;
    }

    StoreRoot root;
    QQmlEngine engine;
    std::unique_ptr<DataStoreAccess> access;
};

TEST_P(UnlistedFolderTest, IsLeftAsItWas)
{
    const UnlistedFolderCase& c = GetParam();
    const QString package = c.code.isEmpty() ? QString() : writePackage(c.code, c.failing);
    const QStringList namesBefore = names();
    const QStringList nodesBefore = nodes();
    const QStringList before = listing();

    EXPECT_EQ(c.run(admin(), package), !c.failing);

    EXPECT_EQ(root.dir.read(desktops(kExtra + QStringLiteral("/Notes.txt"))), QByteArray("not a desktop"));
    EXPECT_EQ(QDir(root.path(desktops(kExtra))).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"Notes.txt"});
    if (c.failing) {
        EXPECT_EQ(names(), namesBefore);
        EXPECT_EQ(nodes(), nodesBefore);
        EXPECT_EQ(listing(), before);
    } else {
        QStringList added = names();
        for (const QString& code : namesBefore)
            added.removeOne(code);
        EXPECT_EQ(added, QStringList{c.newCode});
        const QString node = admin().getDesktopNode(c.newCode);
        EXPECT_NE(node, kExtra);
        EXPECT_TRUE(QFileInfo(root.path(desktops(node + QStringLiteral("/Desktop.xml")))).isFile())
            << node.toStdString();
    }
    const QStringList namesAfter = names();
    const QStringList nodesAfter = nodes();
    restart();
    EXPECT_EQ(names(), namesAfter);
    EXPECT_EQ(nodes(), nodesAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Operations, UnlistedFolderTest,
    ::testing::Values(UnlistedFolderCase{"import",
                                         [](DesktopAdmin& a, const QString& p) {
                                             return a.importDesktop(p) == DesktopAdmin::OIR_Success;
                                         },
                                         QStringLiteral("Mine"), false, QStringLiteral("Mine")},
                      UnlistedFolderCase{"failing_import",
                                         [](DesktopAdmin& a, const QString& p) {
                                             return a.importDesktop(p) == DesktopAdmin::OIR_Success;
                                         },
                                         QStringLiteral("Mine"), true, QString()},
                      UnlistedFolderCase{"import_under_a_new_code",
                                         [](DesktopAdmin& a, const QString& p) { return a.importChangeNameDesktop(p); },
                                         QStringLiteral("Start"), false, QStringLiteral("Start_1")},
                      UnlistedFolderCase{"failing_import_under_a_new_code",
                                         [](DesktopAdmin& a, const QString& p) { return a.importChangeNameDesktop(p); },
                                         QStringLiteral("Start"), true, QString()},
                      UnlistedFolderCase{"copy",
                                         [](DesktopAdmin& a, const QString&) { return a.copyDesktop(kExtra, "Lab"); },
                                         QString(), false, kExtra}),
    [](const ::testing::TestParamInfo<UnlistedFolderCase>& info) { return std::string(info.param.name); });

} // namespace
