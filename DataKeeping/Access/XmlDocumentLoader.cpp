#include "DataKeeping/Access/XmlDocumentLoader.h"

#include <QByteArray>
#include <QDomDocument>
#include <QFile>
#include <QXmlStreamReader>

namespace {

const char kDoctypeRefused[] = "document type declarations are not accepted";
const char kFileTooLarge[] = "file too large";
const char kNestingTooDeep[] = "nesting too deep";

void setFault(XmlLoadFault& fault, const QString& message, qint64 line, qint64 column)
{
    fault.message = message;
    fault.line = static_cast<int>(line);
    fault.column = static_cast<int>(column);
}

// Reads the file in chunks and stops as soon as it grows beyond the limit:
// a device or pipe reports no size beforehand.
bool readBounded(QFile& file, QByteArray& content)
{
    QByteArray chunk(64 * 1024, Qt::Uninitialized);
    for (;;) {
        const qint64 count = file.read(chunk.data(), chunk.size());
        if (count <= 0)
            return true;
        if (content.size() + count > XmlDocumentLoader::kMaxFileSize)
            return false;
        content.append(chunk.constData(), static_cast<int>(count));
    }
}

} // namespace

XmlDocumentLoader::Result XmlDocumentLoader::load(const QString& path, QDomDocument& doc, XmlLoadFault& fault)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return NotOpenable;
    // The size comes from the file system, so an oversized file is refused
    // before a byte of it is read.
    if (file.size() > kMaxFileSize) {
        setFault(fault, QString::fromLatin1(kFileTooLarge), 0, 0);
        return Faulted;
    }
    QByteArray content;
    content.reserve(static_cast<int>(file.size()));
    if (!readBounded(file, content)) {
        setFault(fault, QString::fromLatin1(kFileTooLarge), 0, 0);
        return Faulted;
    }
    if (!screen(content, fault))
        return Faulted;

    QString message;
    int line = 0;
    int column = 0;
    if (!doc.setContent(content, false, &message, &line, &column)) {
        setFault(fault, message, line, column);
        return Faulted;
    }
    return Loaded;
}

// Runs the whole document through a streaming reader, which neither
// expands entities declared in a document type declaration nor fetches
// anything. Stops at the first refusal or well-formedness error.
bool XmlDocumentLoader::screen(const QByteArray& content, XmlLoadFault& fault)
{
    QXmlStreamReader reader(content);
    // Like the DOM parse: names are taken as written, so an undeclared
    // prefix is no error.
    reader.setNamespaceProcessing(false);
    int depth = 0;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::DTD:
            setFault(fault, QString::fromLatin1(kDoctypeRefused), reader.lineNumber(), reader.columnNumber());
            return false;
        case QXmlStreamReader::StartElement:
            if (++depth > kMaxDepth) {
                setFault(fault, QString::fromLatin1(kNestingTooDeep), reader.lineNumber(), reader.columnNumber());
                return false;
            }
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        default:
            break;
        }
    }
    if (reader.hasError()) {
        setFault(fault, reader.errorString(), reader.lineNumber(), reader.columnNumber());
        return false;
    }
    return true;
}
