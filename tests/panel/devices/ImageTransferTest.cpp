/*
 * Drives ImageTransfer's file operations inside a temporary SystemPaths root. The tests cover
 * storage area paths, folder listings, picture conversion into screensaver BMPs, plain copies,
 * deletion and folder creation, permissions, header-only picture sizes and free space queries. The
 * fixture sets the root, prepares the screensaver and bin folders, and offers helpers that write
 * pictures, render the listing as strings and install a sync script that records its calls.
 * Several tests time one normal call first and allow 100 times that, with a 20 ms floor, to show
 * that refusals return at once. timedCall frees a reader stuck on a FIFO so such a test fails
 * instead of hanging.
 */
#include "panel/devices/ImageTransfer.h"

#include "platform/SystemPaths.h"
#include "tests/SystemAccess/FSLib/PreparedTemporary.h"
#include "tests/support/QtMessageCapture.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QQmlEngine>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QtEndian>

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <thread>
#include <unistd.h>

namespace {

// The OzriApp area yields this view's folder with its file name cut off, "/views/quadrell/". The
// Desktop area returns kDesktop unchanged.
const char* const kMainView = "/views/quadrell/MainView.qml";
const char* const kDesktop = "/data/desktop";

// A PNG file of its signature, the header chunk that claims the size and an
// empty data chunk: no pixel data at all.
QByteArray pngHeaderOnly(quint32 width, quint32 height)
{
    // This is the reflected CRC-32 that PNG chunks carry. 0u - (crc & 1u) is all ones when the low
    // bit is set and zero otherwise, so the polynomial is XORed in only for odd values, without a
    // branch.
    auto crc32 = [](const QByteArray& bytes) {
        quint32 crc = 0xFFFFFFFFu;
        for (const char byte : bytes) {
            crc ^= quint8(byte);
            for (int bit = 0; bit < 8; ++bit)
                crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
        return ~crc;
    };
    // Every length, size and CRC field in PNG is a big-endian 32-bit value.
    auto bigEndian = [](quint32 value) {
        QByteArray bytes(4, '\0');
        qToBigEndian(value, bytes.data());
        return bytes;
    };
    // The header chunk body is 13 bytes: width 4, height 4 and five more, which matches the
    // bigEndian(13) length written below. The CRC covers the chunk type and its data but not the
    // length field.
    const QByteArray header = "IHDR" + bigEndian(width) + bigEndian(height) + QByteArray("\x08\x06\x00\x00\x00", 5);
    const QByteArray data = "IDAT";
    // The data chunk has length 0 and its CRC covers only "IDAT". With no IEND chunk after it, a
    // reader can learn the claimed size but cannot decode any pixels.
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + bigEndian(13) + header + bigEndian(crc32(header)) + bigEndian(0) +
           data + bigEndian(crc32(data));
}

class ImageTransferTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        platform::SystemPaths::setRoot(m_root.path());
        ASSERT_TRUE(QDir().mkpath(m_root.filePath(QStringLiteral("data/photos/screensaver"))));
        ASSERT_TRUE(QDir().mkpath(m_root.filePath(QStringLiteral("bin"))));
    }
    void TearDown() override { platform::SystemPaths::setRoot(QString()); }

    QString path(const QString& relative) const { return m_root.filePath(relative); }

    // The parent folder is created first because QImage::save does not create it. The output
    // format follows the file suffix.
    bool writeImage(const QString& relative, int width, int height) const
    {
        QDir().mkpath(QFileInfo(path(relative)).path());
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(Qt::darkBlue);
        return image.save(path(relative));
    }

    // Renders the current listing as "d " or "f " plus the path, so a whole listing compares as
    // one string list.
    QStringList listed() const
    {
        QStringList paths;
        for (FileCluster* item : m_transfer.getPossiblePaths())
            paths << QString(item->getIsDirectory() ? "d " : "f ") + item->getPath();
        return paths;
    }

    // A sync stand-in that records each call.
    void recordSyncs() const
    {
        // A shell script that appends one "sync" line to sync.log per run. It is made
        // owner-executable so it can be run, and the line count in sync.log then tells how often
        // sync ran.
        const QString tool = path(QStringLiteral("bin/sync"));
        ASSERT_TRUE(m_root.write(QStringLiteral("bin/sync"),
                                 "#!/bin/sh\necho sync >> '" + path(QStringLiteral("sync.log")).toLocal8Bit() + "'\n"));
        ASSERT_TRUE(QFile::setPermissions(tool, QFile::permissions(tool) | QFileDevice::ExeOwner));
    }

