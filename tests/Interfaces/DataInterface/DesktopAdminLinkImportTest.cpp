// Link packages between two panels in one process: each has its data store
// and desktop service over a user root and a desktops root of its own, both
// copied from the sample data; the system root, and with it "/data/tmp" and
// the stick folder, is shared. Links of "Start" are exported on the first
// panel and imported into the selected desktop "Lab" of the second.

#include "Interfaces/DataInterface/DataStoreAccess.h"
#include "Interfaces/DataInterface/DataStoreArchive.h"
#include "Interfaces/DataInterface/DataStoreParser.h"
#include "Interfaces/DataInterface/DesktopAdmin.h"
#include "Interfaces/DataInterface/PresentationProperties.h"
#include "tests/Interfaces/DataInterface/DesktopRoot.h"
#include "tests/Interfaces/DataInterface/SampleDesktops.h"
#include "tests/Interfaces/DataInterface/StoreRoot.h"
#include "tests/support/QtMessageCapture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMetaEnum>
#include <QQmlEngine>
#include <QRegularExpression>

#include <functional>
#include <tuple>

// Texts in test messages, as text.
static void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

using datastoretest::loggedEntries;
using datastoretest::StoreRoot;
using desktoptest::checksumListing;
using desktoptest::desktopEntry;
using testsupport::ExpectedEntry;

const QString kOtherUsers = QStringLiteral("panel2/user");
const QString kOtherDesktops = QStringLiteral("panel2/desktop");
const QString kLab = QStringLiteral("Lab");
const QString kLabFolder = kOtherDesktops + QStringLiteral("/Lab");

// Copies the folder tree below root from one relative path to another.
bool copyTree(const StoreRoot& root, const QString& from, const QString& to)
{
    const QDir source(root.path(from));
    QDirIterator files(source.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString file = files.next();
        const QString copy = root.path(to + QLatin1Char('/') + source.relativeFilePath(file));
        if (!QDir().mkpath(QFileInfo(copy).absolutePath()) || !QFile::copy(file, copy))
            return false;
    }
    return true;
}

ExpectedEntry interfaceEntry(const QString& key, const QString& hint)
{
    return desktopEntry('E', 26, key, hint);
}

class LinkImportTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        root.copySampleSystem();
        ASSERT_TRUE(desktoptest::copySampleDesktops(root));
        ASSERT_TRUE(copyTree(root, StoreRoot::mcqsUsers, kOtherUsers));
        ASSERT_TRUE(copyTree(root, StoreRoot::mcqsDesktops, kOtherDesktops));
        ASSERT_TRUE(root.init(source));
        ASSERT_TRUE(target.init(root.path(StoreRoot::mcqsSchemes), QString(), QString(),
                                root.path(StoreRoot::mcqsSettings), root.path(kOtherUsers), root.path(kOtherDesktops),
                                0));
        ASSERT_TRUE(admin().setSelectedDesktop(kLab));
        ASSERT_TRUE(QDir().mkpath(stick()));
    }

