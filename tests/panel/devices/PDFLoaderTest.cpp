/*
 * Tests PDFLoader, a QML image provider that counts the pages of a document and turns ids of the
 * form "<path>/<page>" into page images at 150 dpi. Each fixture writes a three-page PDF with
 * QPdfWriter whose page sizes, black rectangles and text line are known in points, so pixel
 * samples scaled by kScale show where ink landed. Further tests cover pages outside the document,
 * files that are no PDF, special or oversized files, encrypted documents, memory use with a large
 * attachment, an oversized page and use through a QML Image. Tests that could hang or must measure
 * their own memory run in a child process with a time bound.
 */
#include "panel/devices/PDFLoader.h"

#include "panel/DebugHelper.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/HangBound.h"
#include "tests/support/QtMessageCapture.h"
#include "tests/support/StdStreamCapture.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QRandomGenerator>
#include <QTest>

#include <memory>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Converts points to pixels at 150 dpi: a 200 pt edge gives 200 × 150 / 72 ≈ 416.7, about 417
// pixels.
const double kScale = 150.0 / 72.0;

struct FixturePage
{
    QSizeF points;
    QRectF rectangle; // filled black, in points; empty for none
    QString text;     // one line at the page's vertical middle; empty for none
};

// Page 0 carries a line of text, page 1 is 200 x 100 pt with a rectangle,
// page 2 is 100 x 300 pt with a rectangle.
const FixturePage kPages[] = {
    {QSizeF(300, 150), QRectF(), QStringLiteral("KILN SHEET")},
    {QSizeF(200, 100), QRectF(20, 20, 60, 40), QString()},
    {QSizeF(100, 300), QRectF(50, 200, 40, 80), QString()},
};

// An exact size lets rendered sizes be checked to the pixel; QPdfWriter applies it to the page
// begun next, so it is set before the painter exists and before each newPage.
void startPage(QPdfWriter& writer, const QSizeF& points)
{
    writer.setPageSize(QPageSize(points, QPageSize::Point, QString(), QPageSize::ExactMatch));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
}

bool writePdf(const QString& path, const std::vector<FixturePage>& pages)
{
    QPdfWriter writer(path);
    // At 72 dpi one painter unit is one point, so fixture coordinates need no conversion; pages
    // must hold at least one page, since front() is read first.
    writer.setResolution(72);
    startPage(writer, pages.front().points);
    QPainter painter(&writer);
    for (std::size_t i = 0; i < pages.size(); ++i) {
        if (i > 0) {
            startPage(writer, pages[i].points);
            writer.newPage();
        }
        if (!pages[i].rectangle.isEmpty())
            painter.fillRect(pages[i].rectangle, Qt::black);
        if (!pages[i].text.isEmpty()) {
            QFont font = painter.font();
            font.setPixelSize(30);
            painter.setFont(font);
            // The box spans 55 to 95 pt down the page, the band the text-line test looks in, and
            // centres the line across the page width.
            painter.drawText(QRectF(0, 55, pages[i].points.width(), 40), Qt::AlignCenter, pages[i].text);
        }
    }
    // False when the writer could not finish the file.
    return painter.end();
}

bool isDark(const QImage& image, QPointF points)
{
    // Samples the pixel under a point; 80 and 240 on the 0 to 255 grey scale leave room for
    // antialiased edges.
    return qGray(image.pixel((points * kScale).toPoint())) < 80;
}

bool isWhite(const QImage& image, QPointF points)
{
    return qGray(image.pixel((points * kScale).toPoint())) > 240;
}

qint64 peakResidentBytes()
{
    struct rusage usage;
    // ru_maxrss is in kibibytes on Linux, hence the factor 1024; a failed call gives 0. It is the
    // peak of the whole process and never falls.
    return ::getrusage(RUSAGE_SELF, &usage) == 0 ? qint64(usage.ru_maxrss) * 1024 : 0;
}

class PDFLoaderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_pdf = m_dir.filePath(QStringLiteral("doc.pdf"));
        ASSERT_TRUE(writePdf(m_pdf, std::vector<FixturePage>(std::begin(kPages), std::end(kPages))));
    }

    // Passes no size out-parameter and an invalid requested size, so the page comes at the
    // loader's own resolution.
    QImage render(const QString& id) { return m_loader.requestImage(id, nullptr, QSize()); }

    testsupport::TempDir m_dir;
    QString m_pdf;
    PDFLoader m_loader;
};