    testsupport::TempDir m_root;
    QQmlEngine m_engine;
    // Mutable so the const helper listed() can call getPossiblePaths.
    mutable ImageTransfer m_transfer{&m_engine, QString::fromLatin1(kMainView), QString::fromLatin1(kDesktop)};
};

// Areas 0 to 10 map in enum order. USB, SD card and the photo and PDF folders lie under the
// temporary root and end with a slash. OzriApp and Desktop come from the constructor arguments,
// and WIFI is a bare word. Both 11 and -1 fall outside the enum and give an empty QString.
TEST_F(ImageTransferTest, NamesTheStorageAreas)
{
    const struct
    {
        int area;
        QString path;
    } cases[] = {
        {0, path("media/sda1/")},
        {1, path("media/mmc/")},
        {2, path("data/photos/screensaver/")},
        {3, path("data/photos/background/")},
        {4, path("data/photos/")},
        {5, path("data/pdf/user/")},
        {6, path("data/pdf/process/")},
        {7, QStringLiteral("/views/quadrell/")},
        {8, QString::fromLatin1(kDesktop)},
        {9, path("media/sdb1/")},
        {10, QStringLiteral("wifi")},
        {11, QString()},
        {-1, QString()},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.area);
        EXPECT_EQ(m_transfer.getPathToStorageArea(ImageTransfer::PathToStorageArea(test.area)), test.path);
    }
}

// Hidden entries are skipped, whether file or folder. Folders come before files, and files are
// sorted ignoring case, so A.png precedes b.png. With the pattern *.png, c.txt is dropped. An
// empty pattern list takes every file, and the true flag adds a leading ".." entry. Each call
// emits possiblePathsChanged once, which gives 2.
TEST_F(ImageTransferTest, ListsFoldersFirstThenMatchingFilesByName)
{
    for (const char* file : {"f/b.png", "f/A.png", "f/c.txt", "f/.hidden.png"})
        ASSERT_TRUE(m_root.write(QString::fromLatin1(file), "x"));
    ASSERT_TRUE(QDir().mkpath(path("f/zeta")));
    ASSERT_TRUE(QDir().mkpath(path("f/.secret")));
    QSignalSpy changed(&m_transfer, &ImageTransfer::possiblePathsChanged);
    const QString folder = path("f");
    m_transfer.collectAllFilesAndDir(folder, {QStringLiteral("*.png")}, false);
    EXPECT_EQ(listed(), QStringList({"d " + folder + "/zeta", "f " + folder + "/A.png", "f " + folder + "/b.png"}));
    m_transfer.collectAllFilesAndDir(folder, {}, true);
    EXPECT_EQ(listed(), QStringList({"d " + folder + "/..", "d " + folder + "/zeta", "f " + folder + "/A.png",
                                     "f " + folder + "/b.png", "f " + folder + "/c.txt"}));
    EXPECT_EQ(changed.count(), 2);
}

// Listing a path that is a file logs a warning and empties the listing. It still emits one change,
// so QML sees the cleared list, and the list property then counts 0.
TEST_F(ImageTransferTest, ListingAFileGivesAnEmptyList)
{
    ASSERT_TRUE(m_root.write(QStringLiteral("f/a.png"), "x"));
    m_transfer.collectAllFilesAndDir(path("f"), {}, false);
    ASSERT_EQ(m_transfer.getPossiblePaths().size(), 1);
    QSignalSpy changed(&m_transfer, &ImageTransfer::possiblePathsChanged);
    testsupport::QtMessageCapture capture;
    m_transfer.collectAllFilesAndDir(path("f/a.png"), {}, true);
    EXPECT_TRUE(capture.has(QStringLiteral("given path is a file!")));
    EXPECT_TRUE(m_transfer.getPossiblePaths().isEmpty());
    EXPECT_EQ(changed.count(), 1);
    QQmlListProperty<FileCluster> items = m_transfer.possibleFilePaths();
    EXPECT_EQ(items.count(&items), 0);
}