public:
    // The second panel, into whose desktop "Lab" the links come.
    DesktopAdmin& admin() { return *target.getDesktopAdmin(); }
    DataStoreParser& store() { return *target.getDataStoreParser(); }

    QString stick() const { return root.path(QStringLiteral("media/sda1")); }
    static QString stagingRoot() { return DataStoreArchive::stagingRoot(); }

    // The ".2kxdl" package of a link of "Start" on the first panel.
    QString exported(const QString& code)
    {
        EXPECT_TRUE(source.getDesktopAdmin()->exportDesktopLink(stick(), QStringLiteral("Start"), code));
        return stick() + QLatin1Char('/') + code + QStringLiteral(".2kxdl");
    }

    // A link of "Start" on the first panel, exported.
    QString exportedNew(const QString& code, DesktopAdmin::LinkType type, const QString& path)
    {
        EXPECT_TRUE(source.getDesktopAdmin()->createDesktopLink(QStringLiteral("Start"), code, type, path));
        return exported(code);
    }

    QStringList linkNames() { return admin().property("desktopLinkNames").toStringList(); }

    // The Path of a link of "Lab".
    QString linkPath(const QString& code)
    {
        const PresentationProperties* const link = admin().getLinkPropertyByDesktopLinkCode(kLab, code);
        return link ? link->getDlPath() : QStringLiteral("<none>");
    }

    QByteArray sourceFile(const QString& name) const
    {
        return root.dir.read(StoreRoot::mcqsDesktops + QStringLiteral("/Start/") + name);
    }

    QString labXml() const { return QString::fromUtf8(root.dir.read(kLabFolder + QStringLiteral("/Desktop.xml"))); }

    // Everything below the test root but the staging root.
    QStringList listing() const
    {
        QStringList all;
        for (const QString& folder : {QStringLiteral("data/desktop"), QStringLiteral("system"),
                                      QStringLiteral("panel2"), QStringLiteral("media")})
            all << checksumListing(root.path(folder));
        return all;
    }

    StoreRoot root;
    QQmlEngine engine;
    DataStoreAccess source{&engine};
    DataStoreAccess target{&engine};
};

// --- One link of each type ----------------------------------------------------

struct TypeCase
{
    const char* code;
    std::function<void(DataStoreParser&)> select; // the data store's selection first
    QString path;                                 // the imported link's Path
    std::function<void(LinkImportTest&)> check;
};

void PrintTo(const TypeCase& c, std::ostream* os)
{
    *os << c.code;
}

class LinkTypeTest : public LinkImportTest, public ::testing::WithParamInterface<TypeCase>
{
};

// The link is appended to "Lab" and written to its "Desktop.xml"; its target
// lands; the staging root is gone.
TEST_P(LinkTypeTest, LandsInTheSelectedDesktop)
{
    const TypeCase& c = GetParam();
    const QString package = exported(c.code);
    if (c.select)
        c.select(store());
    const QStringList before = linkNames();
    EXPECT_EQ(admin().importDesktopLink(kLab, package), DesktopAdmin::OIR_Success);
    EXPECT_EQ(linkNames(), before + QStringList{c.code});
    EXPECT_EQ(linkPath(c.code), c.path);
    EXPECT_TRUE(labXml().contains(QStringLiteral("Code=\"%1\"").arg(c.code)));
    EXPECT_TRUE(labXml().contains(QStringLiteral("Path=\"%1\"").arg(c.path)));
    c.check(*this);
    EXPECT_FALSE(QFileInfo::exists(stagingRoot()));
}

// A second import under a new code appends the link again with a target of
// its own (the file replaced for a resource); replacing the first link
// keeps the links as they are and the Path that the first import gave, the
// old target having made room for the new one.
TEST_P(LinkTypeTest, UnderANewCodeAndReplaced)
{
    const TypeCase& c = GetParam();
    const QString package = exported(c.code);
    if (c.select)
        c.select(store());
    const QString code = QString::fromUtf8(c.code);
    ASSERT_EQ(admin().importDesktopLink(kLab, package), DesktopAdmin::OIR_Success);
    EXPECT_TRUE(admin().importChangeNameDesktopLink(kLab, package, false, true));
    const QStringList links{"P1", code, code + "_1"};
    EXPECT_EQ(linkNames(), links);
    const QString second = linkPath(code + "_1");
    EXPECT_FALSE(second.isEmpty());
    if (c.path.contains('.'))
        EXPECT_EQ(second, c.path);
    else
        EXPECT_NE(second, c.path);
    EXPECT_TRUE(admin().importReplaceDesktopLink(kLab, package, true, false));
    EXPECT_EQ(linkNames(), links);
    EXPECT_EQ(linkPath(code), c.path);
    EXPECT_EQ(linkPath(code + "_1"), second);
    c.check(*this);
    EXPECT_FALSE(QFileInfo::exists(stagingRoot()));
}

