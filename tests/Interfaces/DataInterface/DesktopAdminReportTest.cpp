// Each report of the desktop service's selection and editing, reached by
// its case over real desktop folders below a temporary root.

#include "Interfaces/DataInterface/DataStoreAccess.h"
#include "Interfaces/DataInterface/DataStoreParser.h"
#include "Interfaces/DataInterface/DesktopAdmin.h"
#include "tests/Interfaces/DataInterface/DesktopRoot.h"
#include "tests/Interfaces/DataInterface/StoreRoot.h"
#include "tests/support/QtMessageCapture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QQmlEngine>

#include <functional>

namespace {

using datastoretest::loggedEntries;
using datastoretest::StoreRoot;
using desktoptest::desktopEntry;
using desktoptest::link;
using desktoptest::writeDesktop;
using testsupport::ExpectedEntry;

// The desktops root, relative to the temporary store root. rootPath() turns it into the absolute
// path expected for "<root>" keys.
const QString kDesktops = QStringLiteral("data/desktop");

// ReportCase's action takes the fixture, which is only defined below it.
class DesktopReportTest;

// One row of the table holds the action that provokes a report, plus the level ('E' or 'W'), code,
// key and hint of the entry that must appear in the log.
struct ReportCase
{
    // The name is also the generated test name, so it must be unique and hold only letters, digits
    // or underscores.
    const char* name;
    std::function<void(DesktopReportTest&)> action;
    char level;
    int code;
    // The key "<root>" is replaced by rootPath() inside the test, because the absolute path exists
    // only once the fixture is built.
    QString key;
    QString hint;
};

// Failure messages then show only the row's name; the std::function member cannot be printed.
void PrintTo(const ReportCase& c, std::ostream* os)
{
    *os << c.name;
}

// Alpha (folder A, links L1 to L3) is selected; Beta (folder B) has B1.
class DesktopReportTest : public ::testing::TestWithParam<ReportCase>
{
public:
    // SetUp builds Alpha (folder A) with links L1, L2 and L3, and Beta (folder B) with B1. The
    // collection file selects Alpha, and init() runs last so it loads all of this.
    void SetUp() override
    {
        ASSERT_TRUE(root.writeSettings(QString(), QStringLiteral("<GuiType>1</GuiType>")));
        ASSERT_TRUE(writeDesktop(root, "A", "Alpha", 1,
                                 {link("L1", 1, "pic", "a.png"), link("L2", 2, "pdf", "b.pdf"),
                                  link("L3", 3, "html", "c.html")}));
        ASSERT_TRUE(writeDesktop(root, "B", "Beta", 2, {link("B1", 1, "pic", "b.png")}));
        ASSERT_TRUE(root.write(kDesktops + "/DesktopCollection.xml",
                               "<DesktopCollection><Selected Desktop=\"Alpha\"/></DesktopCollection>"));
        ASSERT_TRUE(root.init(access));
    }

    // This dereferences without a check, so it is valid only after init() in SetUp has succeeded.
    DesktopAdmin& admin() { return *access.getDesktopAdmin(); }
    // The node's document leaves the desktops tree; its folder stays.
    void dropNode(const QString& node) { admin().desktopsTree().remove(node); }
    QString rootPath() const { return root.path(kDesktops); }
    // Only the folders on disk go; the in-memory tree still lists both desktops, so create and
    // copy reach their folder check.
    void removeRoot() { QDir(rootPath()).removeRecursively(); }
    // The first link of Beta loses its code in the tree.
    void blankBetaLink()
    {
        QString node = QStringLiteral("B");
        int index = 0;
        // Node "B" with index 0 addresses B1. The node and index are passed by address, and their
        // locals outlive the link object.
        AutoGenIf_Link link(&admin().desktopsTree(), access.getDataStoreParser()->engine(), nullptr, &node, &index,
                            nullptr, true, 1);
        link.writeCode(QString());
    }

