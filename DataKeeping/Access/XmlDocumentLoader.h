#pragma once

#include "DataKeeping/Access/XmlNodeStream.h"

#include <QString>
#include <QtGlobal>

class QByteArray;
class QDomDocument;

// Loads an XML file of the data engine into a DOM tree (the schema reader
// walks schema files this way). The file first runs through XmlNodeStream,
// which refuses any document type declaration (and with it every internal
// or external entity), a file larger than kMaxFileSize and elements nested
// deeper than kMaxDepth, before the DOM parser sees it. Nothing is ever
// fetched; the DOM parse runs without namespace processing, so names keep
// their prefixes.
class XmlDocumentLoader
{
public:
    enum Result
    {
        Loaded,      // doc holds the document
        NotOpenable, // the file could not be opened; fault is left alone
        Faulted      // the file was refused or is not well-formed; see fault
    };

    static const qint64 kMaxFileSize = XmlNodeStream::kMaxFileSize;
    static const int kMaxDepth = XmlNodeStream::kMaxDepth;

    static Result load(const QString& path, QDomDocument& doc, XmlLoadFault& fault);

private:
    static bool screen(const QByteArray& content, XmlLoadFault& fault);
};
