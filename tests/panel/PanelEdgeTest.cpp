// The panel's edges in one table: each place where a stick, a package, QML
// or a peer names a file that the panel writes or reads, against what
// another process may have put at that name. Writes meet a FIFO, links to
// a file outside and to a missing file, a second name of a file outside, a
// folder and a stale file (the shared prepared-entry table); reads meet a
// FIFO, a link to /dev/zero, a link to a missing file, a folder and a huge
// sparse file. Every call runs in a child process under a deadline scaled
// from a first, plain call: none may hang, nothing outside the panel's
// folders may change, a read of anything but a regular file within its
// limit is refused, and the data store's files stay as they were.

#include "Interfaces/DataInterface/DataStoreParser.h"
#include "Interfaces/DataInterface/DesktopAdmin.h"
#include "panel/devices/ImageTransfer.h"
#include "panel/devices/PDFLoader.h"
#include "platform/SystemPaths.h"
#include "tests/SystemAccess/FSLib/PreparedTemporary.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/HangBound.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/PanelPlatformRoot.h"
#include "tests/support/PanelPlatformStore.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QMap>
#include <QBuffer>
#include <QQmlEngine>

#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char* const kStick = "/media/sda1";
// The file service's folders, as QML names them.
const char* const kScreensaver = "/data/photos/screensaver/";
const char* const kBackground = "/data/photos/background/";
// The folders that hold the data store's files and the pictures.
const char* const kPanelFolders[] = {"/system", "/data/desktop", "/data/photos", "/home/panel"};
// A limit for the first, plain call, which nothing can block; the cases'
// deadline is scaled from the time it took.
constexpr int kFirstCallLimitMs = 600000;
constexpr qint64 kHugeSparseBytes = qint64(8) << 30;

QByteArray local(const QString& path)
{
    return QFile::encodeName(path);
}

bool writeFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    return QDir().mkpath(QFileInfo(path).absolutePath()) && file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(content) == content.size();
}

// Every entry below folder with its kind, size and time of change, never
// following a link; enough to see that nothing there was written.
QMap<QString, QString> snapshot(const QString& folder)
{
    QMap<QString, QString> entries;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        struct stat info;
        if (::lstat(local(path).constData(), &info) != 0)
            continue;
        entries.insert(QDir(folder).relativeFilePath(path),
                       QStringLiteral("%1 %2 %3.%4")
                           .arg(info.st_mode, 0, 8)
                           .arg(info.st_size)
                           .arg(info.st_mtim.tv_sec)
                           .arg(info.st_mtim.tv_nsec));
    }
    return entries;
}

bool removeEntry(const QString& path)
{
    struct stat info;
    if (::lstat(local(path).constData(), &info) != 0)
        return errno == ENOENT;
    if (S_ISDIR(info.st_mode))
        return QDir(path).removeRecursively();
    return ::unlink(local(path).constData()) == 0;
}

enum class ReadEntry
{
    Fifo,
    LinkToDevZero,
    LinkToMissingFile,
    Folder,
    HugeSparseFile,
};

const struct
{
    const char* name;
    ReadEntry entry;
} kReadCases[] = {
    {"FIFO", ReadEntry::Fifo},
    {"link to /dev/zero", ReadEntry::LinkToDevZero},
    {"link to a missing file", ReadEntry::LinkToMissingFile},
    {"folder", ReadEntry::Folder},
    {"huge sparse file", ReadEntry::HugeSparseFile},
};