std::function<void(LinkImportTest&)> fileCopied(const QString& name)
{
    return [name](LinkImportTest& t) {
        EXPECT_EQ(t.root.dir.read(kLabFolder + QLatin1Char('/') + name), t.sourceFile(name));
    };
}

// The code "Labor" is a panel user of the second panel too: the desktop
// user gets a new code, and the link names it.
void userInDesktop(LinkImportTest& t)
{
    const PresentationProperties* const user = t.store().userList().find(QStringLiteral("Labor_1"), true);
    ASSERT_NE(user, nullptr);
    EXPECT_TRUE(user->getFromDesktop());
    EXPECT_TRUE(QFileInfo(t.root.path(kLabFolder + QLatin1Char('/') + user->getNode() + "/User.xml")).isFile());
}

// The program is written to the material's file.
void programInOwnMaterial(LinkImportTest& t)
{
    EXPECT_EQ(t.root.dir.read(kLabFolder + "/Lab_user/Lab_mat.xml").count("Code=\"Wash\""), 1);
}

void selectOwnUser(DataStoreParser& store)
{
    ASSERT_TRUE(store.setSelectedUser(QStringLiteral("Lab_user")));
}

void selectOwnMaterial(DataStoreParser& store)
{
    selectOwnUser(store);
    ASSERT_TRUE(store.setSelectedMaterial(QStringLiteral("Lab_mat")));
}

INSTANTIATE_TEST_SUITE_P(LinkImport, LinkTypeTest,
                         ::testing::Values(TypeCase{"Picture", nullptr, "Kiln.png", fileCopied("Kiln.png")},
                                           TypeCase{"Manual", nullptr, "Manual.pdf", fileCopied("Manual.pdf")},
                                           TypeCase{"Help", nullptr, "Help.html", fileCopied("Help.html")},
                                           TypeCase{"Labor", nullptr, "Labor_1", userInDesktop},
                                           TypeCase{"Layering", selectOwnUser, "Lab_user/Layering",
                                                    [](LinkImportTest& t) {
                                                        EXPECT_TRUE(t.store().getMaterialNames().contains("Layering"));
                                                    }},
                                           TypeCase{"Wash", selectOwnMaterial, "Lab_user/Lab_mat/Wash",
                                                    programInOwnMaterial}),
                         [](const ::testing::TestParamInfo<TypeCase>& info) { return std::string(info.param.code); });

// --- Taken codes and existing files -------------------------------------------

// A taken link code changes nothing; the name-changing import appends the
// link under a new code and, by its flags, keeps or replaces the file of
// the same name, or fails on it.
TEST_F(LinkImportTest, TakenCodeAndExistingFile)
{
    const QString package = exported("Picture");
    ASSERT_EQ(admin().importDesktopLink(kLab, package), DesktopAdmin::OIR_Success);
    ASSERT_TRUE(root.write(kLabFolder + "/Kiln.png", "old"));
    const QStringList before = listing();
    EXPECT_EQ(admin().importDesktopLink(kLab, package), DesktopAdmin::OIR_FileExists);
    EXPECT_EQ(listing(), before);
    EXPECT_FALSE(QFileInfo::exists(stagingRoot()));

    EXPECT_TRUE(admin().importChangeNameDesktopLink(kLab, package, true, false));
    EXPECT_EQ(root.dir.read(kLabFolder + "/Kiln.png"), QByteArray("old"));
    EXPECT_TRUE(admin().importChangeNameDesktopLink(kLab, package, false, true));
    EXPECT_EQ(root.dir.read(kLabFolder + "/Kiln.png"), sourceFile("Kiln.png"));
    EXPECT_EQ(linkNames(), (QStringList{"P1", "Picture", "Picture_1", "Picture_2"}));
    EXPECT_EQ(linkPath("Picture_2"), QStringLiteral("Kiln.png"));

    EXPECT_FALSE(admin().importChangeNameDesktopLink(kLab, package, false, false));
    EXPECT_EQ(linkNames(), (QStringList{"P1", "Picture", "Picture_1", "Picture_2"}));
    EXPECT_FALSE(QFileInfo::exists(stagingRoot()));
}

