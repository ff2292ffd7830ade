/*
 * Exercises a logger that appends one memory row per tick to tmp/mallinfo.csv below a redirected
 * system root. When the log is full, the logger moves it into tmp/YzMonitor under a numbered name
 * and prunes that folder to a kept count. The tests cover rotation, leftover logs, resuming the
 * counters from existing names, links and foreign entries that must not be written through, the
 * error message, the timer and the QML interface. Each test drives ticks directly through
 * writeLogEntry instead of waiting on the timer.
 */
#include "MemoryMonitor/YzMmLogger.h"

#include "MemoryMonitor/YzMmMemInfo.h"
#include "platform/SystemPaths.h"
#include "tests/SystemAccess/FSLib/PreparedTemporary.h"
#include "tests/support/QtMessageCapture.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMetaMethod>
#include <QQmlContext>
#include <QQuickView>
#include <QRegularExpression>

#include <sys/stat.h>

namespace {

// The first line of each log: a '#' followed by the memory header text.
QString headerLine()
{
    return QLatin1Char('#') + YzMmMemInfo::hdr;
}

// The size of a regular file at path, never following a link; -1 for
// anything else.
qint64 regularSize(const QString& path)
{
    struct stat info;
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return -1;
    return info.st_size;
}

// Every path the logger uses is resolved below mRoot. TearDown clears the root so later tests see
// the real paths. tmp is made in advance; tmp/YzMonitor is not.
class YzMmLoggerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        platform::SystemPaths::setRoot(mRoot.path());
        ASSERT_TRUE(QDir().mkpath(mRoot.filePath(QStringLiteral("tmp"))));
    }
    void TearDown() override { platform::SystemPaths::setRoot(QString()); }

    QStringList lines(const QString& relative) const
    {
        // Empty parts are skipped, so the final newline adds no entry; the count includes the
        // header line.
        return QString::fromUtf8(mRoot.read(relative)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    QStringList monitorFiles() const
    {
        // Only files are listed, sorted by name, the order the pruning and the expectations use.
        return QDir(mRoot.filePath(QStringLiteral("tmp/YzMonitor"))).entryList(QDir::Files, QDir::Name);
    }
    static void tick(YzMmLogger& logger, int times)
    {
        for (int i = 0; i < times; ++i)
            logger.writeLogEntry();
    }

    testsupport::TempDir mRoot;
};

// The constructor arguments are the interval, the rows per file and the kept count, going by what
// these tests observe.
TEST_F(YzMmLoggerTest, EleventhTickMovesTheFullFileAndStartsANewOne)
{
    // Ten rows per file: ticks 1 to 10 fill the log, and tick 11 moves it and writes its row into
    // a fresh log.
    YzMmLogger logger(1000, 10, 10, nullptr);
    tick(logger, 11);

    const QStringList rotated = lines(QStringLiteral("tmp/YzMonitor/00000_000.csv"));
    // The moved file holds the header plus the ten rows of ticks 1 to 10.
    ASSERT_EQ(11, rotated.size());
    EXPECT_EQ(headerLine(), rotated.at(0));
    const QStringList current = lines(QStringLiteral("tmp/mallinfo.csv"));
    // The new log holds the header and the row of tick 11.
    ASSERT_EQ(2, current.size());
    EXPECT_EQ(headerLine(), current.at(0));
    EXPECT_EQ(QStringList{QStringLiteral("00000_000.csv")}, monitorFiles());
}

// /tmp is open to every process. After the first tick, whatever another
// process puts at the log's name takes the next row only when it is a
// regular file of its own: never through a link or a second name, and a
// FIFO never holds the tick.
TEST_F(YzMmLoggerTest, RowsGoOnlyIntoARegularFileOfItsOwn)
{
    YzMmLogger logger(1000, 10, 10, nullptr);
    // One tick first, so the log exists before entries are swapped in at its name.
    tick(logger, 1);
    const QString log = mRoot.filePath(QStringLiteral("tmp/mallinfo.csv"));
    // The probe ticks once and reports a write only when the log's name still holds a regular file
    // that grew; lstat keeps a link from counting.
    preparedtemporary::expectSafeAppends(log, mRoot.filePath(QStringLiteral("outside")), [&logger, log] {
        const qint64 before = regularSize(log);
        tick(logger, 1);
        return regularSize(log) > before;
    });
}

// A link in the monitor folder's place fails the rotation: nothing is moved
// into, or pruned from, the folder it points to.
TEST_F(YzMmLoggerTest, ALinkInPlaceOfTheMonitorFolderIsLeftAlone)
{
    const QString outside = mRoot.filePath(QStringLiteral("outside"));
    ASSERT_TRUE(QDir().mkpath(outside));
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(mRoot.write(QStringLiteral("outside/0000%1_000.csv").arg(i), "kept"));
    // The monitor folder's name becomes a link to outside, which already holds three numbered
    // files.
    ASSERT_TRUE(QFile::link(outside, mRoot.filePath(QStringLiteral("tmp/YzMonitor"))));
    // With one row per file and one kept file, every tick after the first tries to rotate and to
    // prune.
    YzMmLogger logger(1000, 1, 1, nullptr);
    tick(logger, 3);
    // The three files outside keep their names and count, so neither a move nor a prune went
    // through the link.
    EXPECT_EQ(QDir(outside).entryList(QDir::Files, QDir::Name),
              (QStringList{"00000_000.csv", "00001_000.csv", "00002_000.csv"}));
    // The header and the three rows all stay in the log.
    EXPECT_EQ(lines(QStringLiteral("tmp/mallinfo.csv")).size(), 4);
}

// /tmp is open to every process: an entry at the rotated file's name, a
// link to a file outside, a link to a missing file or a file of its own,
// fails the rotation ("cannot rename file"). Nothing is written where a
// link leads; the rows go on in the log.
TEST_F(YzMmLoggerTest, AnEntryAtTheRotatedNameFailsTheRotation)
{
    struct Case
    {
        const char* label;
        const char* linkTarget; // nullptr: a regular file of its own
    };
    const QString outside = mRoot.filePath(QStringLiteral("outside"));
    for (const Case& c : {Case{"link to a file outside", "kept.csv"}, Case{"link to a missing file", "missing.csv"},
                          Case{"regular file", nullptr}}) {
        SCOPED_TRACE(c.label);
        // Each case starts from an empty tmp and a fresh outside folder holding only kept.csv.
        ASSERT_TRUE(QDir(mRoot.filePath(QStringLiteral("tmp"))).removeRecursively());
        ASSERT_TRUE(QDir(outside).removeRecursively());
        ASSERT_TRUE(mRoot.write(QStringLiteral("outside/kept.csv"), "kept"));
        ASSERT_TRUE(QDir().mkpath(mRoot.filePath(QStringLiteral("tmp/YzMonitor"))));
        // One row per file, so the ticks after the first try to rotate into 00000_000.csv, the
        // entry placed below.
        YzMmLogger logger(1000, 1, 10, nullptr);
        tick(logger, 1);
        const QString rotated = mRoot.filePath(QStringLiteral("tmp/YzMonitor/00000_000.csv"));
        if (c.linkTarget) {
            ASSERT_TRUE(QFile::link(outside + QLatin1Char('/') + QLatin1String(c.linkTarget), rotated));
        } else {
            ASSERT_TRUE(mRoot.write(QStringLiteral("tmp/YzMonitor/00000_000.csv"), "older"));
        }
        // Capturing only from here means the messages checked come from the rotating ticks.
        testsupport::QtMessageCapture log;
        tick(logger, 2);
        EXPECT_TRUE(log.contains(QStringLiteral("cannot rename file")));
        EXPECT_EQ(QDir(outside).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList{QStringLiteral("kept.csv")});
        EXPECT_EQ(mRoot.read(QStringLiteral("outside/kept.csv")), QByteArray("kept"));
        // The entry is left as it was: a link stays a link, and a regular file stays regular.
        EXPECT_EQ(QFileInfo(rotated).isSymLink(), c.linkTarget != nullptr);
        if (!c.linkTarget) {
            EXPECT_EQ(mRoot.read(QStringLiteral("tmp/YzMonitor/00000_000.csv")), QByteArray("older"));
        }
        EXPECT_EQ(lines(QStringLiteral("tmp/mallinfo.csv")).size(), 4);
    }
}

TEST_F(YzMmLoggerTest, RowsEndWithTheQmlFiguresAndTheTime)
{
    // The view supplies the QML engine figures, and a null view gives -1 for each of them.
    QQuickView view;
    const struct
    {
        QQuickView* view;
        QString ending;
    } cases[] = {{nullptr, QStringLiteral("-1; -1; -1;")}, {&view, QStringLiteral("777; 777; 777; ")}};
    for (const auto& c : cases) {
        QFile::remove(mRoot.filePath(QStringLiteral("tmp/mallinfo.csv")));
        YzMmLogger logger(1000, 10, 10, c.view);
        tick(logger, 1);
        const QStringList written = lines(QStringLiteral("tmp/mallinfo.csv"));
        ASSERT_EQ(2, written.size());
        // Three signed heap figures, four proc fields that may be empty, the expected ending, then
        // a time stamp of the form dd.dd hh:mm:ss.
        const QRegularExpression row(QRegularExpression::anchoredPattern(
            QStringLiteral("-?\\d+; -?\\d+; -?\\d+; \\d*; \\d*; \\d*; \\d*; ") + QRegularExpression::escape(c.ending) +
            QStringLiteral("\\d\\d\\.\\d\\d \\d\\d:\\d\\d:\\d\\d")));
        EXPECT_TRUE(row.match(written.at(1)).hasMatch()) << written.at(1).toStdString();
    }
}

TEST_F(YzMmLoggerTest, LeftoverLogMovesToTheNextFreeNumberAtTheFirstTick)
{
    // A log left from an earlier run, and a numbered file whose second counter is 4.
    ASSERT_TRUE(mRoot.write(QStringLiteral("tmp/mallinfo.csv"), "earlier run\n"));
    ASSERT_TRUE(mRoot.write(QStringLiteral("tmp/YzMonitor/00000_004.csv"), "older\n"));
    YzMmLogger logger(1000, 10, 10, nullptr);
    tick(logger, 1);

    // At the first tick the leftover moves, unchanged, to the name after the newest, 00000_005.
    EXPECT_EQ(QByteArray("earlier run\n"), mRoot.read(QStringLiteral("tmp/YzMonitor/00000_005.csv")));
    const QStringList current = lines(QStringLiteral("tmp/mallinfo.csv"));
    ASSERT_EQ(2, current.size());
    EXPECT_EQ(headerLine(), current.at(0));
}

TEST_F(YzMmLoggerTest, CountersResumeAfterTheNewestName)
{
    // In these cases the newest name sets the next one: with 00003_007 and 00002_009 the greater
    // name 00003_007 wins, giving 00003_008, and 00003_009 gives 00004_000 because the second
    // counter rolls over into the first.
    const struct
    {
        QStringList files;
        QString next;
    } cases[] = {
        {{}, QStringLiteral("00000_000.csv")},
        {{QStringLiteral("00003_007.csv"), QStringLiteral("00002_009.csv")}, QStringLiteral("00003_008.csv")},
        {{QStringLiteral("00003_009.csv")}, QStringLiteral("00004_000.csv")},
        {{QStringLiteral("notes.txt"), QStringLiteral("x_4.csv")}, QStringLiteral("00000_005.csv")},
        {{QStringLiteral("00001_002.csv"), QStringLiteral("00001_0a.csv")}, QStringLiteral("00001_003.csv")},
    };
    for (const auto& c : cases) {
        // Each case gets its own root; TearDown later clears whichever root is set last.
        testsupport::TempDir root;
        platform::SystemPaths::setRoot(root.path());
        ASSERT_TRUE(QDir().mkpath(root.filePath(QStringLiteral("tmp/YzMonitor"))));
        for (const QString& file : c.files)
            ASSERT_TRUE(root.write(QStringLiteral("tmp/YzMonitor/") + file, "x"));
        YzMmLogger logger(1000, 10, 10, nullptr);
        // resumeCounters is called directly, and rotatedFileName gives the name the next rotation
        // would use.
        logger.resumeCounters();
        EXPECT_EQ(root.filePath(QStringLiteral("tmp/YzMonitor/") + c.next), logger.rotatedFileName())
            << c.files.join(QLatin1Char(' ')).toStdString();
    }
}

TEST_F(YzMmLoggerTest, MissingMonitorFolderStartsAtTheFirstName)
{
    // SetUp made only tmp, so tmp/YzMonitor is missing here.
    YzMmLogger logger(1000, 10, 10, nullptr);
    logger.resumeCounters();
    EXPECT_EQ(mRoot.filePath(QStringLiteral("tmp/YzMonitor/00000_000.csv")), logger.rotatedFileName());
}

// A file of another name counts toward the kept count, and names sort
// after the numbered ones, so it stays while numbered files go.
TEST_F(YzMmLoggerTest, FolderNeverHoldsMoreThanTheKeptCountAfterARotation)
{
    ASSERT_TRUE(mRoot.write(QStringLiteral("tmp/YzMonitor/notes.txt"), "x"));
    YzMmLogger logger(1000, 1, 3, nullptr);
    // The bound is checked after every tick, not only at the end.
    for (int i = 0; i < 8; ++i) {
        tick(logger, 1);
        EXPECT_LE(monitorFiles().size(), 3);
    }
    EXPECT_EQ(
        (QStringList{QStringLiteral("00002_000.csv"), QStringLiteral("00002_001.csv"), QStringLiteral("notes.txt")}),
        monitorFiles());
}

TEST_F(YzMmLoggerTest, FileInTheFolderPlaceRestartsTheBlockInTheSameLog)
{
    // A regular file takes the monitor folder's name, so no rotation can move the log into it.
    ASSERT_TRUE(mRoot.write(QStringLiteral("tmp/YzMonitor"), "in the way"));
    YzMmLogger logger(1000, 2, 10, nullptr);
    // With two rows per block, ticks 1 and 2 fill the log. Tick 3's rotation fails, so a second
    // header starts a new block in the same log, and tick 4 adds to that block.
    tick(logger, 4);

    const QStringList current = lines(QStringLiteral("tmp/mallinfo.csv"));
    // The lines are header, row, row, header, row.
    ASSERT_EQ(5, current.size());
    EXPECT_EQ(headerLine(), current.at(0));
    EXPECT_NE(headerLine(), current.at(1));
    EXPECT_NE(headerLine(), current.at(2));
    EXPECT_EQ(headerLine(), current.at(3));
}

TEST_F(YzMmLoggerTest, LogThatCannotBeOpenedIsReportedWithTheSourceLocation)
{
    // The root points at a folder that does not exist, so tmp/mallinfo.csv cannot be opened.
    platform::SystemPaths::setRoot(mRoot.filePath(QStringLiteral("missing")));
    YzMmLogger logger(1000, 10, 10, nullptr);
    testsupport::QtMessageCapture capture;
    tick(logger, 1);
    // The message names the source file with a line number in parentheses, then the full path of
    // the log.
    const QRegularExpression line(QRegularExpression::anchoredPattern(
        QStringLiteral("MemoryMonitor/YzMmLogger\\.cpp\\(\\d+\\): exceptional behavior! cannot open ") +
        QRegularExpression::escape(mRoot.filePath(QStringLiteral("missing/tmp/mallinfo.csv")))));
    // Exactly one message comes from the failed tick.
    ASSERT_EQ(1, capture.messages().size());
    EXPECT_TRUE(line.match(capture.messages().at(0)).hasMatch()) << capture.messages().at(0).toStdString();
}

TEST_F(YzMmLoggerTest, StartMeminfoSetsTheIntervalAndRestartsTheTimer)
{
    // The constructor's interval is set on the timer, but the timer is not started.
    YzMmLogger logger(250, 10, 10, nullptr);
    EXPECT_FALSE(logger.timer().isActive());
    EXPECT_EQ(250, logger.timer().interval());

    // Without an argument, startMeminfo starts the timer at 1000 ms, whatever interval the
    // constructor gave.
    logger.startMeminfo();
    EXPECT_TRUE(logger.timer().isActive());
    EXPECT_EQ(1000, logger.timer().interval());

    QElapsedTimer sinceRestart;
    sinceRestart.start();
    logger.startMeminfo(5000);
    EXPECT_TRUE(logger.timer().isActive());
    EXPECT_EQ(5000, logger.timer().interval());
    // Restarted, the timer has the new interval left but for the time since,
    // less a coarse timer's 5 % and the rounding of both figures to whole
    // milliseconds; the old one had at most a second.
    EXPECT_GT(logger.timer().remainingTime() + sinceRestart.elapsed(), 2 * 1000);

    // stopMeminfo leaves the timer inactive.
    logger.stopMeminfo();
    EXPECT_FALSE(logger.timer().isActive());
}

TEST_F(YzMmLoggerTest, QmlSeesTheSlotAndThreeInvokablesAsMemoryInfoInterface)
{
    QQuickView view;
    // Given a view, the logger puts itself into the view's root context.
    YzMmLogger logger(1000, 10, 10, &view);
    EXPECT_EQ(QVariant::fromValue<QObject*>(&logger),
              view.rootContext()->contextProperty(QStringLiteral("memoryInfoInterface")));

    const QMetaObject* meta = logger.metaObject();
    const struct
    {
        const char* signature;
        QMetaMethod::MethodType type;
    } methods[] = {{"writeLogEntry()", QMetaMethod::Slot},
                   {"startMeminfo(int)", QMetaMethod::Method},
                   {"startMeminfo()", QMetaMethod::Method},
                   {"stopMeminfo()", QMetaMethod::Method}};
    for (const auto& m : methods) {
        const int index = meta->indexOfMethod(m.signature);
        ASSERT_GE(index, 0) << m.signature;
        EXPECT_EQ(m.type, meta->method(index).methodType()) << m.signature;
    }
    // Exactly the four methods above are the class's own, and it adds no properties or
    // enumerators.
    EXPECT_EQ(meta->methodOffset() + 4, meta->methodCount());
    EXPECT_EQ(meta->propertyOffset(), meta->propertyCount());
    EXPECT_EQ(meta->enumeratorOffset(), meta->enumeratorCount());

    // Invoking by name with an int argument reaches the one-argument overload.
    EXPECT_TRUE(QMetaObject::invokeMethod(&logger, "startMeminfo", Q_ARG(int, 3000)));
    EXPECT_EQ(3000, logger.timer().interval());
}

} // namespace