TEST_F(PDFLoaderTest, CountsThePages)
{
    EXPECT_EQ(m_loader.getNumberOfPages(m_pdf), 3);
}

TEST_F(PDFLoaderTest, RendersAPageAt150Dpi)
{
    testsupport::StdStreamCapture out(STDOUT_FILENO);
    const QImage image = render(m_pdf + QStringLiteral("/1"));
    // The loader prints the path and page of each request to standard output, and both lines are
    // checked exactly.
    EXPECT_EQ(out.text(), "    filePath:" + m_pdf.toLocal8Bit() + "\n    page:1\n");
    ASSERT_FALSE(image.isNull());
    // 200 × 100 pt at 150 dpi gives about 417 × 208 pixels.
    EXPECT_NEAR(image.width(), 417, 1);
    EXPECT_NEAR(image.height(), 208, 1);
    // The rectangle spans 20 to 80 pt across and 20 to 60 pt down; the first two samples fall
    // inside it, the others right of it, below it and in the margin above its top-left corner.
    EXPECT_TRUE(isDark(image, QPointF(50, 40)));
    EXPECT_TRUE(isDark(image, QPointF(22, 22)));
    EXPECT_TRUE(isWhite(image, QPointF(100, 40)));
    EXPECT_TRUE(isWhite(image, QPointF(50, 80)));
    EXPECT_TRUE(isWhite(image, QPointF(10, 10)));
}

TEST_F(PDFLoaderTest, RendersEachPageAtItsOwnSize)
{
    const QImage tall = render(m_pdf + QStringLiteral("/2"));
    ASSERT_FALSE(tall.isNull());
    EXPECT_NEAR(tall.width(), 100 * kScale, 1);
    EXPECT_NEAR(tall.height(), 300 * kScale, 1);
    // This rectangle spans 50 to 90 pt across and 200 to 280 pt down, so 240 is inside it and 100
    // far above it.
    EXPECT_TRUE(isDark(tall, QPointF(70, 240)));
    EXPECT_TRUE(isWhite(tall, QPointF(70, 100)));
}

TEST_F(PDFLoaderTest, TextLineIsDarkInItsBandOnly)
{
    const QImage image = render(m_pdf + QStringLiteral("/0"));
    ASSERT_FALSE(image.isNull());
    // Counts pixels darker than mid-grey over the full width of the rows between two heights given
    // in points.
    auto darkRows = [&image](double fromPoints, double toPoints) {
        int dark = 0;
        for (int y = int(fromPoints * kScale); y < int(toPoints * kScale); ++y)
            for (int x = 0; x < image.width(); ++x)
                dark += qGray(image.pixel(x, y)) < 128 ? 1 : 0;
        return dark;
    };
    // The band from 55 to 95 pt holds the text; margins of 10 pt above and below it must stay free
    // of ink.
    EXPECT_GT(darkRows(55, 95), 100);
    EXPECT_EQ(darkRows(0, 45), 0);
    EXPECT_EQ(darkRows(105, 150), 0);
}

TEST_F(PDFLoaderTest, PageOutsideTheDocumentGivesANullImage)
{
    // "/3" is one past the last page, 0 to 2, and "/-1" is negative; each must log exactly one
    // message.
    for (const char* page : {"/3", "/-1"}) {
        SCOPED_TRACE(page);
        testsupport::QtMessageCapture capture;
        EXPECT_TRUE(render(m_pdf + QLatin1String(page)).isNull());
        EXPECT_EQ(capture.messages(), QStringList{QStringLiteral("PDF page error")});
    }
}

TEST_F(PDFLoaderTest, IdWithoutSlashIsThePathWhole)
{
    const QString relative = QStringLiteral("doc.pdf");
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(m_dir.path()));
    const QImage image = render(relative);
    // The old directory is restored before any check, so a failing ASSERT cannot leave later tests
    // in the wrong directory.
    QDir::setCurrent(previous);
    ASSERT_FALSE(image.isNull());
    // An id without a slash is read as the whole path, relative to the current directory, and
    // gives page 0, which is 300 pt wide.
    EXPECT_NEAR(image.width(), 300 * kScale, 1);
}