bool prepareRead(ReadEntry entry, const QString& path, const QString& outside)
{
    const QByteArray at = local(path);
    switch (entry) {
    case ReadEntry::Fifo:
        return ::mkfifo(at.constData(), 0644) == 0;
    case ReadEntry::LinkToDevZero:
        return ::symlink("/dev/zero", at.constData()) == 0;
    case ReadEntry::LinkToMissingFile:
        return ::symlink(local(outside + "/missing").constData(), at.constData()) == 0;
    case ReadEntry::Folder:
        return QDir().mkpath(path) && writeFile(path + "/inside", "x");
    case ReadEntry::HugeSparseFile: {
        const int fd = ::open(at.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        const bool made = fd >= 0 && ::ftruncate(fd, kHugeSparseBytes) == 0;
        if (fd >= 0)
            ::close(fd);
        return made;
    }
    }
    return false;
}

// The names and sizes of a tar's members, without the times of their
// headers: a package that holds a package made anew by the same export
// differs only there.
QByteArray tarMembers(const QByteArray& tar)
{
    constexpr int kBlock = 512;
    QByteArray members;
    qint64 at = 0;
    while (at + kBlock <= tar.size() && tar.at(at) != '\0') {
        const QByteArray name(tar.constData() + at);
        bool octal = false;
        const qint64 size = QByteArray(tar.constData() + at + 124, 12).trimmed().toLongLong(&octal, 8);
        if (!octal)
            return tar;
        members += name.left(100) + ' ' + QByteArray::number(size) + '\n';
        at += kBlock + (size + kBlock - 1) / kBlock * kBlock;
    }
    return members;
}

platform::ProcessResult inChild(const std::function<bool()>& call, int deadlineMs)
{
    return testsupport::ChildProcess::run([&call] { return call() ? 0 : 1; }, deadlineMs);
}

// A picture the file service can take.
QByteArray picture()
{
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The panel's services as the start-up makes them, on the simulated
// platform with a stick and the sample users, the desktop "Start" and the
// user "Labor" selected.
class PanelEdgeTest : public ::testing::Test
{
public:
    void SetUp() override
    {
        ASSERT_TRUE(root.isLaidOut());
        ASSERT_TRUE(root.platform().plugStick());
        ASSERT_TRUE(store.load());
        ASSERT_TRUE(desktops().createDesktop(QStringLiteral("Start")));
        ASSERT_TRUE(store.store().setSelectedUser(QStringLiteral("Labor")));
        ASSERT_TRUE(QDir().mkpath(outside()));
        ASSERT_TRUE(QDir().mkpath(path(kScreensaver)));
        ASSERT_TRUE(QDir().mkpath(path(kBackground)));
        ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("/home/panel"))));
    }

    QString path(const QString& systemPath) const { return root.path(systemPath); }
    QString onStick(const QString& name) const { return path(QLatin1String(kStick)) + QLatin1Char('/') + name; }
    QString outside() const { return root.dir().filePath(QStringLiteral("outside")); }
    DesktopAdmin& desktops() { return *store.access().getDesktopAdmin(); }
    DataStoreParser& data() { return store.store(); }

    QMap<QString, QMap<QString, QString>> panelFiles() const
    {
        QMap<QString, QMap<QString, QString>> files;
        for (const char* folder : kPanelFolders)
            files.insert(QLatin1String(folder), snapshot(path(QLatin1String(folder))));
        return files;
    }

    // Each read case at file, after a first call on a regular file of
    // plain content (which the call may take or refuse): every call answers
    // within the deadline and refuses the entry, nothing outside and
    // nothing in the panel's folders changes.
    void expectSafeReads(const QString& file, const QByteArray& plain, const std::function<bool()>& read)
    {
        ASSERT_TRUE(removeEntry(file));
        ASSERT_TRUE(writeFile(file, plain));
        QElapsedTimer timer;
        timer.start();
        ASSERT_FALSE(inChild(read, kFirstCallLimitMs).timedOut);
        const int deadlineMs = testsupport::hangBoundMs(timer.elapsed());
        ASSERT_TRUE(writeFile(outside() + "/victim", "<outside/>\n"));
        for (const auto& c : kReadCases) {
            SCOPED_TRACE(c.name);
            ASSERT_TRUE(removeEntry(file));
            const QMap<QString, QString> before = snapshot(outside());
            const auto files = panelFiles();
            ASSERT_TRUE(prepareRead(c.entry, file, outside()));

            const platform::ProcessResult result = inChild(read, deadlineMs);
            EXPECT_FALSE(result.timedOut);
            EXPECT_EQ(result.exitCode, 1);
            EXPECT_EQ(snapshot(outside()), before);
            EXPECT_EQ(panelFiles(), files);
        }
        EXPECT_TRUE(removeEntry(file));
    }

    testsupport::PanelPlatformRoot root;
    QQmlEngine engine;
    testsupport::PanelPlatformStore store{root, &engine};
    ImageTransfer images{&engine, QString(), QString()};
    PDFLoader pdf;
};

// The packages the store and its desktop service write onto the stick go
// through a temporary file beside the package.
TEST_F(PanelEdgeTest, PackagesOnTheStick)
{
    const struct
    {
        const char* name;
        const char* package;
        std::function<bool(PanelEdgeTest&)> write;
    } sites[] = {
        {"user package", "Labor.2kxu",
         [](PanelEdgeTest& t) {
             return t.data().exportUser(t.path(QLatin1String(kStick)), QStringLiteral("Labor"));
         }},
        {"desktop package", "Start.2kxd",
         [](PanelEdgeTest& t) {
             return t.desktops().exportDesktop(t.path(QLatin1String(kStick)), QStringLiteral("Start"));
         }},
        {"second desktop package", "Start.2kxd2",
         [](PanelEdgeTest& t) {
             return t.desktops().exportDesktop2(t.path(QLatin1String(kStick)), QStringLiteral("Start"));
         }},
        {"user and desktops package", "Labor.2kxud",
         [](PanelEdgeTest& t) {
             return t.desktops().exportUserAndDesktops(t.path(QLatin1String(kStick)), QStringLiteral("Labor"));
         }},
        {"user list", "Labor.2kxu",
         [](PanelEdgeTest& t) { return t.data().exportUserList(t.path(QLatin1String(kStick))); }},
    };
    for (const auto& site : sites) {
        SCOPED_TRACE(site.name);
        preparedtemporary::expectSafeSaves(
            onStick(QLatin1String(site.package)), outside(), [this, &site] { return site.write(*this); }, tarMembers);
    }
}

