// The users' desktop lists kept by the desktop service: added and removed
// entries, their reports, and the user file written after each change.

#include "Interfaces/DataInterface/DataStoreAccess.h"
#include "Interfaces/DataInterface/DesktopAdmin.h"
#include "tests/Interfaces/DataInterface/DesktopRoot.h"
#include "tests/Interfaces/DataInterface/StoreRoot.h"
#include "tests/support/QtMessageCapture.h"

#include <gtest/gtest.h>

#include <QQmlEngine>

#include <functional>

namespace {

using datastoretest::loggedEntries;
using datastoretest::StoreRoot;
using desktoptest::desktopEntry;
using testsupport::ExpectedEntry;

// U1's user file. Its bytes are compared before and after to prove a refused change writes
// nothing.
const QString kUserFile = QStringLiteral("system/user/U1/User.xml");

// The user U1 with the desktop list, beside the desktops Alpha and Beta.
class UserDesktopsTest : public ::testing::Test
{
protected:
    // Writes one CondDesktop element per code, in the given order. Codes need not name a listed
    // desktop, as "Gone" and "alpha" show.
    void start(const QStringList& desktops)
    {
        QString list;
        for (const QString& code : desktops)
            list += QStringLiteral("<CondDesktop>%1</CondDesktop>").arg(code);
        ASSERT_TRUE(root.write(kUserFile, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<User>" + list.toUtf8() +
                                              "<Identification Code=\"U1\"/><Presentation Order=\"1\"/></User>\n"));
        ASSERT_TRUE(root.writeSettings(QString(), QStringLiteral("<GuiType>1</GuiType>")));
        ASSERT_TRUE(desktoptest::writeDesktop(root, "A", "Alpha", 1, {}));
        ASSERT_TRUE(desktoptest::writeDesktop(root, "B", "Beta", 2, {}));
        ASSERT_TRUE(root.write(StoreRoot::mcqsDesktops + "/DesktopCollection.xml", "<DesktopCollection/>"));
        // Init comes last so start-up reads every file written above.
        ASSERT_TRUE(root.init(access));
    }

    DesktopAdmin& admin() { return *access.getDesktopAdmin(); }

    // The list as the next start-up reads it from the user file.
    QStringList storedList()
    {
        // A second engine and access over the same root read the user file afresh. This shows what
        // was written, not what is held in memory.
        QQmlEngine nextEngine;
        DataStoreAccess next(&nextEngine);
        if (!root.init(next))
            return {QStringLiteral("init failed")};
        return next.getDesktopAdmin()->getDesktopsFromUser(QStringLiteral("U1"));
    }