TEST_F(PDFLoaderTest, FileThatIsNoPdfGivesNothing)
{
    ASSERT_TRUE(m_dir.write(QStringLiteral("notes.pdf"), "just some text\n"));
    const QString path = m_dir.filePath(QStringLiteral("notes.pdf"));
    EXPECT_EQ(m_loader.getNumberOfPages(path), 0);
    {
        testsupport::QtMessageCapture capture;
        EXPECT_TRUE(render(path + QStringLiteral("/0")).isNull());
        EXPECT_FALSE(capture.contains(QStringLiteral("PDF file could not be loaded")));
    }
    // The load failure is only logged while DebugHelper's debugging is on, and it is switched off
    // again so later tests keep the default.
    DebugHelper::instance()->setDebuggingActivated(true);
    testsupport::QtMessageCapture capture;
    EXPECT_TRUE(render(path + QStringLiteral("/0")).isNull());
    DebugHelper::instance()->setDebuggingActivated(false);
    EXPECT_TRUE(capture.contains(QStringLiteral("PDF file could not be loaded")));
}

// Only a regular file within the bound is read, after its links: a pipe
// would hold the caller for good and a link to /dev/zero never ends. The
// loads run in a child, which must end; a link to the document still shows
// it.
TEST_F(PDFLoaderTest, AnythingButARegularFileWithinTheBoundGivesNothing)
{
    // A named pipe, a link to it, a link to /dev/zero and a directory, each named like a PDF.
    ASSERT_EQ(::mkfifo(m_dir.localPath(QStringLiteral("pipe.pdf")).constData(), 0600), 0);
    ASSERT_EQ(::symlink("pipe.pdf", m_dir.localPath(QStringLiteral("toPipe.pdf")).constData()), 0);
    ASSERT_EQ(::symlink("/dev/zero", m_dir.localPath(QStringLiteral("zero.pdf")).constData()), 0);
    ASSERT_EQ(::symlink("doc.pdf", m_dir.localPath(QStringLiteral("toDoc.pdf")).constData()), 0);
    ASSERT_TRUE(QDir().mkpath(m_dir.filePath(QStringLiteral("folder.pdf"))));
    // The document, then zeros up to one byte beyond the bound.
    const QString large = m_dir.filePath(QStringLiteral("large.pdf"));
    ASSERT_TRUE(QFile::copy(m_pdf, large));
    // One byte past mciMaxDocumentBytes is the smallest size that lies beyond the bound.
    ASSERT_TRUE(QFile(large).resize(PDFLoader::mciMaxDocumentBytes + 1));
    // The child must finish within 120000 ms; its return value counts failures, so a nonzero
    // result, a crash or a timeout fails the test.
    const platform::ProcessResult child = testsupport::ChildProcess::run(
        [this]() {
            int failures = 0;
            for (const char* name : {"pipe.pdf", "toPipe.pdf", "zero.pdf", "folder.pdf", "large.pdf"}) {
                const QString path = m_dir.filePath(QString::fromLatin1(name));
                const int pages = m_loader.getNumberOfPages(path);
                const bool rendered = !render(path + QStringLiteral("/0")).isNull();
                EXPECT_EQ(pages, 0) << name;
                EXPECT_FALSE(rendered) << name;
                failures += pages != 0 || rendered;
            }
            const QString link = m_dir.filePath(QStringLiteral("toDoc.pdf"));
            EXPECT_EQ(m_loader.getNumberOfPages(link), 3);
            EXPECT_FALSE(render(link + QStringLiteral("/1")).isNull());
            // The link is counted once more in the returned value, since EXPECT failures alone
            // would not be reported by it.
            return failures + (m_loader.getNumberOfPages(link) != 3);
        },
        120000);
    EXPECT_TRUE(child.succeeded()) << (child.timedOut ? "timed out" : child.output.constData());
}

// Touching the page count of a locked document would crash the process, so
// this runs in the same process as the checks above.
TEST_F(PDFLoaderTest, EncryptedDocumentGivesNoPagesAndNoImages)
{
    const QString locked = m_dir.filePath(QStringLiteral("locked.pdf"));
    // qpdf writes an encrypted copy with a user and an owner password and a 256-bit key; a nonzero
    // exit ends the test.
    ASSERT_EQ(QProcess::execute(QStringLiteral("qpdf"),
                                {QStringLiteral("--encrypt"), QStringLiteral("user"), QStringLiteral("owner"),
                                 QStringLiteral("256"), QStringLiteral("--"), m_pdf, locked}),
              0);
    EXPECT_EQ(m_loader.getNumberOfPages(locked), 0);
    EXPECT_TRUE(render(locked + QStringLiteral("/0")).isNull());
    EXPECT_TRUE(render(locked + QStringLiteral("/1")).isNull());
    // The plain document still counts three pages after the locked one was refused.
    EXPECT_EQ(m_loader.getNumberOfPages(m_pdf), 3);
}

