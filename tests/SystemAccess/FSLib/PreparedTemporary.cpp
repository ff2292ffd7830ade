/*
 * Helpers that check a save, write or append routine against entries prepared at the name it will
 * write: a FIFO, links to an outside file and to a missing one, a second hard name of an outside
 * file, a folder, and a stale part of a killed save. The routine always runs in a child process. A
 * first run at a free name gives the expected content and, from its duration, the deadline for the
 * cases. Before each case the names are reset and the outside folder is snapshotted. Afterwards
 * the snapshot must be unchanged, so nothing outside may be written, created or removed through
 * the prepared entry.
 */
#include "tests/SystemAccess/FSLib/PreparedTemporary.h"

#include "tests/support/ChildProcess.h"
#include "tests/support/HangBound.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace preparedtemporary {

namespace {

// kOld is what the target holds before each save case, kOutside is the outside file's content, and
// kStale is the content of a stale temporary.
const QByteArray kOld = "<old version of the target/>\n";
const QByteArray kOutside = "<outside/>\n";
const QByteArray kStale = "<half of a killed save";
// A limit for the first save, which nothing can block; the cases' deadline
// is scaled from the time it took.
constexpr int kFirstSaveLimitMs = 600000;

enum class Entry
{
    Fifo,
    LinkToOutsideFile,
    LinkToMissingFile,
    HardLinkToOutsideFile,
    Folder,
    StaleFile,
};

struct Case
{
    const char* name;
    Entry entry;
    // Whether the routine must succeed with this entry in place. Only the folder case expects
    // failure, and expectSafeAppends applies its own rule.
    bool saves;
};

const Case kCases[] = {
    {"FIFO", Entry::Fifo, true},
    {"link to a file outside", Entry::LinkToOutsideFile, true},
    {"link to a missing file", Entry::LinkToMissingFile, true},
    {"second name of a file outside", Entry::HardLinkToOutsideFile, true},
    {"folder", Entry::Folder, false},
    {"stale file of a killed save", Entry::StaleFile, true},
};

QByteArray local(const QString& path)
{
    // Encodes the path for the POSIX calls.
    return QFile::encodeName(path);
}

bool writeFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(content) == content.size();
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Folders are removed with their content. Anything else is unlinked, so a link goes away and its
// target stays. A missing entry counts as removed.
bool removeEntry(const QString& path)
{
    if (kindOf(path) == QLatin1String("folder"))
        return QDir(path).removeRecursively();
    return ::unlink(local(path).constData()) == 0 || errno == ENOENT;
}

// Creates the case's entry at temp. The hard link gives the outside file a second name, so any
// write through it would change that file's content. The folder gets a file inside, so it is not
// empty.
bool prepare(Entry entry, const QString& temp, const QString& outside)
{
    const QByteArray at = local(temp);
    switch (entry) {
    case Entry::Fifo:
        return ::mkfifo(at.constData(), 0644) == 0;
    case Entry::LinkToOutsideFile:
        return ::symlink(local(outside + "/victim.xml").constData(), at.constData()) == 0;
    case Entry::LinkToMissingFile:
        return ::symlink(local(outside + "/missing.xml").constData(), at.constData()) == 0;
    case Entry::HardLinkToOutsideFile:
        return ::link(local(outside + "/victim.xml").constData(), at.constData()) == 0;
    case Entry::Folder:
        return QDir().mkpath(temp) && writeFile(temp + "/inside", "x");
    case Entry::StaleFile:
        return writeFile(temp, kStale);
    }
    return false;
}

platform::ProcessResult inChild(const std::function<bool()>& save, int deadlineMs)
{
    // Exit code 0 when the routine returns true, 1 otherwise.
    return testsupport::ChildProcess::run([&save] { return save() ? 0 : 1; }, deadlineMs);
}

// What a case leaves at the name when nothing touched it.
QString preparedKind(Entry entry)
{
    switch (entry) {
    case Entry::Fifo:
        return QStringLiteral("FIFO");
    case Entry::LinkToOutsideFile:
    case Entry::LinkToMissingFile:
        return QStringLiteral("link");
    case Entry::Folder:
        return QStringLiteral("folder");
    case Entry::HardLinkToOutsideFile:
    case Entry::StaleFile:
        break;
    }
    return QStringLiteral("file");
}

// The content of a regular file at path; never opens anything else.
QByteArray regularContent(const QString& path)
{
    return kindOf(path) == QLatin1String("file") ? readFile(path) : QByteArray();
}

// A first run at a free name, then each case prepared at target; check
// gets the case, the run's result and the content of the first run.
void runCases(const QString& target, const QString& outside, const std::function<bool()>& run,
              const std::function<void(const Case&, const platform::ProcessResult&, const QByteArray&)>& check)
{
    ASSERT_TRUE(QDir().mkpath(outside));
    // The first run needs a free name, so whatever an earlier call left there is removed.
    ASSERT_TRUE(removeEntry(target));
    QElapsedTimer timer;
    timer.start();
    ASSERT_TRUE(inChild(run, kFirstSaveLimitMs).succeeded());
    // The cases' deadline is derived from how long the first run took.
    const int deadlineMs = testsupport::hangBoundMs(timer.elapsed());
    const QByteArray first = regularContent(target);
    // An empty first result would make the content checks meaningless.
    ASSERT_FALSE(first.isEmpty());
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // The target and the outside files are reset for each case, so no case inherits an entry
        // from the one before.
        for (const QString& entry : {target, outside + "/victim.xml", outside + "/missing.xml"})
            ASSERT_TRUE(removeEntry(entry));
        ASSERT_TRUE(writeFile(outside + "/victim.xml", kOutside));
        // The snapshot is taken before preparing, so a change made through the entry, such as
        // through the hard link, shows up as a difference.
        const QMap<QString, QByteArray> before = snapshot(outside);
        ASSERT_TRUE(prepare(c.entry, target, outside));

        const platform::ProcessResult result = inChild(run, deadlineMs);
        EXPECT_FALSE(result.timedOut);
        check(c, result, first);
        EXPECT_EQ(snapshot(outside), before);
    }
    EXPECT_TRUE(removeEntry(target));
}

} // namespace