// The files the file service makes anew in the panel's folders.
TEST_F(PanelEdgeTest, PicturesIntoThePanelsFolders)
{
    ASSERT_TRUE(writeFile(onStick(QStringLiteral("holiday.png")), picture()));
    preparedtemporary::expectSafeWrites(path(QLatin1String(kScreensaver)) + QStringLiteral("shot.bmp"), outside(),
                                        [this] {
                                            return images.copyFile(onStick(QStringLiteral("holiday.png")),
                                                                   path(QLatin1String(kScreensaver)),
                                                                   QStringLiteral("shot"));
                                        });
}

// A download into the panel's folders is made anew at its name. The
// download runs in the panel's working folder below the root, where it
// keeps its record.
TEST_F(PanelEdgeTest, DownloadIntoThePanelsFolders)
{
    testsupport::LoopbackHttpServer server;
    server.setFile("/pictures/holiday.png", picture());
    const QString url = server.url(QStringLiteral("/pictures/holiday.png"));
    const QString target = path(QLatin1String(kBackground)) + QStringLiteral("holiday.png");
    const QString workingFolder = path(QStringLiteral("/home/panel"));
    ASSERT_TRUE(QDir().mkpath(workingFolder));
    preparedtemporary::expectSafeWrites(target, outside(), [this, &url, &target, &workingFolder] {
        return QDir::setCurrent(workingFolder) && images.downloadFile(url, target);
    });
}

// Every file a stick or a package hands to a read.
TEST_F(PanelEdgeTest, FilesReadFromTheStick)
{
    const struct
    {
        const char* name;
        const char* file;
        std::function<bool(PanelEdgeTest&, const QString&)> read;
    } sites[] = {
        {"user package", "Other.2kxu",
         [](PanelEdgeTest& t, const QString& file) { return t.data().importUser(file); }},
        {"desktop package", "Other.2kxd",
         [](PanelEdgeTest& t, const QString& file) {
             return t.desktops().importDesktop(file) == DesktopAdmin::OIR_Success;
         }},
        {"desktop package under a new name", "Other.2kxd",
         [](PanelEdgeTest& t, const QString& file) { return t.desktops().importChangeNameDesktop(file); }},
        {"user and desktops package", "Other.2kxud",
         [](PanelEdgeTest& t, const QString& file) {
             return t.desktops().importUserAndDesktops(file) == DesktopAdmin::OIR_Success;
         }},
        {"material file", "Other.xml",
         [](PanelEdgeTest& t, const QString& file) {
             return t.data().importMaterial(file, QStringLiteral("Labor"));
         }},
        {"old user file", "Other.kxu", [](PanelEdgeTest& t, const QString& file) { return t.data().importOld(file); }},
        {"PDF document", "Manual.pdf",
         [](PanelEdgeTest& t, const QString& file) { return t.pdf.getNumberOfPages(file) > 0; }},
        {"picture size", "holiday.png",
         [](PanelEdgeTest& t, const QString& file) { return !t.images.getFileMpxSize(file).isEmpty(); }},
        {"picture into the screensaver", "holiday.png",
         [](PanelEdgeTest& t, const QString& file) {
             return t.images.copyFile(file, t.path(QLatin1String(kScreensaver)), QStringLiteral("read"));
         }},
        {"picture into the background", "holiday.png",
         [](PanelEdgeTest& t, const QString& file) {
             return t.images.copyFile(file, t.path(QLatin1String(kBackground)), QStringLiteral("read"));
         }},
        {"zip archive", "bundle.zip",
         [](PanelEdgeTest& t, const QString& file) {
             // unzip unpacks into the working folder, the panel's home.
             return QDir::setCurrent(t.path(QStringLiteral("/home/panel"))) && t.images.unzipFile(file);
         }},
    };
    for (const auto& site : sites) {
        SCOPED_TRACE(site.name);
        const QString file = onStick(QLatin1String(site.file));
        expectSafeReads(file, "not what its name says\n", [this, &site, &file] { return site.read(*this, file); });
    }
}

} // namespace
