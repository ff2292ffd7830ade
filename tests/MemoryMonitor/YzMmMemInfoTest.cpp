/*
 * Checks the memory report texts: the fixed header, a CSV row and a labelled debug form. The rows
 * are built from heap statistics, from the status and meminfo files under a redirected root, and
 * from three QML engine figures read through an optional view. The tests also check the two dump
 * functions, each of which logs one message. Every test points the system root at an empty
 * temporary folder, so the proc files exist only where a test writes them.
 */
#include "MemoryMonitor/YzMmMemInfo.h"

#include "platform/SystemPaths.h"
#include "tests/support/QtMessageCapture.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QQuickView>
#include <QRegularExpression>

namespace {

class YzMmMemInfoTest : public ::testing::Test
{
protected:
    void SetUp() override { platform::SystemPaths::setRoot(mRoot.path()); }
    void TearDown() override { platform::SystemPaths::setRoot(QString()); }

    // The status file is written for this process's own pid. It has a blank line and tabs and runs
    // of spaces before the values. MemTotal and SwapCached are written but never appear in a row.
    void writeProcFiles() const
    {
        const QString status = QStringLiteral("proc/%1/status").arg(QCoreApplication::applicationPid());
        ASSERT_TRUE(mRoot.write(status, "Name:\tpanel\n\nVmHWM:\t    2000 kB\nVmRSS:    1234 kB\n"));
        ASSERT_TRUE(mRoot.write(QStringLiteral("proc/meminfo"),
                                "MemTotal: 99 kB\nMemFree:  5 kB\nCached:   7 kB\nSwapCached: 9 kB\n"));
    }

    testsupport::TempDir mRoot;
};

// The pattern is anchored, so the whole text must match, not just a part of it.
bool matches(const QString& text, const QString& pattern)
{
    return QRegularExpression(QRegularExpression::anchoredPattern(pattern)).match(text).hasMatch();
}

TEST_F(YzMmMemInfoTest, HeaderNamesTheTenFieldsIn128Characters)
{
    EXPECT_EQ(QStringLiteral("arena; uordblks; hblkhd; VmRSS; VmHWM; MemFree; Cached; Qml(JSE); Qml(JSE used) "
                             "Qml-Large(JSE malloced) -  all units in [kBytes]"),
              YzMmMemInfo::hdr);
    // The header is exactly 128 characters long.
    EXPECT_EQ(128, YzMmMemInfo::hdr.size());
}

// The heap figures are checked for their form only: the sanitizer's
// allocator leaves glibc's statistics at zero.
TEST_F(YzMmMemInfoTest, CsvRowTakesTheProcFiguresWithoutTheirUnit)
{
    writeProcFiles();
    QQuickView view;
    // With no view, the three QML fields are -1; the proc fields show the values without their kB
    // unit.
    EXPECT_TRUE(matches(YzMmMemInfo::row(nullptr, true), QStringLiteral("-?\\d+; -?\\d+; -?\\d+; 1234; 2000; 5; 7; -1; -1; -1;")))
        << YzMmMemInfo::row(nullptr, true).toStdString();
    EXPECT_TRUE(matches(YzMmMemInfo::row(&view, true), QStringLiteral("-?\\d+; -?\\d+; -?\\d+; 1234; 2000; 5; 7; 777; 777; 777; ")));
}

TEST_F(YzMmMemInfoTest, MissingProcFilesGiveEmptyFields)
{
    // With no proc files under the root, each of the four proc fields is empty, giving "; ; ; ; ".
    EXPECT_EQ(QStringLiteral("; ; ; ; "), YzMmMemInfo::procFigures(true));
}

TEST_F(YzMmMemInfoTest, DebugFormLabelsEveryFigure)
{
    writeProcFiles();
    QQuickView view;
    const QString row = YzMmMemInfo::row(&view, false);
    const QStringList labels = {QStringLiteral("mi.arena(brk all) = "),       QStringLiteral("mi.ordblks = "),
                                QStringLiteral("mi.smblks = "),              QStringLiteral("mi.hblks(mmap regions) = "),
                                QStringLiteral("mi.hblkhd(mmap bytes) = "),  QStringLiteral("mi.usmblks = "),
                                QStringLiteral("mi.fsmblks = "),             QStringLiteral("mi.uordblks(used brk) = "),
                                QStringLiteral("mi.fordblks(unused brk) = "), QStringLiteral("mi.keepcost = ")};
    // from moves past each label it finds, so the labels must appear in this order.
    int from = 0;
    for (const QString& label : labels) {
        const int at = row.indexOf(label, from);
        ASSERT_GE(at, from) << label.toStdString();
        from = at + label.size();
    }
    // The time stamp follows keepcost's value, and VmRSS follows the time with no separator.
    EXPECT_TRUE(row.contains(QRegularExpression(QStringLiteral("mi\\.keepcost = -?\\d+ kb \\d\\d\\.\\d\\d \\d\\d:\\d\\d:\\d\\dVmRSS = "))))
        << row.toStdString();
    // The debug form keeps each value's own "kB" from the file and then appends "kb".
    EXPECT_TRUE(row.endsWith(QStringLiteral("VmRSS = 1234 kBkb VmHWM (VmRSS peak) = 2000 kB kb MemFree (/proc/meminfo) = "
                                            "5 kBkb Cached (/proc/meminfo) = 7 kBkb "
                                            "QmlEngine (alloc/used/large)= 777 / 777 / 777 kB ")))
        << row.toStdString();
    EXPECT_TRUE(YzMmMemInfo::row(nullptr, false).endsWith(QStringLiteral("kb -1; -1; -1;")));
}

TEST_F(YzMmMemInfoTest, DumpsLogOneLineEach)
{
    QQuickView view;
    testsupport::QtMessageCapture capture;
    // dump logs the debug form for the view, and dumpCsv logs the CSV form with no view.
    YzMmMemInfo::dump(&view);
    YzMmMemInfo::dumpCsv(nullptr);
    const QStringList messages = capture.messages();
    ASSERT_EQ(2, messages.size());
    EXPECT_TRUE(matches(messages.at(0), QStringLiteral("\\d\\d\\.\\d\\d \\d\\d:\\d\\d:\\d\\d YzMmMemInfo:  mi\\.arena.* 777 kB  \n")))
        << messages.at(0).toStdString();
    // The CSV message puts the header in parentheses before the row, and each message ends in a
    // newline.
    EXPECT_TRUE(matches(messages.at(1), QStringLiteral("\\d\\d\\.\\d\\d \\d\\d:\\d\\d:\\d\\d YzMmMemInfo \\( ") +
                                            QRegularExpression::escape(YzMmMemInfo::hdr) +
                                            QStringLiteral(" \\):  -?\\d+; .*-1; -1; -1; \n")))
        << messages.at(1).toStdString();
}

} // namespace
