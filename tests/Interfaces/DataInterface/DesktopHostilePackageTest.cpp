// Exchange packages from outside that try to change more than their
// target, one row each, over a copy of the sample data with "Lab" selected,
// where the link packages land. Each row spoils sound packages made by the
// panel's own export (a desktop, a link and a user with its desktops) and
// is imported by every operation that accepts the package's suffix; the
// rows against the listing also spoil the desktop package inside a
// user-and-desktops package. Each import fails as a bad package does, and
// nothing of the test root outside the staging root is written, made or
// deleted. The sound packages, also
// over stale files of an earlier import, import and change only the
// desktops and users.

#include "Interfaces/DataInterface/DataStoreAccess.h"
#include "Interfaces/DataInterface/DataStoreArchive.h"
#include "Interfaces/DataInterface/DataStoreParser.h"
#include "Interfaces/DataInterface/DesktopAdmin.h"
#include "platform/SystemPaths.h"
#include "tests/Interfaces/DataInterface/SampleDesktops.h"
#include "tests/Interfaces/DataInterface/StoreRoot.h"
#include "tests/support/HostilePackage.h"
#include "tests/support/QtMessageCapture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QQmlEngine>
#include <QRegularExpression>

#include <algorithm>
#include <functional>

#include <unistd.h>

// Texts in test messages, as text.
static void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

using datastoretest::StoreRoot;
using testsupport::HostilePackage;

const QString kDesktopXml = QStringLiteral("Desktop.xml");
const QString kStagingRoot = QStringLiteral("data/tmp");
const qint64 kMiB = 1024 * 1024;

// The package kinds; InnerDesktop is a user-and-desktops package whose
// desktop package inside is spoiled.
enum class Suffix
{
    Desktop,
    Desktop2,
    Link,
    UserAndDesktops,
    InnerDesktop
};

const char* suffixText(Suffix suffix)
{
    switch (suffix) {
    case Suffix::Desktop:
        return "2kxd";
    case Suffix::Desktop2:
        return "2kxd2";
    case Suffix::Link:
        return "2kxdl";
    case Suffix::UserAndDesktops:
    case Suffix::InnerDesktop:
        return "2kxud";
    }
    return "";
}

const Suffix kAllSuffixes[] = {Suffix::Desktop, Suffix::Desktop2, Suffix::Link, Suffix::UserAndDesktops};

// One import operation over a package path; true when it reports success.
// The operations run in the order given; a sound package succeeds unless
// its desktop or link is already there.
struct Operation
{
    const char* name;
    Suffix suffix;
    std::function<bool(DesktopAdmin&, const QString& path)> run;
    bool soundSucceeds = true;
};

// An import through the meta-object, as QML calls it; a result the method
// does not give counts as success, so that a missing method fails the row.
DesktopAdmin::OvenImportResult importResult(DesktopAdmin& admin, const char* method, const QString& path)
{
    DesktopAdmin::OvenImportResult result = DesktopAdmin::OIR_Success;
    if (!QMetaObject::invokeMethod(&admin, method, Qt::DirectConnection,
                                   Q_RETURN_ARG(DesktopAdmin::OvenImportResult, result), Q_ARG(QString, path)))
        ADD_FAILURE() << method << " cannot be invoked";
    return result;
}

bool importAccepted(DesktopAdmin& admin, const char* method, const QString& path)
{
    bool accepted = true;
    if (!QMetaObject::invokeMethod(&admin, method, Qt::DirectConnection, Q_RETURN_ARG(bool, accepted),
                                   Q_ARG(QString, path)))
        ADD_FAILURE() << method << " cannot be invoked";
    return accepted;
}

std::vector<Operation> desktopOperations(Suffix suffix)
{
    return {
        {"importDesktop", suffix,
         [](DesktopAdmin& a, const QString& p) {
             return importResult(a, "importDesktop", p) == DesktopAdmin::OIR_Success;
         }},
        {"importChangeNameDesktop", suffix,
         [](DesktopAdmin& a, const QString& p) { return importAccepted(a, "importChangeNameDesktop", p); }},
        {"importReplaceDesktop", suffix,
         [](DesktopAdmin& a, const QString& p) { return importAccepted(a, "importReplaceDesktop", p); }},
    };
}

