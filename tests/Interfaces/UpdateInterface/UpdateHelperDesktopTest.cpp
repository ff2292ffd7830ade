// The desktop packages waiting in the desktop-update folder, on the data
// store and its desktop service inside the simulated platform's root, with
// packages written by the desktop service's own export.

#include "Interfaces/UpdateInterface/UpdateHelper.h"

#include "Interfaces/DataInterface/DataStoreArchive.h"
#include "Interfaces/UpdateInterface/CustomerDesktopUpdateInfo.h"
#include "tests/Interfaces/UpdateInterface/UpdateServiceOnStore.h"
#include "tests/support/EventLogMatch.h"
#include "tests/support/QtMessageCapture.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>
#include <QQmlComponent>
#include <QSignalSpy>

#include <functional>
#include <memory>

// Texts in test messages, as text.
static void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

using testsupport::ExpectedEntry;

const QString kSource = QStringLiteral("Interfaces/UpdateInterface/UpdateHelper");

// One item of the list, as QML reads it.
struct Item
{
    QString desktopCode;
    QString importPath;
    bool removingOld;

    bool operator==(const Item& other) const
    {
        return desktopCode == other.desktopCode && importPath == other.importPath && removingOld == other.removingOld;
    }
};

void PrintTo(const Item& item, std::ostream* os)
{
    *os << '{' << item.desktopCode.toStdString() << ", " << item.importPath.toStdString() << ", "
        << (item.removingOld ? "true" : "false") << '}';
}

class UpdateHelperDesktopTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(bench.start());
        serviceEntries();
    }

    UpdateHelper& service() { return bench.service(); }
    DesktopAdmin& desktops() { return bench.desktops(); }
    QString updates() const { return bench.path(UpdateHelper::DESKTOP_UPDATE_DIRECTORY); }
    QString package(const QString& name) const { return updates() + QLatin1Char('/') + name; }
    QString stagingRoot() const { return DataStoreArchive::stagingRoot(); }

    // A new desktop of the code exported as "<name>.2kxd" into the update
    // folder; the desktop stays installed unless it is to be removed.
    void exportDesktop(const QString& code, const QString& name, bool keepInstalled)
    {
        ASSERT_TRUE(QDir().mkpath(updates()));
        ASSERT_TRUE(desktops().createDesktop(code));
        ASSERT_TRUE(desktops().exportDesktop(updates(), code, name));
        if (!keepInstalled) {
            ASSERT_TRUE(desktops().removeDesktop(code));
        }
    }

    std::vector<Item> items()
    {
        QQmlListProperty<CustomerDesktopUpdateInfo> list = service().customDesktopUpdateChanges();
        std::vector<Item> read;
        for (int i = 0; i < list.count(&list); ++i) {
            CustomerDesktopUpdateInfo* item = list.at(&list, i);
            read.push_back({item->getDesktopCode(), item->getImportPath(), item->getRemovingOld()});
        }
        return read;
    }

    // The reports of the update service since the last call.
    QList<ExpectedEntry> serviceEntries()
    {
        QList<ExpectedEntry> entries;
        for (const QJsonValue& value : bench.store().getEventLogAsJson().value(QStringLiteral("dump")).toArray()) {
            const QJsonObject entry = value.toObject();
            if (entry.value(QStringLiteral("source")).toString() == kSource)
                entries.append({entry.value(QStringLiteral("level")).toString().toLatin1().at(0),
                                entry.value(QStringLiteral("code")).toInt(), kSource,
                                entry.value(QStringLiteral("key")).toString(),
                                entry.value(QStringLiteral("hint")).toString()});
        }
        return entries;
    }

    UpdateServiceOnStore bench;
};