// A file of the link's name in the desktop's folder is kept and the link
// is not added.
TEST_F(LinkImportTest, ExistingFileGivesDesktopElementExists)
{
    const QString package = exported("Manual");
    ASSERT_TRUE(root.write(kLabFolder + "/Manual.pdf", "old"));
    EXPECT_EQ(admin().importDesktopLink(kLab, package), DesktopAdmin::OIR_DesktopElementExists);
    EXPECT_EQ(root.dir.read(kLabFolder + "/Manual.pdf"), QByteArray("old"));
    EXPECT_EQ(linkNames(), QStringList{"P1"});
    EXPECT_FALSE(labXml().contains("Manual"));
    EXPECT_FALSE(QFileInfo::exists(stagingRoot()));
}

// --- Replacing ------------------------------------------------------------------

// The replacing link takes the old one's place and order; the file of its
// name stays with the ignore flag and is replaced with the replace flag.
TEST_F(LinkImportTest, ReplaceKeepsPlaceAndOrder)
{
    const QString picture = exported("Picture");
    const QString manual = exported("Manual");
    ASSERT_EQ(admin().importDesktopLink(kLab, picture), DesktopAdmin::OIR_Success);
    ASSERT_EQ(admin().importDesktopLink(kLab, manual), DesktopAdmin::OIR_Success);
    ASSERT_TRUE(root.write(kLabFolder + "/Kiln.png", "old"));
    const PresentationProperties* link = admin().getLinkPropertyByDesktopLinkCode(kLab, "Picture");
    ASSERT_NE(link, nullptr);
    const uint order = link->getOrder();
    const int index = link->getLevelAIndex();

    EXPECT_TRUE(admin().importReplaceDesktopLink(kLab, picture, true, false));
    EXPECT_EQ(root.dir.read(kLabFolder + "/Kiln.png"), QByteArray("old"));
    EXPECT_TRUE(admin().importReplaceDesktopLink(kLab, picture, false, true));
    EXPECT_EQ(root.dir.read(kLabFolder + "/Kiln.png"), sourceFile("Kiln.png"));

    EXPECT_EQ(linkNames(), (QStringList{"P1", "Picture", "Manual"}));
    link = admin().getLinkPropertyByDesktopLinkCode(kLab, "Picture");
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->getOrder(), order);
    EXPECT_EQ(link->getLevelAIndex(), index);
    EXPECT_EQ(labXml().count("Code=\"Picture\""), 1);
    EXPECT_FALSE(QFileInfo::exists(stagingRoot()));
}

// The desktop's material is removed and imported anew while its user is the
// data store's selection.
TEST_F(LinkImportTest, ReplaceOfAMaterialLink)
{
    const QString package = exported("Layering");
    selectOwnUser(store());
    ASSERT_EQ(admin().importDesktopLink(kLab, package), DesktopAdmin::OIR_Success);
    EXPECT_TRUE(admin().importReplaceDesktopLink(kLab, package, false, false));
    EXPECT_EQ(linkPath("Layering"), QStringLiteral("Lab_user/Layering"));
    EXPECT_EQ(store().getMaterialNames().count("Layering"), 1);
    EXPECT_EQ(linkNames(), (QStringList{"P1", "Layering"}));
}

