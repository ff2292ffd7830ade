#pragma once

#include <QObject>
#include <QQuickImageProvider>
#include <QString>

// Page count and page images of PDF documents for the QML views, as the
// context property and the image provider "pdfReader". The image id is the
// document's path, "/" and the 0-based page index. Nothing is kept between
// calls: every call loads the document anew.
class PDFLoader : public QObject, public QQuickImageProvider
{
    Q_OBJECT

public:
    PDFLoader();

    Q_INVOKABLE int getNumberOfPages(QString filePath);

    QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override;

    // A document file that is larger is not loaded.
    static constexpr qint64 mciMaxDocumentBytes = qint64(128) << 20;
    // A page whose image would be larger is not rendered.
    static constexpr int mciMaxPageSide = 16384;
    static constexpr qint64 mciMaxPagePixels = 100000000;

private:
    static QImage renderPage(const QString& filePath, int pageIndex);
};