// Packages in name order whatever their case; one whose code is installed
// would replace that desktop. Two packages of one base are staged one
// after the other in the same emptied folder and keep their own desktops.
TEST_F(UpdateHelperDesktopTest, FolderGivesTheValidPackagesInNameOrder)
{
    exportDesktop(QStringLiteral("Fresh"), QStringLiteral("a"), false);
    exportDesktop(QStringLiteral("Installed"), QStringLiteral("b"), true);
    exportDesktop(QStringLiteral("LabOne"), QStringLiteral("Lab.v1"), false);
    exportDesktop(QStringLiteral("LabTwo"), QStringLiteral("Lab.v2"), false);
    ASSERT_TRUE(bench.write(UpdateHelper::DESKTOP_UPDATE_DIRECTORY + QStringLiteral("/c.txt"), "not a package"));
    const QStringList files = QDir(updates()).entryList(QDir::Files, QDir::Name);
    QSignalSpy changed(&service(), &UpdateHelper::customDesktopUpdateChangesChanged);
    testsupport::QtMessageCapture messages;

    EXPECT_TRUE(service().checkForDesktopUpdates());
    EXPECT_EQ(items(), (std::vector<Item>{{"Fresh", package("a.2kxd"), false},
                                          {"Installed", package("b.2kxd"), true},
                                          {"LabOne", package("Lab.v1.2kxd"), false},
                                          {"LabTwo", package("Lab.v2.2kxd"), false}}));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_FALSE(QFileInfo::exists(stagingRoot()));
    EXPECT_EQ(QDir(updates()).entryList(QDir::Files, QDir::Name), files);
    EXPECT_FALSE(messages.contains(QLatin1Char('\'') + kSource + QLatin1Char('\'')));
    // An item carries what the desktop import takes.
    EXPECT_EQ(desktops().importDesktop(items().at(0).importPath), DesktopAdmin::OIR_Success);
}

// A package without "Desktop.xml" gives no item and no report, and stops
// none of the others; one that cannot be read is reported under the update
// service's name. (It comes last: the engine's reading of a desktop file
// flushes the collector.)
TEST_F(UpdateHelperDesktopTest, UnusablePackagesGiveNoItem)
{
    ASSERT_TRUE(bench.write(QStringLiteral("/outside/readme.txt"), "no desktop here"));
    ASSERT_TRUE(QDir().mkpath(updates()));
    ASSERT_TRUE(bench.store().getDataStoreArchive()->exportFolder(package(QStringLiteral("a.2kxd")), QString(), true,
                                                                  bench.path(QStringLiteral("/outside"))));
    exportDesktop(QStringLiteral("Fresh"), QStringLiteral("b"), false);
    ASSERT_TRUE(bench.write(UpdateHelper::DESKTOP_UPDATE_DIRECTORY + QStringLiteral("/x.2kxd"), "not a tar"));
    serviceEntries();

    EXPECT_TRUE(service().checkForDesktopUpdates());
    EXPECT_EQ(items(), (std::vector<Item>{{"Fresh", package("b.2kxd"), false}}));
    EXPECT_EQ(serviceEntries(), (QList<ExpectedEntry>{
                                    {'W', 27, kSource, package("x.2kxd"), "package cannot be read"},
                                    {'W', 27, kSource, package("x.2kxd"), "import failed - not able to import file"},
                                }));
    EXPECT_FALSE(QFileInfo::exists(stagingRoot()));
}

// Without the folder the list is still emptied, the staging root still
// removed and the change still announced.
TEST_F(UpdateHelperDesktopTest, MissingFolderEmptiesTheList)
{
    exportDesktop(QStringLiteral("Fresh"), QStringLiteral("a"), false);
    ASSERT_TRUE(service().checkForDesktopUpdates());
    ASSERT_EQ(items().size(), 1u);
    QQmlListProperty<CustomerDesktopUpdateInfo> list = service().customDesktopUpdateChanges();
    const QPointer<CustomerDesktopUpdateInfo> old = list.at(&list, 0);
    ASSERT_TRUE(QDir(updates()).removeRecursively());
    ASSERT_TRUE(bench.write(DataStoreArchive::unTarUserDestination + QStringLiteral("/left/over.xml"), "x"));
    QSignalSpy changed(&service(), &UpdateHelper::customDesktopUpdateChangesChanged);

    EXPECT_FALSE(service().checkForDesktopUpdates());
    EXPECT_TRUE(items().empty());
    EXPECT_EQ(changed.count(), 1);
    EXPECT_FALSE(QFileInfo::exists(stagingRoot()));
    // The old item goes once the event loop has run.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(old.isNull());
}

TEST_F(UpdateHelperDesktopTest, EmptyFolderGivesAnEmptyList)
{
    ASSERT_TRUE(QDir().mkpath(updates()));
    QSignalSpy changed(&service(), &UpdateHelper::customDesktopUpdateChangesChanged);
    EXPECT_TRUE(service().checkForDesktopUpdates());
    EXPECT_TRUE(items().empty());
    EXPECT_EQ(changed.count(), 1);
}

TEST_F(UpdateHelperDesktopTest, RemovalTakesTheFolderAndEmptiesTheList)
{
    // The platform lays the folder out; without it there is nothing to remove.
    ASSERT_TRUE(QDir(updates()).removeRecursively());
    QSignalSpy changed(&service(), &UpdateHelper::customDesktopUpdateChangesChanged);
    EXPECT_FALSE(service().removeDesktopUpdates());
    EXPECT_EQ(changed.count(), 0);

    exportDesktop(QStringLiteral("Fresh"), QStringLiteral("a"), false);
    ASSERT_TRUE(service().checkForDesktopUpdates());
    ASSERT_EQ(items().size(), 1u);
    changed.clear();
    EXPECT_TRUE(service().removeDesktopUpdates());
    EXPECT_FALSE(QFileInfo::exists(updates()));
    EXPECT_TRUE(items().empty());
    EXPECT_EQ(changed.count(), 1);
}