// With another user selected, which has a material of the same code, the
// replace removes nothing.
TEST_F(LinkImportTest, MaterialLinkReplaceWithAnotherUserSelectedRemovesNothing)
{
    const QString package = exported("Layering");
    selectOwnUser(store());
    ASSERT_EQ(admin().importDesktopLink(kLab, package), DesktopAdmin::OIR_Success);
    ASSERT_TRUE(store().setSelectedUser("Labor"));
    ASSERT_TRUE(store().getMaterialNames().contains("Layering"));
    const QStringList before = listing();
    testsupport::QtMessageCapture messages;
    EXPECT_FALSE(admin().importReplaceDesktopLink(kLab, package, false, false));
    EXPECT_EQ(loggedEntries(messages.messages()).last(), interfaceEntry("invalid", "removing of old Material failed"));
    EXPECT_TRUE(store().getMaterialNames().contains("Layering"));
    EXPECT_EQ(listing(), before);
    EXPECT_EQ(linkPath("Layering"), QStringLiteral("Lab_user/Layering"));
}

// With another user's material selected, which has a program of the same
// code, the replace removes nothing.
TEST_F(LinkImportTest, ProgramLinkReplaceWithAnotherMaterialSelectedRemovesNothing)
{
    const QString package = exported("Wash");
    selectOwnMaterial(store());
    ASSERT_EQ(admin().importDesktopLink(kLab, package), DesktopAdmin::OIR_Success);
    ASSERT_TRUE(store().setSelectedUser("Labor"));
    ASSERT_TRUE(store().setSelectedMaterial("Layering"));
    ASSERT_TRUE(store().getProgramNames().contains("Wash"));
    const QStringList before = listing();
    testsupport::QtMessageCapture messages;
    EXPECT_FALSE(admin().importReplaceDesktopLink(kLab, package, false, false));
    EXPECT_EQ(loggedEntries(messages.messages()).last(), interfaceEntry("invalid", "removing of old Program failed"));
    EXPECT_TRUE(store().getProgramNames().contains("Wash"));
    EXPECT_EQ(listing(), before);
    EXPECT_EQ(linkPath("Wash"), QStringLiteral("Lab_user/Lab_mat/Wash"));
}

// The desktop user of a user link is replaced by the package's user.
TEST_F(LinkImportTest, ReplaceOfAUserLink)
{
    const QString package = exported("Labor");
    ASSERT_EQ(admin().importDesktopLink(kLab, package), DesktopAdmin::OIR_Success);
    ASSERT_EQ(linkPath("Labor"), QStringLiteral("Labor_1"));
    EXPECT_TRUE(admin().importReplaceDesktopLink(kLab, package, false, false));
    const QString path = linkPath("Labor");
    const PresentationProperties* const user = store().userList().find(path, true);
    ASSERT_NE(user, nullptr) << path.toStdString();
    EXPECT_TRUE(user->getFromDesktop());
    EXPECT_EQ(linkNames(), (QStringList{"P1", "Labor"}));
}

// A user link of the desktop that names a panel user: the replace removes
// no user.
TEST_F(LinkImportTest, UserLinkReplaceNamingAPanelUserRemovesNothing)
{
    const QString package = exported("Labor");
    ASSERT_TRUE(admin().createDesktopLink(kLab, "Labor", DesktopAdmin::LT_User, "Labor"));
    const QStringList users = store().getUserNames();
    const QStringList before = listing();
    testsupport::QtMessageCapture messages;
    EXPECT_FALSE(admin().importReplaceDesktopLink(kLab, package, false, false));
    EXPECT_EQ(loggedEntries(messages.messages()).last(), interfaceEntry("invalid", "removing of old User failed"));
    EXPECT_EQ(store().getUserNames(), users);
    EXPECT_EQ(listing(), before);
}

// --- Edge cases -----------------------------------------------------------------

// An operation's result as text: the enumeration's key or "true"/"false".
using Outcome = std::function<QString(LinkImportTest&, const QString& package)>;

QString resultText(DesktopAdmin::OvenImportResult result)
{
    return QString::fromLatin1(QMetaEnum::fromType<DesktopAdmin::OvenImportResult>().valueToKey(result));
}

QString resultText(bool result)
{
    return result ? QStringLiteral("true") : QStringLiteral("false");
}