// Pictures are scaled to fit within 1280x800, keeping their aspect ratio and never enlarging. For
// 2560x1000 the factor is min(1280/2560, 800/1000) = 0.5, giving 1280x500. For 1000x1600 it is
// min(1.28, 0.5) = 0.5, giving 500x800. The stored name is the text before the first dot, or the
// new name when one is given, plus .bmp. A check of the first two bytes for "BM" confirms the BMP
// format.
TEST_F(ImageTransferTest, CopiesPicturesIntoTheScreensaver)
{
    const QString screensaver = path("data/photos/screensaver/");
    const struct
    {
        const char* source;
        QSize size;
        const char* newName;
        const char* stored;
        QSize storedSize;
    } cases[] = {
        {"in/wide.png", QSize(2560, 1000), "", "wide.bmp", QSize(1280, 500)},
        {"in/tall.png", QSize(1000, 1600), "", "tall.bmp", QSize(500, 800)},
        {"in/exact.png", QSize(1280, 800), "", "exact.bmp", QSize(1280, 800)},
        {"in/beach.holiday.jpg", QSize(64, 32), "", "beach.bmp", QSize(64, 32)},
        {"in/named.png", QSize(64, 32), "sea", "sea.bmp", QSize(64, 32)},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.source);
        ASSERT_TRUE(writeImage(QString::fromLatin1(test.source), test.size.width(), test.size.height()));
        EXPECT_TRUE(m_transfer.copyFile(path(test.source), screensaver, QString::fromLatin1(test.newName)));
        const QImage stored(screensaver + test.stored);
        EXPECT_EQ(stored.size(), test.storedSize);
        QFile file(screensaver + test.stored);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.read(2), QByteArray("BM"));
    }
    // A conversion replaces an earlier picture of the same name.
    ASSERT_TRUE(writeImage(QStringLiteral("other/wide.png"), 100, 50));
    EXPECT_TRUE(m_transfer.copyFile(path("other/wide.png"), screensaver, QString()));
    EXPECT_EQ(QImage(screensaver + "wide.bmp").size(), QSize(100, 50));
    ASSERT_TRUE(m_root.write(QStringLiteral("in/notes.txt"), "no picture"));
    // A file that does not decode as a picture fails the conversion.
    EXPECT_FALSE(m_transfer.copyFile(path("in/notes.txt"), screensaver, QString()));
}

// A target outside the screensaver keeps the bytes and the full name, and a folder given without a
// trailing slash works. A new name keeps only the last suffix, so beach.holiday.jpg becomes
// sea.jpg. A second copy to an existing name fails and leaves the old bytes. A missing source or a
// missing target folder also fails.
TEST_F(ImageTransferTest, PlainCopiesKeepTheFileAndNeverOverwrite)
{
    ASSERT_TRUE(m_root.write(QStringLiteral("in/beach.holiday.jpg"), "bytes"));
    const QString withoutSlash = path("data/photos/screensaver");
    EXPECT_TRUE(m_transfer.copyFile(path("in/beach.holiday.jpg"), withoutSlash, QString()));
    EXPECT_EQ(m_root.read(QStringLiteral("data/photos/screensaver/beach.holiday.jpg")), QByteArray("bytes"));
    EXPECT_TRUE(m_transfer.copyFile(path("in/beach.holiday.jpg"), withoutSlash, QStringLiteral("sea")));
    EXPECT_EQ(m_root.read(QStringLiteral("data/photos/screensaver/sea.jpg")), QByteArray("bytes"));
    ASSERT_TRUE(m_root.write(QStringLiteral("in/beach.holiday.jpg"), "newer"));
    EXPECT_FALSE(m_transfer.copyFile(path("in/beach.holiday.jpg"), withoutSlash, QString()));
    EXPECT_EQ(m_root.read(QStringLiteral("data/photos/screensaver/beach.holiday.jpg")), QByteArray("bytes"));
    EXPECT_FALSE(m_transfer.copyFile(path("in/missing.jpg"), withoutSlash, QString()));
    EXPECT_FALSE(m_transfer.copyFile(path("in/beach.holiday.jpg"), path("nowhere"), QString()));
}