// A page is read from the document as it needs it: a document of 64 MiB,
// nearly all of it an attachment that no page shows, leaves the peak memory
// of a page image and a page count far below its size. The loads run in a
// child, whose peak is its own.
TEST_F(PDFLoaderTest, APageDoesNotTakeItsDocumentIntoMemory)
{
    const qint64 attachmentBytes = qint64(64) << 20;
    const QString attachment = m_dir.filePath(QStringLiteral("noise.bin"));
    QFile noise(attachment);
    ASSERT_TRUE(noise.open(QIODevice::WriteOnly));
    // The attachment is written in 64 blocks of 1 MiB of random bytes, which compression cannot
    // shrink, so the document really grows past 64 MiB.
    QByteArray block(1 << 20, Qt::Uninitialized);
    for (qint64 written = 0; written < attachmentBytes; written += block.size()) {
        QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(block.data()), block.size() / 4);
        ASSERT_EQ(noise.write(block), block.size());
    }
    noise.close();
    const QString attached = m_dir.filePath(QStringLiteral("attached.pdf"));
    ASSERT_EQ(QProcess::execute(QStringLiteral("qpdf"), {m_pdf, QStringLiteral("--add-attachment"), attachment,
                                                         QStringLiteral("--"), attached}),
              0);
    // Confirms that the attachment is in the document before any memory is measured.
    ASSERT_GT(QFileInfo(attached).size(), attachmentBytes);
    const platform::ProcessResult child = testsupport::ChildProcess::run(
        [this, &attached, attachmentBytes]() {
            // Measured inside the child, so peaks left by earlier tests in the parent cannot hide
            // the growth.
            const qint64 before = peakResidentBytes();
            const int pages = m_loader.getNumberOfPages(attached);
            const bool rendered = !render(attached + QStringLiteral("/0")).isNull();
            const qint64 growth = peakResidentBytes() - before;
            EXPECT_EQ(pages, 3);
            EXPECT_TRUE(rendered);
            // A quarter of 64 MiB is 16 MiB, far below the document's size.
            EXPECT_LT(growth, attachmentBytes / 4);
            return pages != 3 || !rendered || growth >= attachmentBytes / 4;
        },
        120000);
    EXPECT_TRUE(child.succeeded()) << (child.timedOut ? "timed out" : child.output.constData());
}

TEST_F(PDFLoaderTest, HugePageIsNotRendered)
{
    const QString huge = m_dir.filePath(QStringLiteral("huge.pdf"));
    // 14400 pt per side becomes 30000 pixels per side at 150 dpi; counting still works, only
    // rendering is refused.
    ASSERT_TRUE(writePdf(huge, {{QSizeF(14400, 14400), QRectF(0, 0, 100, 100), QString()}}));
    EXPECT_EQ(m_loader.getNumberOfPages(huge), 1);
    testsupport::QtMessageCapture capture;
    EXPECT_TRUE(render(huge + QStringLiteral("/0")).isNull());
    EXPECT_EQ(capture.messages(), QStringList{QStringLiteral("PDF page too large")});
}

TEST(PDFLoaderQmlTest, ImageSourceShowsThePage)
{
    testsupport::TempDir dir;
    const QString pdf = dir.filePath(QStringLiteral("doc.pdf"));
    ASSERT_TRUE(writePdf(pdf, std::vector<FixturePage>(std::begin(kPages), std::end(kPages))));
    QQmlEngine engine;
    engine.addImageProvider(QStringLiteral("pdfReader"), new PDFLoader);
    QQmlComponent component(&engine);
    component.setData("import QtQuick 2.15\nImage { source: \"image://pdfReader/" + pdf.toUtf8() + "/0\" }\n", QUrl());
    std::unique_ptr<QObject> image(component.create());
    ASSERT_TRUE(image) << component.errorString().toStdString();
    // Image.status is 2 while loading; the test waits within the hang bound until it leaves that
    // state, then expects Ready.
    const int ready = 1; // Image.Ready
    EXPECT_TRUE(
        QTest::qWaitFor([&image] { return image->property("status").toInt() != 2; }, testsupport::hangBoundMs()));
    EXPECT_EQ(image->property("status").toInt(), ready);
    EXPECT_NEAR(image->property("implicitWidth").toReal(), 300 * kScale, 1);
    EXPECT_NEAR(image->property("implicitHeight").toReal(), 150 * kScale, 1);
}

} // namespace