// A folder that is a symbolic link loses the link, never what it points to.
TEST_F(UpdateHelperDesktopTest, RemovalOfALinkedFolderKeepsItsTarget)
{
    const QString outside = bench.platformRoot.dir().filePath(QStringLiteral("outside"));
    ASSERT_TRUE(bench.platformRoot.dir().write(QStringLiteral("outside/kept.2kxd"), "kept"));
    ASSERT_TRUE(QDir(updates()).removeRecursively());
    ASSERT_TRUE(QDir().mkpath(QFileInfo(updates()).absolutePath()));
    ASSERT_TRUE(QFile::link(outside, updates()));
    EXPECT_TRUE(service().removeDesktopUpdates());
    EXPECT_FALSE(QFileInfo(updates()).isSymLink());
    EXPECT_EQ(bench.platformRoot.dir().read(QStringLiteral("outside/kept.2kxd")), QByteArray("kept"));
}

TEST(CustomerDesktopUpdateInfoTest, SettersAnnounceChangesOnly)
{
    CustomerDesktopUpdateInfo item;
    EXPECT_EQ(item.getDesktopCode(), QString());
    EXPECT_EQ(item.getImportPath(), QString());
    EXPECT_FALSE(item.getRemovingOld());
    const struct
    {
        const char* name;
        std::function<void()> same;
        std::function<void()> change;
        void (CustomerDesktopUpdateInfo::*signal)();
    } cases[] = {
        {"desktopCode", [&] { item.setDesktopCode(QString()); }, [&] { item.setDesktopCode(QStringLiteral("Lab")); },
         &CustomerDesktopUpdateInfo::desktopCodeChanged},
        {"importPath", [&] { item.setImportPath(QString()); }, [&] { item.setImportPath(QStringLiteral("/a.2kxd")); },
         &CustomerDesktopUpdateInfo::importPathChanged},
        {"removingOld", [&] { item.setRemovingOld(false); }, [&] { item.setRemovingOld(true); },
         &CustomerDesktopUpdateInfo::removingOldChanged},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        QSignalSpy spy(&item, test.signal);
        test.same();
        EXPECT_EQ(spy.count(), 0);
        test.change();
        EXPECT_EQ(spy.count(), 1);
        test.change();
        EXPECT_EQ(spy.count(), 1);
    }
    EXPECT_EQ(item.getDesktopCode(), QStringLiteral("Lab"));
    EXPECT_EQ(item.getImportPath(), QStringLiteral("/a.2kxd"));
    EXPECT_TRUE(item.getRemovingOld());
}

// QML reads the list of "updateInterface" and the items' properties, and
// may not create an item.
TEST_F(UpdateHelperDesktopTest, QmlReadsTheItems)
{
    exportDesktop(QStringLiteral("Fresh"), QStringLiteral("a"), false);
    exportDesktop(QStringLiteral("Installed"), QStringLiteral("b"), true);
    ASSERT_TRUE(service().checkForDesktopUpdates());
    QQmlComponent reader(&bench.engine);
    reader.setData("import QtQml 2.15\n"
                   "QtObject {\n"
                   "    property var read: {\n"
                   "        var list = updateInterface.customDesktopUpdateChanges, out = [];\n"
                   "        for (var i = 0; i < list.length; ++i)\n"
                   "            out.push([list[i].desktopCode, list[i].importPath, list[i].removingOld].join('|'));\n"
                   "        return out;\n"
                   "    }\n"
                   "}\n",
                   QUrl());
    const std::unique_ptr<QObject> object(reader.create());
    ASSERT_TRUE(object) << reader.errorString().toStdString();
    EXPECT_EQ(object->property("read").toStringList(),
              (QStringList{"Fresh|" + package("a.2kxd") + "|false", "Installed|" + package("b.2kxd") + "|true"}));

    QQmlComponent creator(&bench.engine);
    creator.setData("import CustomerDesktopUpdateInfo 1.0\nUpdateHelper {}\n", QUrl());
    EXPECT_TRUE(creator.isError());
    EXPECT_TRUE(creator.errorString().contains(QLatin1String("unexpected error")))
        << creator.errorString().toStdString();
}

} // namespace