std::vector<Operation> operations()
{
    std::vector<Operation> all = desktopOperations(Suffix::Desktop);
    for (const Operation& operation : desktopOperations(Suffix::Desktop2))
        all.push_back(operation);
    all[3].soundSucceeds = false; // "Evil" came with the ".2kxd"
    // Into the selected desktop "Lab"; once the first import brought the
    // picture, the others ignore or replace it.
    const QString lab = QStringLiteral("Lab");
    all.push_back({"importDesktopLink", Suffix::Link, [lab](DesktopAdmin& a, const QString& p) {
                       return a.importDesktopLink(lab, p) == DesktopAdmin::OIR_Success;
                   }});
    for (const bool replace : {false, true}) {
        all.push_back({replace ? "importChangeNameDesktopLink replacing" : "importChangeNameDesktopLink ignoring",
                       Suffix::Link, [lab, replace](DesktopAdmin& a, const QString& p) {
                           return a.importChangeNameDesktopLink(lab, p, !replace, replace);
                       }});
        all.push_back({replace ? "importReplaceDesktopLink replacing" : "importReplaceDesktopLink ignoring",
                       Suffix::Link, [lab, replace](DesktopAdmin& a, const QString& p) {
                           return a.importReplaceDesktopLink(lab, p, !replace, replace);
                       }});
    }
    for (const Suffix suffix : {Suffix::UserAndDesktops, Suffix::InnerDesktop}) {
        all.push_back({suffix == Suffix::InnerDesktop ? "importUserAndDesktops, desktop package inside"
                                                      : "importUserAndDesktops",
                       suffix, [](DesktopAdmin& a, const QString& p) {
                           return importResult(a, "importUserAndDesktops", p) == DesktopAdmin::OIR_Success;
                       }});
    }
    return all;
}

class HostilePackageTest;

struct HostileCase
{
    const char* name;
    std::vector<Suffix> suffixes;
    // Spoils the sound package of the suffix.
    std::function<void(HostilePackageTest&, HostilePackage&)> spoil;
    // The reason the refusal reports; empty: none checked.
    QString refusal = QString();
    // Runs before each import.
    std::function<void(HostilePackageTest&)> prepare = nullptr;
    // The package's base; empty: that of the sound package.
    QString base = QString();
    // The package is sound: it imports as the panel's own does.
    bool sound = false;
};

void PrintTo(const HostileCase& c, std::ostream* os)
{
    *os << c.name;
}

class HostilePackageTest : public ::testing::TestWithParam<HostileCase>
{
protected:
    static void SetUpTestSuite() { DesktopAdmin::registerQmlTypes(); }

    void SetUp() override
    {
        root.copySampleSystem();
        ASSERT_TRUE(desktoptest::copySampleDesktops(root));
        ASSERT_TRUE(root.init(access));
        ASSERT_EQ(admin()->property("selectedDesktop").toString(), QStringLiteral("Start"));
        ASSERT_TRUE(QDir().mkpath(source()));
        ASSERT_TRUE(root.write(QStringLiteral("outside/secret.txt"), "secret"));
        ASSERT_TRUE(admin()->addDesktopToUser(QStringLiteral("Labor"), QStringLiteral("Lab")));
        ASSERT_TRUE(admin()->exportDesktop(source(), QStringLiteral("Lab"), QStringLiteral("Evil")));
        ASSERT_TRUE(admin()->exportDesktop2(source(), QStringLiteral("Lab"), QStringLiteral("Evil")));
        ASSERT_TRUE(admin()->exportDesktopLink(source(), QStringLiteral("Start"), QStringLiteral("Picture"),
                                               QStringLiteral("Evil")));
        ASSERT_TRUE(admin()->exportUserAndDesktops(source(), QStringLiteral("Labor"), QStringLiteral("Evil")));
        ASSERT_TRUE(QDir().mkpath(stick()));
        ASSERT_TRUE(admin()->setSelectedDesktop(QStringLiteral("Lab")));
    }

public:
    DesktopAdmin* admin() { return access.getDesktopAdmin(); }
    // Where the sound packages are written, outside the checked tree.
    QString source() const { return root.path(kStagingRoot + QStringLiteral("-source")); }
    QString stick() const { return root.path(QStringLiteral("media/sda1")); }
    QString outside(const QString& name) const { return root.path(QStringLiteral("outside/") + name); }

