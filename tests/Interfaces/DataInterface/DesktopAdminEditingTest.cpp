// The desktop service's creation and removal of desktops and links over
// real desktop folders below a temporary root.

#include "Interfaces/DataInterface/DataStoreAccess.h"
#include "Interfaces/DataInterface/DataStoreParser.h"
#include "Interfaces/DataInterface/DesktopAdmin.h"
#include "Interfaces/DataInterface/PresentationProperties.h"
#include "tests/Interfaces/DataInterface/DesktopRoot.h"
#include "tests/Interfaces/DataInterface/StoreRoot.h"
#include "tests/support/QtMessageCapture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QQmlEngine>

namespace {

using datastoretest::loggedEntries;
using datastoretest::StoreRoot;
using desktoptest::desktopEntry;
using desktoptest::link;
using desktoptest::writeDesktop;

const QString kDesktops = QStringLiteral("data/desktop");

class DesktopEditingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.writeSettings(QString(), QStringLiteral("<GuiType>1</GuiType>")));
        ASSERT_TRUE(writeDesktop(root, "A", "Alpha", 1,
                                 {link("L1", 1, "pic", "a.png"), link("L2", 2, "pdf", "b.pdf"),
                                  link("L3", 3, "html", "c.html")}));
        ASSERT_TRUE(writeDesktop(root, "B", "Beta", 2, {}));
        ASSERT_TRUE(root.write(kDesktops + "/DesktopCollection.xml",
                               "<DesktopCollection><Selected Desktop=\"Alpha\"/></DesktopCollection>"));
        ASSERT_TRUE(root.init(access));
    }

    QStringList desktopFolders() const
    {
        return QDir(root.path(kDesktops)).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    }

    DesktopAdmin* admin() { return access.getDesktopAdmin(); }

    StoreRoot root;
    QQmlEngine engine;
    DataStoreAccess access{&engine};
};

// A new desktop gets its folder, a file valid for the next start-up and the
// next order number; a taken code is made unique, the folder name follows.
TEST_F(DesktopEditingTest, CreatedDesktopsGetFolders)
{
    ASSERT_TRUE(root.write(kDesktops + "/Gamma/readme.txt", "taken"));
    EXPECT_TRUE(admin()->createDesktop(QStringLiteral("Gamma")));
    EXPECT_TRUE(admin()->createDesktop(QStringLiteral("Beta")));
    EXPECT_EQ(admin()->property("desktopNames").toStringList(), (QStringList{"Alpha", "Beta", "Gamma", "Beta_1"}));
    EXPECT_EQ(admin()->getDesktopNode("Gamma"), QStringLiteral("Gamma0"));
    EXPECT_EQ(admin()->getDesktopNode("Beta_1"), QStringLiteral("Beta_1"));
    EXPECT_EQ(admin()->property("selectedDesktop").toString(), QStringLiteral("Alpha"));

    QQmlEngine nextEngine;
    DataStoreAccess next(&nextEngine);
    ASSERT_TRUE(root.init(next));
    EXPECT_EQ(next.getDesktopAdmin()->property("desktopNames").toStringList(),
              (QStringList{"Alpha", "Beta", "Gamma", "Beta_1"}));
}

struct BadCodeCase
{
    const char* name;
    QString code;
};

void PrintTo(const BadCodeCase& c, std::ostream* os)
{
    *os << c.name;
}

class DesktopBadCodeTest : public DesktopEditingTest, public ::testing::WithParamInterface<BadCodeCase>
{
};

// Codes that cannot be folder names make nothing.
TEST_P(DesktopBadCodeTest, CreatesNothing)
{
    testsupport::QtMessageCapture messages;
    EXPECT_FALSE(admin()->createDesktop(GetParam().code));
    EXPECT_EQ(desktopFolders(), (QStringList{"A", "B"}));
    EXPECT_EQ(loggedEntries(messages.messages()),
              QList<testsupport::ExpectedEntry>{desktopEntry('E', 26, GetParam().code, "invalid file or folder name")});
}

INSTANTIATE_TEST_SUITE_P(Codes, DesktopBadCodeTest,
                         ::testing::Values(BadCodeCase{"Parent", QStringLiteral("../x")},
                                           BadCodeCase{"Separator", QStringLiteral("a/b")},
                                           BadCodeCase{"Hidden", QStringLiteral(".x")}),
                         [](const ::testing::TestParamInfo<BadCodeCase>& info) { return info.param.name; });

// Removing the selected desktop deletes its folder and deselects without
// writing the deleted file back.
TEST_F(DesktopEditingTest, RemovedDesktopIsNotWrittenBack)
{
    EXPECT_TRUE(admin()->removeDesktop(QStringLiteral("Alpha")));
    EXPECT_EQ(desktopFolders(), QStringList{"B"});
    EXPECT_EQ(admin()->property("desktopNames").toStringList(), QStringList{"Beta"});
    EXPECT_TRUE(admin()->property("selectedDesktop").toString().isEmpty());
    EXPECT_TRUE(admin()->getLinkListByDesktopCode("Alpha").isEmpty());
    EXPECT_TRUE(admin()->setSelectedDesktop(QStringLiteral("Beta")));
    EXPECT_FALSE(root.dir.exists(kDesktops + "/A"));
    testsupport::QtMessageCapture messages;
    EXPECT_FALSE(admin()->removeDesktop(QStringLiteral("Alpha")));
    EXPECT_TRUE(loggedEntries(messages.messages())
                    .contains(desktopEntry('W', 36, "Alpha", "removing desktop failed")));
}

// A removed link leaves the lists at once and the file with the next save;
// the next start-up lists the others with their new indexes.
TEST_F(DesktopEditingTest, RemovedLinkLeavesTheFileWhenSaved)
{
    ASSERT_TRUE(admin()->setSelectedDesktopLink(QStringLiteral("L3")));
    EXPECT_TRUE(admin()->removeDesktopLink(QStringLiteral("L2")));
    EXPECT_EQ(admin()->property("desktopLinkNames").toStringList(), (QStringList{"L1", "L3"}));
    EXPECT_EQ(admin()->property("selectedDesktopLink").toString(), QStringLiteral("L3"));
    EXPECT_EQ(admin()->getLinkListByDesktopCode("Alpha"), (QStringList{"L1", "L3"}));
    EXPECT_TRUE(root.dir.read(kDesktops + "/A/Desktop.xml").contains("L2"));
    EXPECT_TRUE(admin()->saveSelectedDesktop());
    EXPECT_FALSE(root.dir.read(kDesktops + "/A/Desktop.xml").contains("L2"));

    QQmlEngine nextEngine;
    DataStoreAccess next(&nextEngine);
    ASSERT_TRUE(root.init(next));
    EXPECT_EQ(next.getDesktopAdmin()->property("desktopLinkNames").toStringList(), (QStringList{"L1", "L3"}));
    EXPECT_EQ(next.getDesktopAdmin()->getDesktopLinkProperties(QStringLiteral("L3"))->getLevelAIndex(), 1);
}

} // namespace