struct EdgeCase
{
    const char* name;
    QString link; // the exported link of "Start"
    std::function<void(LinkImportTest&)> prepare;
    Outcome operation;
    QString result;
    QList<ExpectedEntry> entries; // the last of the operation's entries
    bool stagingRootLeft;
    std::function<void(LinkImportTest&)> check;
};

void PrintTo(const EdgeCase& c, std::ostream* os)
{
    *os << c.name;
}

class LinkEdgeTest : public LinkImportTest, public ::testing::WithParamInterface<EdgeCase>
{
};

TEST_P(LinkEdgeTest, ResultEntriesAndStagingRoot)
{
    const EdgeCase& c = GetParam();
    if (c.prepare)
        c.prepare(*this);
    const QString package = exported(c.link);
    ASSERT_FALSE(HasFailure());
    testsupport::QtMessageCapture messages;
    EXPECT_EQ(c.operation(*this, package), c.result);
    const QList<ExpectedEntry> entries = loggedEntries(messages.messages());
    EXPECT_EQ(entries.mid(entries.size() - c.entries.size()), c.entries);
    EXPECT_EQ(QFileInfo::exists(stagingRoot()), c.stagingRootLeft);
    if (c.check)
        c.check(*this);
}

Outcome plainImport(const QString& desktop)
{
    return [desktop](LinkImportTest& t, const QString& package) {
        return resultText(t.admin().importDesktopLink(desktop, package));
    };
}

Outcome changeName(bool ignore, bool replace)
{
    return [ignore, replace](LinkImportTest& t, const QString& package) {
        return resultText(t.admin().importChangeNameDesktopLink(kLab, package, ignore, replace));
    };
}

Outcome replacing(bool ignore, bool replace)
{
    return [ignore, replace](LinkImportTest& t, const QString& package) {
        return resultText(t.admin().importReplaceDesktopLink(kLab, package, ignore, replace));
    };
}

void selectPanelUser(LinkImportTest& t)
{
    ASSERT_TRUE(t.store().setSelectedUser("Labor"));
}

std::function<void(LinkImportTest&)> pathIs(const QString& code, const QString& path)
{
    return [code, path](LinkImportTest& t) { EXPECT_EQ(t.linkPath(code), path); };
}

// The data store's refusal of an import into a user or material that is
// not its selection.
ExpectedEntry unselected(const QString& key, const char* what)
{
    return ExpectedEntry{'E', 26, QStringLiteral("Interfaces/DataInterface/DataStoreParser"), key,
                         QStringLiteral("can proceed only for a selected ") + what};
}

// "Desktop.xml" of "Lab" cannot be replaced: a folder stands in its place.
void blockLabFile(LinkImportTest& t)
{
    const QString file = kLabFolder + QStringLiteral("/Desktop.xml");
    ASSERT_TRUE(QFile::remove(t.root.path(file)));
    ASSERT_TRUE(t.root.write(file + QStringLiteral("/in-the-way"), "folder"));
}

// "Lab" has the links "Picture" and "Twin", whose code the link object
// then changes to "Picture".
void twinPicture(LinkImportTest& t)
{
    ASSERT_TRUE(t.admin().createDesktopLink(kLab, "Picture", DesktopAdmin::LT_Pictures, "Kiln.png"));
    ASSERT_TRUE(t.admin().createDesktopLink(kLab, "Twin", DesktopAdmin::LT_Pictures, "Twin.png"));
    ASSERT_TRUE(t.admin().setSelectedDesktopLink("Twin"));
    AutoGenIf_Link* const link = t.admin().property("currentDesktopLinkAccess").value<AutoGenIf_Link*>();
    ASSERT_NE(link, nullptr);
    link->setDesktopListLinkDescriptionIdentificationCode("Picture");
    ASSERT_TRUE(link->boxOutOfClassMemberToDataObject());
}