// The kind of what stands at path, never following a link.
QString kindOf(const QString& path)
{
    struct stat info;
    // lstat does not follow links, so a dangling link is still reported as "link". Any failure
    // counts as "nothing".
    if (::lstat(local(path).constData(), &info) != 0)
        return QStringLiteral("nothing");
    if (S_ISREG(info.st_mode))
        return QStringLiteral("file");
    if (S_ISDIR(info.st_mode))
        return QStringLiteral("folder");
    if (S_ISLNK(info.st_mode))
        return QStringLiteral("link");
    return S_ISFIFO(info.st_mode) ? QStringLiteral("FIFO") : QStringLiteral("special");
}

// Every entry below folder with its kind and, for files, content.
QMap<QString, QByteArray> snapshot(const QString& folder)
{
    QMap<QString, QByteArray> entries;
    // Hidden and System include dot files, dangling links, FIFOs and other special entries, so
    // none escapes the comparison.
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString kind = kindOf(path);
        entries.insert(QDir(folder).relativeFilePath(path),
                       kind == QLatin1String("file") ? "file:" + readFile(path) : kind.toUtf8());
    }
    return entries;
}

// Every case except the folder must succeed, leaving a regular file with the first run's content.
// The folder case must fail and leave the folder in place.
void expectSafeWrites(const QString& target, const QString& outside, const std::function<bool()>& write)
{
    runCases(target, outside, write,
             [&target](const Case& c, const platform::ProcessResult& result, const QByteArray& first) {
                 EXPECT_EQ(result.exitCode, c.saves ? 0 : 1);
                 EXPECT_EQ(kindOf(target), c.saves ? QStringLiteral("file") : QStringLiteral("folder"));
                 if (c.saves) {
                     EXPECT_EQ(regularContent(target), first);
                 }
             });
}

void expectSafeAppends(const QString& target, const QString& outside, const std::function<bool()>& append)
{
    runCases(target, outside, append,
             [&target](const Case& c, const platform::ProcessResult& result, const QByteArray&) {
                 // Only the stale file may be appended to: the result must keep kStale and grow.
                 // Every other case, including the second hard name of the outside file, must fail
                 // and leave its entry as prepared.
                 const bool appends = c.entry == Entry::StaleFile;
                 EXPECT_EQ(result.exitCode, appends ? 0 : 1);
                 const QByteArray content = regularContent(target);
                 if (appends) {
                     EXPECT_TRUE(content.startsWith(kStale) && content.size() > kStale.size()) << content.constData();
                 } else {
                     EXPECT_EQ(kindOf(target), preparedKind(c.entry));
                 }
             });
}

void expectSafeSaves(const QString& target, const QString& outside, const std::function<bool()>& save)
{
    // Compares whole contents.
    expectSafeSaves(target, outside, save, [](const QByteArray& content) { return content; });
}

// Prepares each entry at "<target>.tmp" beside an old target. versionOf maps both contents before
// they are compared, so the caller decides what must match.
void expectSafeSaves(const QString& target, const QString& outside, const std::function<bool()>& save,
                     const std::function<QByteArray(const QByteArray&)>& versionOf)
{
    const QString temp = target + QStringLiteral(".tmp");
    ASSERT_TRUE(QDir().mkpath(outside));
    QElapsedTimer timer;
    timer.start();
    ASSERT_TRUE(inChild(save, kFirstSaveLimitMs).succeeded());
    const int deadlineMs = testsupport::hangBoundMs(timer.elapsed());
    const QByteArray saved = readFile(target);
    ASSERT_FALSE(saved.isEmpty());
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Fresh files, so that no case inherits a name another one shared.
        for (const QString& entry : {temp, target, outside + "/victim.xml", outside + "/missing.xml"})
            ASSERT_TRUE(removeEntry(entry));
        // The old target shows whether a failed save left it untouched.
        ASSERT_TRUE(writeFile(target, kOld));
        ASSERT_TRUE(writeFile(outside + "/victim.xml", kOutside));
        const QMap<QString, QByteArray> before = snapshot(outside);
        ASSERT_TRUE(prepare(c.entry, temp, outside));

        const platform::ProcessResult result = inChild(save, deadlineMs);
        EXPECT_FALSE(result.timedOut);
        EXPECT_EQ(result.exitCode, c.saves ? 0 : 1);
        // In every case the target stays a regular file, never a link, FIFO or folder.
        EXPECT_EQ(kindOf(target), QStringLiteral("file"));
        if (c.saves) {
            EXPECT_EQ(versionOf(readFile(target)), versionOf(saved));
        } else {
            // The refused folder case must keep the old content.
            EXPECT_EQ(readFile(target), kOld);
        }
        // A successful save leaves nothing at the temporary name. The refused case leaves the
        // folder.
        EXPECT_EQ(kindOf(temp), c.saves ? QStringLiteral("nothing") : QStringLiteral("folder"));
        EXPECT_EQ(snapshot(outside), before);
    }
    // Removes whatever the last case left at the temporary name.
    EXPECT_TRUE(removeEntry(temp));
}

} // namespace preparedtemporary