// Only top-level, non-hidden regular files are copied: the subfolder and .hidden stay behind.
// Running again fails because a.txt already exists, while a missing source folder counts as
// success. sync.log gains one line for each of the three calls, including the failing one.
TEST_F(ImageTransferTest, CopiesAllFilesOfAFolderAndSyncs)
{
    recordSyncs();
    for (const char* file : {"src/a.txt", "src/B.txt", "src/.hidden", "src/sub/c.txt"})
        ASSERT_TRUE(m_root.write(QString::fromLatin1(file), file));
    ASSERT_TRUE(QDir().mkpath(path("dst")));
    EXPECT_TRUE(m_transfer.copyAllFiles(path("src"), path("dst")));
    EXPECT_EQ(QDir(path("dst"))
                  .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase),
              QStringList({"a.txt", "B.txt"}));
    EXPECT_FALSE(m_transfer.copyAllFiles(path("src"), path("dst")));
    EXPECT_TRUE(m_transfer.copyAllFiles(path("missing"), path("dst")));
    EXPECT_EQ(m_root.read(QStringLiteral("sync.log")), QByteArray("sync\nsync\nsync\n"));
}

// deleteFile refuses a folder and a missing path. deleteFolder returns true but leaves a plain
// file untouched, removes a folder with its contents, and returns true again once the folder is
// gone. createFolder makes all parents, succeeds when the folder already exists, and fails where a
// file stands.
TEST_F(ImageTransferTest, DeletesAndCreates)
{
    ASSERT_TRUE(m_root.write(QStringLiteral("f/inner/a.txt"), "x"));
    ASSERT_TRUE(m_root.write(QStringLiteral("g.txt"), "x"));
    EXPECT_FALSE(m_transfer.deleteFile(path("f")));
    EXPECT_TRUE(QFileInfo::exists(path("f/inner/a.txt")));
    EXPECT_FALSE(m_transfer.deleteFile(path("missing")));
    EXPECT_TRUE(m_transfer.deleteFolder(path("g.txt")));
    EXPECT_TRUE(QFileInfo::exists(path("g.txt")));
    EXPECT_TRUE(m_transfer.deleteFile(path("g.txt")));
    EXPECT_FALSE(QFileInfo::exists(path("g.txt")));
    EXPECT_TRUE(m_transfer.deleteFolder(path("f")));
    EXPECT_FALSE(QFileInfo::exists(path("f")));
    EXPECT_TRUE(m_transfer.deleteFolder(path("f")));
    EXPECT_TRUE(m_transfer.createFolder(path("n/e/w")));
    EXPECT_TRUE(m_transfer.createFolder(path("n/e/w")));
    EXPECT_TRUE(QFileInfo(path("n/e/w")).isDir());
    ASSERT_TRUE(m_root.write(QStringLiteral("file"), "x"));
    EXPECT_FALSE(m_transfer.createFolder(path("file")));
}

// Whatever the earlier mode was, here 0622, the result must be exactly 0755, so the other-write
// bit is cleared. Masking st_mode with 07777 drops the file type bits.
TEST_F(ImageTransferTest, PermissionsAreSetTo0755)
{
    EXPECT_FALSE(m_transfer.changeFilePermissions(path("missing")));
    ASSERT_TRUE(m_root.write(QStringLiteral("tool.sh"), "#!/bin/sh\n"));
    ASSERT_TRUE(QFile::setPermissions(path("tool.sh"),
                                      QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::WriteOther));
    EXPECT_TRUE(m_transfer.changeFilePermissions(path("tool.sh")));
    struct stat status
    {
    };
    ASSERT_EQ(::stat(m_root.localPath(QStringLiteral("tool.sh")).constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0755u);
}

// Sizes come from the header alone. 7360x4912 is accepted, but one pixel wider is refused. A
// 65536x65536 claim is refused yet still reported as its size. Text that is no picture gives 0x0
// and is refused.
TEST_F(ImageTransferTest, PictureSizesComeFromTheHeaderOnly)
{
    const struct
    {
        const char* name;
        QByteArray content;
        bool accepted;
        QSize size;
    } cases[] = {
        {"limit.png", pngHeaderOnly(7360, 4912), true, QSize(7360, 4912)},
        {"over.png", pngHeaderOnly(7361, 4912), false, QSize(7361, 4912)},
        {"huge.png", pngHeaderOnly(65536, 65536), false, QSize(65536, 65536)},
        {"text.png", "just some text\n", false, QSize(0, 0)},
    };
    // A decoded picture of these sizes would take far longer than the
    // header of a small one, read first.
    ASSERT_TRUE(m_root.write(QStringLiteral("small.png"), pngHeaderOnly(64, 32)));
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(m_transfer.getFileMpxSize(path("small.png")), QSize(64, 32));
    // The window is 100 times the small read's time, with a floor of 20 ms. A 3 ms read gives 100
    // x 20 = 2000 ms, and a 50 ms read gives 5000 ms.
    const qint64 windowMs = 100 * qMax<qint64>(timer.elapsed(), 20);
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        ASSERT_TRUE(m_root.write(QString::fromLatin1(test.name), test.content));
        timer.start();
        EXPECT_EQ(m_transfer.checkFileMpxSize(path(test.name)), test.accepted);
        EXPECT_EQ(m_transfer.getFileMpxSize(path(test.name)), test.size);
        EXPECT_LT(timer.elapsed(), windowMs);
    }
    EXPECT_FALSE(m_transfer.checkFileMpxSize(path("missing.png")));
}