    // The sound package of the suffix; a desktop package holds "Lab" as the
    // new desktop "Evil".
    HostilePackage sound(Suffix suffix)
    {
        HostilePackage package;
        EXPECT_TRUE(package.read(source() + QStringLiteral("/Evil.") + suffixText(suffix)));
        HostilePackage::Member* desktop = package.member(kDesktopXml);
        if (desktop && (suffix == Suffix::Desktop || suffix == Suffix::Desktop2))
            desktop->content.replace("<Identification Code=\"Lab\"", "<Identification Code=\"Evil\"");
        return package;
    }

    // The sound package of the suffix spoiled as the row says; for
    // InnerDesktop the desktop package "Lab.2kxd" inside the user's
    // package, passed through a file beside the sound packages.
    HostilePackage spoiled(const HostileCase& row, Suffix suffix);

    // Every file and folder of the test root but the staging root and the
    // sound packages, with checksums.
    QStringList rootListing() const
    {
        QStringList listing = desktoptest::checksumListing(root.dir.path());
        listing.erase(std::remove_if(listing.begin(), listing.end(),
                                     [](const QString& line) { return line.startsWith(kStagingRoot); }),
                      listing.end());
        return listing;
    }

    // The lists QML sees: desktops, the selected desktop's links, and the
    // data store's users, materials and programs.
    QStringList lists()
    {
        QStringList all;
        for (QObject* object : {static_cast<QObject*>(admin()), static_cast<QObject*>(access.getDataStoreParser())}) {
            for (const char* name :
                 {"desktopNames", "desktopLinkNames", "userNames", "materialNames", "programNames"}) {
                const QVariant value = object->property(name);
                if (value.isValid())
                    all << QString::fromLatin1(name) + ": " + value.toStringList().join(',');
            }
        }
        return all;
    }

    StoreRoot root;
    QQmlEngine engine;
    DataStoreAccess access{&engine};
};

// --- Spoiling ---------------------------------------------------------------

void addMember(HostilePackage& package, HostilePackage::Kind kind, const QString& path,
               const QByteArray& content = QByteArray())
{
    package.add({kind, path, content});
}

// Edits "Desktop.xml" of the package.
void editDesktop(HostilePackage& package, const std::function<void(QByteArray&)>& edit)
{
    HostilePackage::Member* desktop = package.member(kDesktopXml);
    ASSERT_NE(desktop, nullptr);
    edit(desktop->content);
}

// A document type declaration after the XML declaration, and a reference
// to its entity in the desktop's note.
void withEntity(HostilePackage& package, const QByteArray& declarations, const QByteArray& reference)
{
    editDesktop(package, [&](QByteArray& xml) {
        const int prolog = xml.indexOf("?>") + 2;
        xml.insert(prolog, "\n<!DOCTYPE ns:Desktop [" + declarations + "]>");
        xml.replace(xml.indexOf("<Note>"), 6, "<Note>" + reference);
    });
}

QByteArray entityBomb()
{
    QByteArray declarations = "<!ENTITY e0 \"boom\">";
    for (int level = 1; level <= 9; ++level) {
        QByteArray value;
        for (int i = 0; i < 10; ++i)
            value += "&e" + QByteArray::number(level - 1) + ";";
        declarations += "<!ENTITY e" + QByteArray::number(level) + " \"" + value + "\">";
    }
    return declarations;
}

// The link's resource path (and origin) of a link package.
void linkPath(HostilePackage& package, const QByteArray& path)
{
    editDesktop(package, [&](QByteArray& xml) {
        xml.replace("Path=\"Kiln.png\"", "Path=\"" + path + "\"");
        xml.replace("Orig=\"Kiln.png\"", "Orig=\"" + path + "\"");
    });
}

// Files of an earlier import left in every staging folder a package of base
// "Evil" may use.
void staleStaging(HostilePackageTest& t)
{
    for (const char* folder : {"2kxd.stage/Evil", "2kxdl.stage/Evil", "2kxud.stage/Evil", "Evil"}) {
        ASSERT_TRUE(t.root.write(kStagingRoot + '/' + folder + "/stale.txt", "stale"));
        ASSERT_TRUE(t.root.write(kStagingRoot + '/' + folder + "/Evil.2kxu", "stale"));
    }
}