    StoreRoot root;
    QQmlEngine engine;
    DataStoreAccess access{&engine};
};

TEST_P(DesktopReportTest, Reported)
{
    const ReportCase& row = GetParam();
    // The absolute root path is substituted here, after SetUp has run.
    const QString key = row.key == QLatin1String("<root>") ? rootPath() : row.key;
    // The capture starts after SetUp, so it only records reports from the row's action.
    testsupport::QtMessageCapture messages;
    row.action(*this);
    const QList<ExpectedEntry> entries = loggedEntries(messages.messages());
    // The row passes if any logged entry matches, even when other entries are logged too. On
    // failure, the lambda lists every parsed entry as "level code key / hint".
    EXPECT_TRUE(entries.contains(desktopEntry(row.level, row.code, key, row.hint))) << [&entries] {
        std::string text;
        for (const ExpectedEntry& entry : entries)
            text += std::string(1, entry.level) + " " + std::to_string(entry.code) + " " + entry.key.toStdString() +
                    " / " + entry.hint.toStdString() + "\n";
        return text;
    }();
}

using T = DesktopReportTest;

// Each row starts from the fixture's state: Alpha selected, both folders present and both nodes in
// the tree.
const ReportCase kCases[] = {
    {"NoDesktopObject",
     [](T& t) {
         // Beta's node becomes an empty object, so selecting Beta finds no desktop object in it.
         t.admin().desktopsTree()["B"] = QJsonObject();
         t.admin().setSelectedDesktop(QStringLiteral("Beta"));
     },
     'E', 36, "Beta", "missed to add link"},
    {"UnknownDesktop", [](T& t) { t.admin().setSelectedDesktop(QStringLiteral("Nope")); }, 'E', 36, "Nope",
     "failed to find"},
    {"UnknownLink", [](T& t) { t.admin().setSelectedDesktopLink(QStringLiteral("Nope")); }, 'E', 36, "Nope",
     "failed to find the desktop link"},
    {"ValidateMissingNode",
     [](T& t) {
         // The selected desktop's node is gone. The report names the folder "A", not the name
         // "Alpha".
         t.dropNode("A");
         t.admin().validateSelectedDesktop();
     },
     'W', 26, "A", "failed to iterate the node"},
    {"ValidateNothingSelected",
     [](T& t) {
         // With nothing selected, the report's key is "?".
         t.admin().setSelectedDesktop(QString());
         t.admin().validateSelectedDesktop();
     },
     'W', 26, "?", "no desktop selected"},
    {"NamesMissingNode",
     [](T& t) {
         // The names still list Beta, but its node is gone, so the report's key is Beta's folder
         // "B".
         t.dropNode("B");
         t.admin().setDesktopNames({"Alpha", "Beta"});
     },
     'W', 36, "B", "failed to find in JSON"},
    {"NamesUnknownCode", [](T& t) { t.admin().setDesktopNames({"Alpha", "Beta", "Nope"}); }, 'W', 36, "Nope",
     "failed to find in a desktop list"},
    {"LinkNamesMissingNode",
     [](T& t) {
         t.dropNode("A");
         t.admin().setDesktopLinkNames({"L1", "L2", "L3"});
     },
     'W', 36, "A", "failed to find in JSON"},
    {"LinkNamesUnknownCode", [](T& t) { t.admin().setDesktopLinkNames({"L1", "L2", "L3", "Nope"}); }, 'W', 36,
     "Nope", "failed to find in a desktop link list"},
    {"CreateEmptyCode", [](T& t) { t.admin().createDesktop(QString()); }, 'E', 36, "invalid",
     "new desktop code is empty"},
    {"CreateWithoutRoot",
     [](T& t) {
         // No desktops folder is left on disk, so the report's key is the absolute root path.
         t.removeRoot();
         t.admin().createDesktop(QStringLiteral("Gamma"));
     },
     'E', 36, "<root>", "serious interface error, folder does not exist!"},
    {"CreateOverTreeKey",
     [](T& t) {
         // A bare tree key "Gamma" already exists, though no folder for it does.
         t.admin().desktopsTree()["Gamma"] = QJsonObject();
         t.admin().createDesktop(QStringLiteral("Gamma"));
     },
     'E', 36, "Gamma", "desktop code has already been a JSON key!"},
    {"CopyEmptyCode", [](T& t) { t.admin().copyDesktop(QString(), QStringLiteral("Alpha")); }, 'E', 26, "invalid",
     "new desktop code is empty"},
    {"CopyWithoutRoot",
     [](T& t) {
         t.removeRoot();
         t.admin().copyDesktop(QStringLiteral("Gamma"), QStringLiteral("Alpha"));
     },
     'E', 26, "Gamma", "serious interface error, folder does not exist!"},
    {"CopyWithoutSourceFolder",
     [](T& t) {
         // Beta's folder is gone while its node stays in the tree.
         QDir(t.rootPath() + "/B").removeRecursively();
         t.admin().copyDesktop(QStringLiteral("Gamma"), QStringLiteral("Beta"));
     },
     'E', 26, "Gamma", "serious interface error, folder does not exist!"},
    {"CopyUnknownSource", [](T& t) { t.admin().copyDesktop(QStringLiteral("Gamma"), QStringLiteral("Nope")); }, 'E',
     26, "invalid", "serious interface error, null pointer!"},
    {"CopyWithoutDocument",
     [](T& t) {
         // Beta is still listed, but its document is gone, so the copy cannot be serialised and
         // only a warning is logged.
         t.dropNode("B");
         t.admin().copyDesktop(QStringLiteral("Gamma"), QStringLiteral("Beta"));
     },
     'W', 26, "Gamma", "serialise failed"},
    {"RenameEqualCodes", [](T& t) { t.admin().renameDesktop(QStringLiteral("Beta"), QStringLiteral("Beta")); }, 'W',
     26, "Beta", "rename: equal both new and old codes (operation skipped)"},
    {"RenameNoOldCode",
     [](T& t) {
         // An empty old code falls back to the selected desktop (the sample tests rename "Start"
         // this way). With no selection, the old code stays empty.
         t.admin().setSelectedDesktop(QString());
         t.admin().renameDesktop(QStringLiteral("Gamma"), QString());
     },
     'E', 26, "invalid", "old user code is empty"},
    {"RenameEmptyNewCode", [](T& t) { t.admin().renameDesktop(QString(), QStringLiteral("Alpha")); }, 'E', 26,
     "invalid", "new user code is empty"},
    {"RenameTakenCode", [](T& t) { t.admin().renameDesktop(QStringLiteral("Beta"), QStringLiteral("Alpha")); }, 'E',
     26, "Alpha", "failed to replace"},
    {"RemoveUnknownDesktop", [](T& t) { t.admin().removeDesktop(QStringLiteral("Nope")); }, 'W', 36, "Nope",
     "removing desktop failed"},
    {"RemoveWithoutDocument",
     [](T& t) {
         // Beta is listed, but there is no document left to remove.
         t.dropNode("B");
         t.admin().removeDesktop(QStringLiteral("Beta"));
     },
     'W', 36, "Beta", "cannot remove desktop"},
    {"CreateLinkEmptyCode",
     [](T& t) { t.admin().createDesktopLink("Alpha", QString(), DesktopAdmin::LT_Pdf, "x.pdf"); }, 'E', 26, "invalid",
     "New qsDesktopLinkCode is empty"},
    {"CreateLinkUnselected", [](T& t) { t.admin().createDesktopLink("Beta", "X", DesktopAdmin::LT_Pdf, "x.pdf"); },
     'E', 26, "Beta", "can proceed only for a selected desktop"},
    {"CreateLinkUnlisted",
     [](T& t) {
         // Alpha stays selected but is taken out of the desktop list, so the link's desktop key is
         // missing.
         t.admin().desktopList().remove("Alpha", true, true);
         t.admin().createDesktopLink("Alpha", "X", DesktopAdmin::LT_Pdf, "x.pdf");
     },
     'E', 26, "Alpha", "missed user code key"},
    {"CopyLinkUnselected", [](T& t) { t.admin().copyDesktopLink("Beta", "B1", "X"); }, 'E', 26, "Beta",
     "can proceed only for a selected desktop"},
    {"CopyLinkEmptyCode", [](T& t) { t.admin().copyDesktopLink("Alpha", QString(), "X"); }, 'E', 26, "invalid",
     "DesktopLinkCode is empty"},
    {"CopyLinkEmptyNewCode", [](T& t) { t.admin().copyDesktopLink("Alpha", "L1", QString()); }, 'E', 26, "invalid",
     "new DesktopLinkCode code is empty"},
    {"CopyLinkUnlistedDesktop",
     [](T& t) {
         // As above, copying a link needs Alpha in the desktop list.
         t.admin().desktopList().remove("Alpha", true, true);
         t.admin().copyDesktopLink("Alpha", "L1", "X");
     },
     'E', 26, "Alpha", "missed desktop code key"},
    {"CopyLinkUnknownLink", [](T& t) { t.admin().copyDesktopLink("Alpha", "Nope", "X"); }, 'E', 26, "Alpha",
     "missed DesktopLinkCode code key"},
    {"CopyAtLocationEmptyCode", [](T& t) { t.admin().copyDesktopLinkAtLocation("Alpha", QString(), "Beta", "X"); },
     'E', 26, "invalid", "DesktopLinkCode is empty"},
    {"CopyAtLocationEmptyNewCode", [](T& t) { t.admin().copyDesktopLinkAtLocation("Alpha", "L1", "Beta", QString()); },
     'E', 26, "invalid", "new DesktopLinkCode code is empty"},
    {"CopyAtLocationEmptyDesktop", [](T& t) { t.admin().copyDesktopLinkAtLocation(QString(), "L1", "Beta", "X"); },
     'E', 26, "invalid", "DesktopCode code is empty"},
    {"CopyAtLocationEmptyOther", [](T& t) { t.admin().copyDesktopLinkAtLocation("Alpha", "L1", QString(), "X"); },
     'E', 26, "invalid", "other DesktopLinkCode is empty"},
    {"CopyAtLocationUnknownOther", [](T& t) { t.admin().copyDesktopLinkAtLocation("Alpha", "L1", "Nope", "X"); }, 'E',
     26, "Alpha", "missed desktop code key"},
    {"CopyAtLocationUnknownLink", [](T& t) { t.admin().copyDesktopLinkAtLocation("Alpha", "Nope", "Beta", "X"); },
     'E', 26, "Alpha", "missed DesktopLinkCode code key"},
    {"CopyAtLocationBadTarget",
     [](T& t) {
         // B1 has no code, so adding "X" to Beta fails, and the report is keyed by the new code.
         t.blankBetaLink();
         t.admin().copyDesktopLinkAtLocation("Alpha", "L1", "Beta", "X");
     },
     'E', 26, "X", "missed to add desktopLink"},
    {"RenameLinkNothingSelected",
     [](T& t) {
         // Clearing the selection makes any link rename stop with a warning keyed by the desktop
         // given. When Beta is given while Alpha is selected, the key is the selected Alpha.
         t.admin().setSelectedDesktop(QString());
         t.admin().renameDesktopLink("Alpha", "L1", "Z");
     },
     'W', 26, "Alpha", "rename DesktopLink: no Desktop choosen "},
    {"RenameLinkUnselected", [](T& t) { t.admin().renameDesktopLink("Beta", "B1", "Z"); }, 'W', 26, "Alpha",
     "rename DesktopLink: choosen Desktop is not selected Desktop"},
    {"RenameLinkEqualCodes", [](T& t) { t.admin().renameDesktopLink("Alpha", "L1", "L1"); }, 'W', 26, "L1",
     "rename: equal both new and old codes (operation skipped)"},
    {"RenameLinkEmptyOld", [](T& t) { t.admin().renameDesktopLink("Alpha", QString(), "Z"); }, 'E', 26, "invalid",
     "old Desktoplink code is empty"},
    {"RenameLinkEmptyNew", [](T& t) { t.admin().renameDesktopLink("Alpha", "L1", QString()); }, 'E', 26, "invalid",
     "new Desktoplink code is empty"},
    {"RenameLinkTakenCode", [](T& t) { t.admin().renameDesktopLink("Alpha", "L1", "L2"); }, 'E', 26, "L1",
     "failed to replace"},
    {"RemoveUnknownLink", [](T& t) { t.admin().removeDesktopLink("Nope"); }, 'W', 26, "Nope", "removing link failed"},
    {"RemoveLinkWithoutDocument",
     [](T& t) {
         // Alpha's node is gone, so removing its link L1 finds no document to edit.
         t.dropNode("A");
         t.admin().removeDesktopLink("L1");
     },
     'W', 26, "L1", "cannot remove"},
};

// Each row's name becomes the suffix of its test name, for example
// Rows/DesktopReportTest.Reported/UnknownLink.
INSTANTIATE_TEST_SUITE_P(Rows, DesktopReportTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<ReportCase>& info) { return info.param.name; });

} // namespace