// "Lab" lists and holds its links as they were; the picture was copied
// before the failure and stays.
void linksKeptPictureCopied(LinkImportTest& t)
{
    EXPECT_EQ(t.linkNames(), QStringList{"P1"});
    EXPECT_EQ(t.admin().getLinkListByDesktopCode(kLab), QStringList{"P1"});
    EXPECT_EQ(t.root.dir.read(kLabFolder + "/Kiln.png"), t.sourceFile("Kiln.png"));
}

INSTANTIATE_TEST_SUITE_P(
    LinkImport, LinkEdgeTest,
    ::testing::Values(EdgeCase{"EmptyDesktopCode",
                               "Picture",
                               nullptr,
                               plainImport(""),
                               "OIR_Failed",
                               {interfaceEntry("invalid", "qsDesktopCode is empty")},
                               false,
                               [](LinkImportTest& t) { EXPECT_EQ(t.linkNames(), QStringList{"P1"}); }},
                      EdgeCase{"DesktopNotSelected",
                               "Picture",
                               nullptr,
                               plainImport("Start"),
                               "OIR_Failed",
                               {interfaceEntry("Start", "can proceed only for a selected desktop")},
                               false,
                               [](LinkImportTest& t) { EXPECT_EQ(t.linkNames(), QStringList{"P1"}); }},
                      EdgeCase{"ReplaceWithoutALinkOfTheCode",
                               "Picture",
                               nullptr,
                               replacing(false, true),
                               "false",
                               {interfaceEntry("invalid", "no Desktop Link to replace")},
                               true,
                               [](LinkImportTest& t) { EXPECT_FALSE(t.root.dir.exists(kLabFolder + "/Kiln.png")); }},
                      EdgeCase{"MaterialWithAnotherUserSelected",
                               "Layering",
                               selectPanelUser,
                               plainImport(kLab),
                               "OIR_Success",
                               {unselected("Lab_user", "user")},
                               false,
                               pathIs("Layering", "")},
                      EdgeCase{"MaterialWithAnotherUserSelectedUnderANewCode",
                               "Layering",
                               selectPanelUser,
                               changeName(false, false),
                               "true",
                               {unselected("Lab_user", "user")},
                               false,
                               pathIs("Layering", "Labor/Layering")},
                      EdgeCase{"ProgramWithoutItsMaterialSelected",
                               "Wash",
                               [](LinkImportTest& t) { selectOwnUser(t.store()); },
                               plainImport(kLab),
                               "OIR_Success",
                               {unselected("Lab_mat", "material")},
                               false,
                               pathIs("Wash", "")},
                      EdgeCase{"DesktopFileCannotBeWritten",
                               "Picture",
                               blockLabFile,
                               plainImport(kLab),
                               "OIR_Failed",
                               {},
                               false,
                               linksKeptPictureCopied},
                      EdgeCase{"DesktopFileCannotBeWrittenUnderANewCode",
                               "Picture",
                               blockLabFile,
                               changeName(false, false),
                               "false",
                               {},
                               false,
                               linksKeptPictureCopied},
                      // A link of "Lab" was given the code "Picture" of
                      // another through the link object: once the replaced
                      // link is gone it is listed under that code, and the
                      // new link, written and put into the tree, cannot be.
                      EdgeCase{"ReplaceOfACodeHeldTwice",
                               "Picture",
                               twinPicture,
                               replacing(false, true),
                               "false",
                               {interfaceEntry("Picture", "missed to add Program")},
                               true,
                               [](LinkImportTest& t) {
                                   EXPECT_EQ(t.labXml().count("Code=\"Picture\""), 2);
                                   EXPECT_EQ(t.root.dir.read(kLabFolder + "/Kiln.png"), t.sourceFile("Kiln.png"));
                               }},
                      EdgeCase{"CodeOfARemovedLink",
                               "Picture",
                               [](LinkImportTest& t) {
                                   ASSERT_TRUE(t.admin().createDesktopLink(kLab, "Picture", DesktopAdmin::LT_Pictures,
                                                                           "Kiln.png"));
                                   ASSERT_TRUE(t.admin().removeDesktopLink("Picture"));
                               },
                               plainImport(kLab),
                               "OIR_Success",
                               {},
                               false,
                               [](LinkImportTest& t) {
                                   EXPECT_EQ(t.linkNames(), (QStringList{"P1", "Picture"}));
                                   EXPECT_EQ(t.root.dir.read(kLabFolder + "/Kiln.png"), t.sourceFile("Kiln.png"));
                               }},
                      EdgeCase{"ResourceFileMissingFromThePackage",
                               "Gone",
                               [](LinkImportTest& t) {
                                   ASSERT_TRUE(t.source.getDesktopAdmin()->createDesktopLink(
                                       "Start", "Gone", DesktopAdmin::LT_Pdf, "gone.pdf"));
                               },
                               plainImport(kLab),
                               "OIR_Success",
                               {},
                               false,
                               pathIs("Gone", "gone.pdf")}),
    [](const ::testing::TestParamInfo<EdgeCase>& info) { return std::string(info.param.name); });

