/*
 * Reads the file into a byte buffer, screens the whole buffer with the node stream, then hands it
 * to the DOM parser. Any stage can end the load, and only a file that opens, passes the screen and
 * parses yields Loaded.
 */
#include "DataKeeping/Access/XmlDocumentLoader.h"

#include <QByteArray>
#include <QDomDocument>

XmlDocumentLoader::Result XmlDocumentLoader::load(const QString& path, QDomDocument& doc, XmlLoadFault& fault)
{
    QByteArray content;
    switch (XmlNodeStream::readFile(path, content, fault)) {
    case XmlNodeStream::NotOpenable:
        return NotOpenable;
    case XmlNodeStream::Refused:
        return Faulted;
    case XmlNodeStream::Opened:
        break;
    }
    // The screen runs before setContent, so the DOM parser never sees a document the stream
    // refused.
    if (!screen(content, fault))
        return Faulted;

    QString message;
    int line = 0;
    int column = 0;
    if (!doc.setContent(content, false, &message, &line, &column)) {
        fault.message = message;
        fault.line = line;
        fault.column = column;
        return Faulted;
    }
    return Loaded;
}

// Runs the whole document through the node stream. Stops at the first
// refusal or well-formedness error.
bool XmlDocumentLoader::screen(const QByteArray& content, XmlLoadFault& fault)
{
    XmlNodeStream stream(content);
    for (;;) {
        switch (stream.next()) {
        case XmlNodeStream::Done:
            return true;
        case XmlNodeStream::Fault:
            fault = stream.fault();
            return false;
        default:
            break;
        }
    }
}