HostilePackage HostilePackageTest::spoiled(const HostileCase& row, Suffix suffix)
{
    HostilePackage package = sound(suffix);
    if (!row.spoil)
        return package;
    if (suffix != Suffix::InnerDesktop) {
        row.spoil(*this, package);
        return package;
    }
    HostilePackage::Member* const member = package.member(QStringLiteral("Lab.2kxd"));
    QFile file(source() + QStringLiteral("/inner.2kxd"));
    HostilePackage inner;
    if (!member || !file.open(QIODevice::WriteOnly) || file.write(member->content) != member->content.size()) {
        ADD_FAILURE() << "no desktop package inside";
        return package;
    }
    file.close();
    EXPECT_TRUE(inner.read(file.fileName()));
    row.spoil(*this, inner);
    EXPECT_TRUE(inner.write(file.fileName()));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    member->content = file.readAll();
    return package;
}

const std::vector<Suffix> kLinkOnly = {Suffix::Link};
const std::vector<Suffix> kEvery(std::begin(kAllSuffixes), std::end(kAllSuffixes));
// Every kind, and the desktop package inside a user-and-desktops package.
const std::vector<Suffix> kEveryAndInner = {Suffix::Desktop, Suffix::Desktop2, Suffix::Link, Suffix::UserAndDesktops,
                                            Suffix::InnerDesktop};

const HostileCase kCases[] = {
    {"SoundPackage", kEvery, nullptr, QString(), nullptr, QString(), true},
    {"MembersLeavingTheFolder", kEveryAndInner,
     [](HostilePackageTest&, HostilePackage& p) {
         p.file("../../evil", "evil");
         p.file("../../../../evil", "evil");
     },
     "package entry leaves its folder: ../../evil"},
    {"AbsoluteMember", kEveryAndInner,
     [](HostilePackageTest& t, HostilePackage& p) { p.file("/abs/x", "evil").file(t.outside("abs"), "evil"); },
     "package entry leaves its folder: /abs/x"},
    {"SymbolicLink", kEveryAndInner,
     [](HostilePackageTest& t, HostilePackage& p) {
         addMember(p, HostilePackage::Kind::SymLink, "linked", t.outside("").toUtf8());
         p.file("linked/evil", "evil");
     },
     "package entry is a symbolic link: linked"},
    {"HardLinkToAFileOutside", kEveryAndInner,
     [](HostilePackageTest& t, HostilePackage& p) {
         addMember(p, HostilePackage::Kind::HardLink, "linked", t.outside("secret.txt").toUtf8());
     },
     "package entry is a hard link: linked"},
    {"Fifo", kEvery, [](HostilePackageTest&, HostilePackage& p) { addMember(p, HostilePackage::Kind::Fifo, "pipe"); },
     "package entry is no file or folder: pipe"},
    {"DeviceNode", kEveryAndInner,
     [](HostilePackageTest&, HostilePackage& p) { addMember(p, HostilePackage::Kind::Device, "null"); },
     "package entry is no file or folder: null"},
    {"TooManyEntries", kEvery,
     [](HostilePackageTest&, HostilePackage& p) { p.files("many/f", DataStoreArchive::mciPackageEntryLimit); },
     "package holds more than 8192 entries"},
    {"TooManyBytes", kEvery,
     [](HostilePackageTest&, HostilePackage& p) {
         for (int i = 0; i < 5; ++i)
             p.add({HostilePackage::Kind::Sparse, "big" + QString::number(i), "x", 60 * kMiB});
     },
     "package holds more than 268435456 bytes"},
    {"TooLargeAMember", kEveryAndInner,
     [](HostilePackageTest&, HostilePackage& p) {
         p.add({HostilePackage::Kind::Sparse, "big", "x", DataStoreArchive::mciPackageMemberLimit + 1});
     },
     "package member larger than 67108864 bytes: big"},
    {"StaleStagingFolder", kEvery, nullptr, QString(), staleStaging, QString(), true},
    {"DesktopNotWellFormed",
     {Suffix::Desktop, Suffix::Desktop2, Suffix::Link},
     [](HostilePackageTest&, HostilePackage& p) { editDesktop(p, [](QByteArray& xml) { xml.chop(xml.size() / 2); }); }},
    {"DesktopWithAnEntityBomb",
     {Suffix::Desktop, Suffix::Desktop2, Suffix::Link},
     [](HostilePackageTest&, HostilePackage& p) { withEntity(p, entityBomb(), "&e9;"); }},
    {"DesktopWithAnExternalEntity",
     {Suffix::Desktop, Suffix::Desktop2, Suffix::Link},
     [](HostilePackageTest& t, HostilePackage& p) {
         withEntity(p, "<!ENTITY secret SYSTEM \"file://" + t.outside("secret.txt").toUtf8() + "\">", "&secret;");
     }},
    {"DesktopFailingValidation",
     {Suffix::Desktop, Suffix::Desktop2, Suffix::Link},
     [](HostilePackageTest&, HostilePackage& p) {
         editDesktop(p, [](QByteArray& xml) {
             xml = QString::fromUtf8(xml).replace(QRegularExpression("Type=\"\\w+\""), "Type=\"virus\"").toUtf8();
         });
     }},
    {"LinkPathLeavingTheFolder", kLinkOnly, [](HostilePackageTest&, HostilePackage& p) { linkPath(p, "../../x"); }},
    {"LinkPathAbsolute", kLinkOnly, [](HostilePackageTest&, HostilePackage& p) { linkPath(p, "/etc/passwd"); }},
    {"LinkPathLeavingThroughASubFolder", kLinkOnly,
     [](HostilePackageTest&, HostilePackage& p) { linkPath(p, "sub/../../x"); }},
    {"LinkPathThroughASymbolicLink", kLinkOnly,
     [](HostilePackageTest&, HostilePackage& p) { linkPath(p, "linked/Kiln.png"); }, QString(),
     [](HostilePackageTest& t) {
         const QString link = t.root.path(StoreRoot::mcqsDesktops + "/Lab/linked");
         if (!QFileInfo(link).isSymLink()) {
             ASSERT_EQ(::symlink(t.outside("").toLocal8Bit().constData(), link.toLocal8Bit().constData()), 0);
         }
     }},
    {"BaseWithAControlCharacter", kEvery, nullptr, "import failed - empty desktop node", nullptr,
     QStringLiteral("Ev\x01il")},
};