// --- Resource paths that leave the desktop's folder ---------------------------------

struct OperationCase
{
    const char* name;
    Outcome operation;
    QString failure;
};

// The link "Evil" of "Start" with the path is exported; "Lab" has a link of
// that code, a symbolic link "link" to a folder outside and a file of the
// package's name. Every import fails with the rule's report before anything
// is copied or deleted, and the staging root is gone.
class ResourcePathTest : public LinkImportTest,
                         public ::testing::WithParamInterface<std::tuple<const char*, OperationCase>>
{
};

TEST_P(ResourcePathTest, FailsBeforeAnythingChanges)
{
    const QString path = QString::fromUtf8(std::get<0>(GetParam()));
    const OperationCase& c = std::get<1>(GetParam());
    ASSERT_TRUE(source.getDesktopAdmin()->createDesktopLink("Start", "Evil", DesktopAdmin::LT_Pictures, path));
    const QString package = exported("Evil");
    ASSERT_TRUE(root.write("outside/x.png", "outside"));
    ASSERT_TRUE(QFile::link(root.path("outside"), root.path(kLabFolder + "/link")));
    ASSERT_TRUE(root.write("panel2/x", "beside"));
    ASSERT_TRUE(admin().createDesktopLink(kLab, "Evil", DesktopAdmin::LT_Pictures, "Kiln.png"));
    const QStringList before = listing() + checksumListing(root.path("outside"));
    const QStringList links = linkNames();
    testsupport::QtMessageCapture messages;
    EXPECT_EQ(c.operation(*this, package), c.failure);
    EXPECT_EQ(loggedEntries(messages.messages()).last(),
              interfaceEntry(path, QStringLiteral("resource path outside the desktop folder")));
    EXPECT_EQ(listing() + checksumListing(root.path("outside")), before);
    EXPECT_EQ(linkNames(), links);
    EXPECT_FALSE(QFileInfo::exists(stagingRoot()));
}

INSTANTIATE_TEST_SUITE_P(
    LinkImport, ResourcePathTest,
    ::testing::Combine(::testing::Values("../../x", "/etc/passwd", "sub/../../x", "link/x.png"),
                       ::testing::Values(OperationCase{"Import", plainImport(kLab), "OIR_Failed"},
                                         OperationCase{"ChangeName", changeName(false, false), "false"},
                                         OperationCase{"ChangeNameReplacing", changeName(false, true), "false"},
                                         OperationCase{"Replace", replacing(false, false), "false"},
                                         OperationCase{"ReplaceReplacing", replacing(false, true), "false"})),
    [](const ::testing::TestParamInfo<std::tuple<const char*, OperationCase>>& info) {
        QString path = QString::fromUtf8(std::get<0>(info.param));
        path.replace(QRegularExpression(QStringLiteral("[^A-Za-z]+")), QStringLiteral("_"));
        return QStringLiteral("%1_%2").arg(std::get<1>(info.param).name, path).toStdString();
    });

} // namespace