// Runs the call and gives its time. A call that still runs after the window
// (a reader held in the open of a FIFO) is released by a writer's open of
// the FIFO.
template <class Call> qint64 timedCall(Call call, qint64 windowMs, const QString& fifo)
{
    // The watchdog sleeps in 5 ms steps until the call ends or the window passes. After that it
    // keeps opening the FIFO for writing without blocking: the open succeeds only while a reader
    // is waiting, and doing so lets that reader's blocked open return. The reader then sees end of
    // file, and the returned time exceeds the window, so the check fails instead of hanging.
    std::atomic<bool> done(false);
    std::thread watchdog([&] {
        QElapsedTimer waited;
        waited.start();
        while (!done && waited.elapsed() < windowMs)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        while (!done) {
            const int fd = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0)
                ::close(fd);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    QElapsedTimer timer;
    timer.start();
    call();
    const qint64 elapsed = timer.elapsed();
    // Time is taken before done is set, so the watchdog's wind-down is not counted. The join has
    // to happen before returning because the thread captures these locals by reference.
    done = true;
    watchdog.join();
    return elapsed;
}

// The picture readers take a regular file only, a link to one included,
// and decode a picture only once its header's size is within the limit: a
// picture over it (one bit a pixel, so that it would decode) and a header
// claiming a huge size are refused before any decode, a FIFO without a
// writer is refused at once. The window scales with a normal copy's time.
TEST_F(ImageTransferTest, PictureReadersTakeRegularFilesWithinTheLimitOnly)
{
    const QString screensaver = path("data/photos/screensaver/");
    ASSERT_TRUE(writeImage(QStringLiteral("in/normal.png"), 64, 32));
    // At one bit per pixel, the over-limit picture stays small enough to save and would decode if
    // read.
    QImage over(7361, 4912, QImage::Format_Mono);
    over.fill(0);
    ASSERT_TRUE(over.save(path("in/over.png")));
    ASSERT_TRUE(m_root.write(QStringLiteral("in/claims.png"), pngHeaderOnly(65536, 65536)));
    ASSERT_EQ(::mkfifo(QFile::encodeName(path("in/fifo.png")).constData(), 0600), 0);
    // A symbolic link to the normal picture, which the readers must follow like the file itself.
    ASSERT_TRUE(QFile::link(path("in/normal.png"), path("in/link.png")));
    QElapsedTimer timer;
    timer.start();
    ASSERT_TRUE(m_transfer.copyFile(path("in/normal.png"), screensaver, QStringLiteral("baseline")));
    // The baseline copy, saved as baseline.bmp, also sets the window for the calls below.
    const qint64 windowMs = 100 * qMax<qint64>(timer.elapsed(), 20);

    const struct
    {
        const char* name;
        bool accepted;
        QSize storedSize;
    } cases[] = {
        {"normal", true, QSize(64, 32)}, {"link", true, QSize(64, 32)}, {"over", false, QSize(0, 0)},
        {"claims", false, QSize(0, 0)},  {"fifo", false, QSize(0, 0)},
    };
    const QString fifo = path("in/fifo.png");
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        const QString source = path(QStringLiteral("in/%1.png").arg(QLatin1String(test.name)));
        bool copied = !test.accepted;
        bool checked = !test.accepted;
        QSize size;
        EXPECT_LT(timedCall([&] { copied = m_transfer.copyFile(source, screensaver, QString()); }, windowMs, fifo),
                  windowMs);
        EXPECT_LT(timedCall([&] { checked = m_transfer.checkFileMpxSize(source); }, windowMs, fifo), windowMs);
        EXPECT_LT(timedCall([&] { size = m_transfer.getFileMpxSize(source); }, windowMs, fifo), windowMs);
        EXPECT_EQ(copied, test.accepted);
        EXPECT_EQ(checked, test.accepted);
        // QImage of a missing file is null with size 0x0, so 0x0 means no BMP was stored. The
        // link's BMP takes the link's own name.
        EXPECT_EQ(QImage(screensaver + test.name + ".bmp").size(), test.storedSize);
        // Only the FIFO must give 0x0. For over and claims, getFileMpxSize still reports the
        // header size, as the previous test shows.
        if (QLatin1String(test.name) == QLatin1String("fifo")) {
            EXPECT_EQ(size, QSize(0, 0));
        }
    }
}

// The conversion saves through a temporary file that is renamed over the
// picture's name: whatever stood at either name (a FIFO, a link, a second
// name of a file outside) is replaced, never written through; a folder
// there fails the conversion and an earlier picture stays whole.
TEST_F(ImageTransferTest, ScreensaverPictureReplacesWhateverStoodAtItsName)
{
    ASSERT_TRUE(writeImage(QStringLiteral("in/sea.png"), 64, 32));
    const QString target = path("data/photos/screensaver/sea.bmp");
    const auto convert = [this] {
        return m_transfer.copyFile(path("in/sea.png"), path("data/photos/screensaver/"), QString());
    };
    preparedtemporary::expectSafeWrites(target, path("outside"), convert);
    preparedtemporary::expectSafeSaves(target, path("outside"), convert);
    // A failed save leaves no temporary file behind.
    ASSERT_TRUE(QFile::remove(target));
    // A folder at the target name makes the final rename fail. The listing includes hidden and
    // system entries, so any temporary file, FIFO or socket left over would show up next to the
    // folder.
    ASSERT_TRUE(QDir().mkpath(target));
    EXPECT_FALSE(convert());
    EXPECT_EQ(QDir(path("data/photos/screensaver"))
                  .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
              QStringList({"sea.bmp"}));
    EXPECT_TRUE(QFileInfo(target).isDir());
}

// A plain copy never replaces what stands at its name: a FIFO, a link to a
// file outside or to a missing one, a second name of a file outside or a
// folder there fails the copy at once, stays as it was, and nothing outside
// changes. The window scales with a normal copy's time.
TEST_F(ImageTransferTest, PlainCopiesLeaveWhateverStandsAtTheirNames)
{
    const QString background = path("data/photos/background");
    const QString target = background + "/b.jpg";
    const QString victim = path("outside/victim.jpg");
    const QString missing = path("outside/missing.jpg");
    ASSERT_TRUE(m_root.write(QStringLiteral("in/b.jpg"), "picture bytes"));
    ASSERT_TRUE(m_root.write(QStringLiteral("outside/victim.jpg"), "outside"));
    ASSERT_TRUE(QDir().mkpath(background));
    QElapsedTimer timer;
    timer.start();
    ASSERT_TRUE(m_transfer.copyFile(path("in/b.jpg"), background, QString()));
    const qint64 windowMs = 100 * qMax<qint64>(timer.elapsed(), 20);
    // Removed so that each case below prepares its own thing at an empty name.
    ASSERT_TRUE(QFile::remove(target));

    const struct
    {
        const char* name;
        std::function<bool()> prepare;
        const char* kind;
    } cases[] = {
        {"FIFO", [&] { return ::mkfifo(QFile::encodeName(target).constData(), 0600) == 0; }, "FIFO"},
        {"link to a file outside", [&] { return QFile::link(victim, target); }, "link"},
        {"link to a missing file", [&] { return QFile::link(missing, target); }, "link"},
        {"second name of a file outside",
         [&] { return ::link(QFile::encodeName(victim).constData(), QFile::encodeName(target).constData()) == 0; },
         "file"},
        {"folder", [&] { return QDir().mkpath(target); }, "folder"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        ASSERT_TRUE(test.prepare());
        QElapsedTimer call;
        call.start();
        EXPECT_FALSE(m_transfer.copyFile(path("in/b.jpg"), background, QString()));
        EXPECT_FALSE(m_transfer.copyAllFiles(path("in"), background));
        EXPECT_LT(call.elapsed(), windowMs);
        // After the failed calls, the target must still be what the case placed there. The file
        // outside keeps its bytes, and the dangling link's destination must not have been created
        // by writing through it.
        EXPECT_EQ(preparedtemporary::kindOf(target), QLatin1String(test.kind));
        EXPECT_EQ(m_root.read(QStringLiteral("outside/victim.jpg")), QByteArray("outside"));
        EXPECT_EQ(preparedtemporary::kindOf(missing), QStringLiteral("nothing"));
        // QFile::remove deletes a link itself, not what it points to, and a folder needs recursive
        // removal.
        ASSERT_TRUE(preparedtemporary::kindOf(target) == QLatin1String("folder") ? QDir(target).removeRecursively()
                                                                                 : QFile::remove(target));
    }
}

// A source beyond the copies' size bound, an 8 GiB sparse picture from the
// stick, is refused at once without a byte at the target; so is a FIFO, with
// no writer to wait for.
TEST_F(ImageTransferTest, CopiesRefuseHugeAndSpecialSourcesAtOnce)
{
    const QString background = path("data/photos/background");
    ASSERT_TRUE(QDir().mkpath(background));
    ASSERT_TRUE(m_root.write(QStringLiteral("small/s.jpg"), "picture bytes"));
    QElapsedTimer timer;
    timer.start();
    ASSERT_TRUE(m_transfer.copyAllFiles(path("small"), background));
    const qint64 windowMs = 100 * qMax<qint64>(timer.elapsed(), 20);

    ASSERT_TRUE(QDir().mkpath(path("huge")));
    QFile huge(path("huge/huge.jpg"));
    ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
    // 8 << 30 is 8,589,934,592 bytes. Resizing sets that length without writing any data.
    ASSERT_TRUE(huge.resize(qint64(8) << 30));
    huge.close();
    ASSERT_TRUE(QDir().mkpath(path("fifo")));
    ASSERT_EQ(::mkfifo(QFile::encodeName(path("fifo/fifo.jpg")).constData(), 0600), 0);
    // Refusal must hold both with and without a new name, leaving nothing at either possible
    // target name.
    for (const char* source : {"huge/huge.jpg", "fifo/fifo.jpg"}) {
        SCOPED_TRACE(source);
        const QFileInfo info(path(source));
        const QString target = background + QLatin1Char('/') + info.fileName();
        QElapsedTimer call;
        call.start();
        EXPECT_FALSE(m_transfer.copyFile(info.filePath(), background, QString()));
        EXPECT_EQ(preparedtemporary::kindOf(target), QStringLiteral("nothing"));
        EXPECT_FALSE(m_transfer.copyFile(info.filePath(), background, QStringLiteral("named")));
        EXPECT_EQ(preparedtemporary::kindOf(background + "/named.jpg"), QStringLiteral("nothing"));
        EXPECT_LT(call.elapsed(), windowMs);
    }
    QElapsedTimer call;
    call.start();
    // Unlike a missing source folder, which counts as success, a folder holding an oversized file
    // makes copyAllFiles fail.
    EXPECT_FALSE(m_transfer.copyAllFiles(path("huge"), background));
    EXPECT_LT(call.elapsed(), windowMs);
    EXPECT_EQ(preparedtemporary::kindOf(background + "/huge.jpg"), QStringLiteral("nothing"));
}

TEST_F(ImageTransferTest, FreeSpaceOfTheDataVolume)
{
    // The df found under the root's bin is a link to the real one. Its result must read like "12G"
    // or "3,5M": digits, an optional decimal part with a dot or comma, and an optional unit
    // letter.
    ASSERT_TRUE(QFile::link(QStringLiteral("/bin/df"), path("bin/df")));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9]+([.,][0-9]+)?[KMGTPE]?$"))
                    .match(m_transfer.checkSizeOfData())
                    .hasMatch())
        << m_transfer.checkSizeOfData().toStdString();
    EXPECT_EQ(m_transfer.checkSizeOfOvendata(), QString());
    struct statvfs before
    {
    };
    ASSERT_EQ(::statvfs("/", &before), 0);
    // The expected value is free blocks times fragment size from statvfs on "/". The 64 MiB
    // tolerance (67,108,864 bytes) absorbs writes by other processes between the two readings. A
    // folder that does not exist gives an empty string.
    const qint64 bytes = m_transfer.checkSizeOfDataBytes(QStringLiteral("/")).toLongLong();
    const qint64 expected = qint64(before.f_bfree) * qint64(before.f_frsize);
    // Other processes write on the same volume meanwhile.
    EXPECT_NEAR(double(bytes), double(expected), 64.0 * 1024 * 1024);
    EXPECT_EQ(m_transfer.checkSizeOfDataBytes(path("no/such/folder")), QString());
}

} // namespace