    StoreRoot root;
    QQmlEngine engine;
    DataStoreAccess access{&engine};
};

// A case gives the list written before, the operation, its expected result, the list after, and
// the reports logged.
struct ListCase
{
    const char* name;
    QStringList before;
    std::function<bool(DesktopAdmin&)> operation;
    bool result;
    QStringList after;
    QList<ExpectedEntry> entries;
};

void PrintTo(const ListCase& c, std::ostream* os)
{
    *os << c.name;
}

bool add(DesktopAdmin& admin, const char* user, const char* desktop)
{
    return admin.addDesktopToUser(QString::fromUtf8(user), QString::fromUtf8(desktop));
}

bool remove(DesktopAdmin& admin, const char* user, const char* desktop)
{
    return admin.removeDesktopFromUser(QString::fromUtf8(user), QString::fromUtf8(desktop));
}

class UserDesktopListTest : public UserDesktopsTest, public ::testing::WithParamInterface<ListCase>
{
};

// Each change is in memory and in the user file at once; a refused one
// writes nothing.
TEST_P(UserDesktopListTest, ChangesListAndFile)
{
    const ListCase& c = GetParam();
    start(c.before);
    const QByteArray fileBefore = root.dir.read(kUserFile);
    // Created just before the operation, so setup messages are not compared.
    testsupport::QtMessageCapture messages;
    EXPECT_EQ(c.operation(admin()), c.result);
    EXPECT_EQ(loggedEntries(messages.messages()), c.entries);
    EXPECT_EQ(admin().getDesktopsFromUser(QStringLiteral("U1")), c.after);
    // When the list does not change, the file must stay byte for byte the same, whether the change
    // was refused or not.
    if (c.after == c.before) {
        EXPECT_EQ(root.dir.read(kUserFile), fileBefore);
    }
    // Checked in every case, so each accepted change must already be in the file.
    EXPECT_EQ(storedList(), c.after);
}

const QString kAlreadyListed = QStringLiteral("desktop is already in User-Desktop-List");

// AddTwice succeeds once, then is refused and keeps a single Alpha. AddComparesExactly shows codes
// are case-sensitive ("alpha" and "Alpha" both stay). RemoveFirstOfTwo turns {Alpha, Beta, Alpha}
// into {Beta, Alpha}. RemoveDeletedDesktop shows a code with no desktop can still be removed.
INSTANTIATE_TEST_SUITE_P(
    Cases, UserDesktopListTest,
    ::testing::Values(
        ListCase{"AddToEmptyList", {}, [](DesktopAdmin& a) { return add(a, "U1", "Beta"); }, true, {"Beta"}, {}},
        ListCase{
            "AddAppends", {"Beta"}, [](DesktopAdmin& a) { return add(a, "U1", "Alpha"); }, true, {"Beta", "Alpha"}, {}},
        ListCase{"AddTwice",
                 {},
                 [](DesktopAdmin& a) { return add(a, "U1", "Alpha") && add(a, "U1", "Alpha"); },
                 false,
                 {"Alpha"},
                 {desktopEntry('E', 26, "Alpha", kAlreadyListed)}},
        ListCase{"AddComparesExactly",
                 {"alpha"},
                 [](DesktopAdmin& a) { return add(a, "U1", "Alpha"); },
                 true,
                 {"alpha", "Alpha"},
                 {}},
        ListCase{"AddUnknownUser",
                 {},
                 [](DesktopAdmin& a) { return add(a, "U9", "Alpha"); },
                 false,
                 {},
                 {desktopEntry('E', 26, "U9", "no such user found")}},
        ListCase{"AddUnknownDesktop",
                 {},
                 [](DesktopAdmin& a) { return add(a, "U1", "Gamma"); },
                 false,
                 {},
                 {desktopEntry('E', 26, "Gamma", "no such desktop found")}},
        ListCase{"RemoveFirstOfTwo",
                 {"Alpha", "Beta", "Alpha"},
                 [](DesktopAdmin& a) { return remove(a, "U1", "Alpha"); },
                 true,
                 {"Beta", "Alpha"},
                 {}},
        ListCase{"RemoveUnlisted",
                 {"Alpha"},
                 [](DesktopAdmin& a) { return remove(a, "U1", "Beta"); },
                 false,
                 {"Alpha"},
                 {desktopEntry('E', 26, "Beta", "no such desktop found")}},
        ListCase{"RemoveDeletedDesktop",
                 {"Gone", "Alpha"},
                 [](DesktopAdmin& a) { return remove(a, "U1", "Gone"); },
                 true,
                 {"Alpha"},
                 {}},
        ListCase{"RemoveUnknownUser",
                 {"Alpha"},
                 [](DesktopAdmin& a) { return remove(a, "U9", "Alpha"); },
                 false,
                 {"Alpha"},
                 {desktopEntry('E', 26, "U9", "no such user found")}}),
    [](const ::testing::TestParamInfo<ListCase>& info) { return info.param.name; });

// An unknown user has an empty list, without a report.
TEST_F(UserDesktopsTest, UnknownUserHasNoDesktops)
{
    start({"Alpha"});
    testsupport::QtMessageCapture messages;
    // An empty user code behaves like an unknown user: an empty list and no report.
    EXPECT_TRUE(admin().getDesktopsFromUser(QStringLiteral("U9")).isEmpty());
    EXPECT_TRUE(admin().getDesktopsFromUser(QString()).isEmpty());
    EXPECT_TRUE(loggedEntries(messages.messages()).isEmpty());
}

} // namespace
