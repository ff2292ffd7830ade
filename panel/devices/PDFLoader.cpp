#include "panel/devices/PDFLoader.h"

#include "SystemAccess/FSLib/RegularFileRead.h"
#include "panel/DebugHelper.h"

#include <poppler-qt5.h>

#include <QDebug>
#include <QFile>
#include <QSizeF>

#include <cmath>
#include <cstdio>
#include <memory>

namespace {
const double mcdRenderDpi = 150.0;

// Loads the document from file, which must outlive it; null when it cannot
// be loaded or needs a password. Only a regular file within the size bound
// is opened: the path comes from QML, and a pipe or device in its place
// would hold the caller for good. The document is read from the open file
// as the page needs it, not copied into memory: a copy costs each page the
// document's size in fresh memory.
// The lock is tested before anything else of the document is touched.
std::unique_ptr<Poppler::Document> loadUnlocked(const QString& filePath, QFile& file)
{
    if (RegularFileRead::open(filePath, PDFLoader::mciMaxDocumentBytes, file) != RegularFileRead::Read)
        return nullptr;
    std::unique_ptr<Poppler::Document> document(Poppler::Document::load(&file));
    if (!document || document->isLocked())
        return nullptr;
    return document;
}

bool fitsRenderLimits(const QSizeF& pagePoints)
{
    const double width = std::ceil(pagePoints.width() * mcdRenderDpi / 72.0);
    const double height = std::ceil(pagePoints.height() * mcdRenderDpi / 72.0);
    return width <= PDFLoader::mciMaxPageSide && height <= PDFLoader::mciMaxPageSide &&
           width * height <= static_cast<double>(PDFLoader::mciMaxPagePixels);
}
} // namespace

PDFLoader::PDFLoader()
    : QQuickImageProvider(QQmlImageProviderBase::Image)
{
    std::printf("Imagetransfer main function...\n");
    std::fflush(stdout);
}

int PDFLoader::getNumberOfPages(QString filePath)
{
    QFile file;
    const std::unique_ptr<Poppler::Document> document = loadUnlocked(filePath, file);
    if (!document) {
        qDebug() << "PDF file could not be loaded";
        return 0;
    }
    return document->numPages();
}

QImage PDFLoader::requestImage(const QString& id, QSize* size, const QSize& requestedSize)
{
    Q_UNUSED(size);
    Q_UNUSED(requestedSize);
    const int slash = id.lastIndexOf(QLatin1Char('/'));
    const QString filePath = slash < 0 ? id : id.left(slash);
    const int pageIndex = id.mid(slash + 1).toInt();
    std::printf("    filePath:%s\n", filePath.toLocal8Bit().constData());
    std::printf("    page:%d\n", pageIndex);
    std::fflush(stdout);
    return renderPage(filePath, pageIndex);
}

QImage PDFLoader::renderPage(const QString& filePath, int pageIndex)
{
    QFile file;
    const std::unique_ptr<Poppler::Document> document = loadUnlocked(filePath, file);
    if (!document) {
        if (DebugHelper::instance()->isDebuggingActivated())
            qDebug() << "PDF file could not be loaded";
        return QImage();
    }
    document->setRenderHint(Poppler::Document::TextAntialiasing);
    const std::unique_ptr<Poppler::Page> page(pageIndex < 0 ? nullptr : document->page(pageIndex));
    if (!page) {
        qDebug() << "PDF page error";
        return QImage();
    }
    if (!fitsRenderLimits(page->pageSizeF())) {
        qDebug() << "PDF page too large";
        return QImage();
    }
    return page->renderToImage(mcdRenderDpi, mcdRenderDpi, -1, -1, -1, -1, Poppler::Page::Rotate0);
}
