#pragma once

#include <QString>
#include <QtGlobal>

class QByteArray;
class QDomDocument;

// Why a document was not loaded: the parser's message or the refusal, with
// the line and column where reading stopped (0 when no position applies).
struct XmlLoadFault
{
    QString message;
    int line = 0;
    int column = 0;
};

// Loads an XML file of the data engine into a DOM tree. The files come with
// updates, data exchanges and USB sticks, so a streaming pre-pass looks at
// the whole document before the DOM parser sees it and refuses what the DOM
// parser would handle unsafely: any document type declaration (and with it
// every internal or external entity), a file larger than kMaxFileSize and
// elements nested deeper than kMaxDepth. Nothing is ever fetched; the DOM
// parse runs without namespace processing, so names keep their prefixes.
class XmlDocumentLoader
{
public:
    enum Result
    {
        Loaded,      // doc holds the document
        NotOpenable, // the file could not be opened; fault is left alone
        Faulted      // the file was refused or is not well-formed; see fault
    };

    static const qint64 kMaxFileSize = qint64(64) * 1024 * 1024;
    static const int kMaxDepth = 256;

    static Result load(const QString& path, QDomDocument& doc, XmlLoadFault& fault);

private:
    static bool screen(const QByteArray& content, XmlLoadFault& fault);
};