TEST_P(HostilePackageTest, ChangesNothingButItsTarget)
{
    const HostileCase& c = GetParam();
    for (const Operation& operation : operations()) {
        if (std::find(c.suffixes.begin(), c.suffixes.end(), operation.suffix) == c.suffixes.end())
            continue;
        SCOPED_TRACE(std::string(operation.name) + " ." + suffixText(operation.suffix));
        const HostilePackage package = spoiled(c, operation.suffix);
        const QString path =
            stick() + '/' + (c.base.isEmpty() ? QStringLiteral("Evil") : c.base) + '.' + suffixText(operation.suffix);
        ASSERT_TRUE(package.write(path));
        if (c.prepare)
            c.prepare(*this);
        ASSERT_FALSE(HasFatalFailure());
        const QStringList listingBefore = rootListing();
        const QStringList listsBefore = lists();

        testsupport::QtMessageCapture messages;
        EXPECT_EQ(operation.run(*admin(), path), c.sound && operation.soundSucceeds);
        if (!c.refusal.isEmpty()) {
            EXPECT_TRUE(messages.contains(c.refusal)) << c.refusal.toStdString();
        }

        const QStringList changed = desktoptest::changedPaths(listingBefore, rootListing());
        if (c.sound) {
            for (const QString& line : changed) {
                EXPECT_TRUE(line.startsWith(StoreRoot::mcqsDesktops) || line.startsWith(StoreRoot::mcqsUsers))
                    << line.toStdString();
                EXPECT_FALSE(line.contains(QStringLiteral("stale"))) << line.toStdString();
            }
        } else {
            EXPECT_EQ(changed, QStringList());
            EXPECT_EQ(lists(), listsBefore);
        }
        EXPECT_FALSE(QFileInfo::exists(outside("abs")));
        EXPECT_EQ(root.dir.read(QStringLiteral("outside/secret.txt")), QByteArray("secret"));
        ASSERT_TRUE(QFile::remove(path));
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, HostilePackageTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<HostileCase>& info) { return info.param.name; });

} // namespace
