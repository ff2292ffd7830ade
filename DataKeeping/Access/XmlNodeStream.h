#pragma once

#include <QByteArray>
#include <QString>
#include <QXmlStreamReader>
#include <QtGlobal>

// Why a document was not read: the parser's message or the refusal, with
// the line and column where reading stopped (0 when no position applies).
struct XmlLoadFault
{
    QString message;
    int line = 0;
    int column = 0;
};

// The nodes of an XML file of the data engine, read in one streaming pass.
// The files come with updates, data exchanges and USB sticks, so the pass
// refuses what no data file holds and a parser would handle unsafely: any
// document type declaration (and with it every internal or external
// entity), anything but a regular file, a file larger than kMaxFileSize
// and elements nested deeper than kMaxDepth. Nothing is ever fetched.
// Names are taken as written (no namespace processing), so they keep their
// prefixes and an undeclared prefix is no error.
//
// The content of an element is a chain of nodes as a DOM parser gives it:
// elements, and text nodes for each run of character data (with its
// references resolved), CDATA section, comment and processing instruction.
// Runs of character data that hold only white space are no nodes.
class XmlNodeStream
{
public:
    enum Node
    {
        Element, // a start tag: name() and attributes() describe it
        Text,    // character data, CDATA, a comment or an instruction: text()
        End,     // the end tag of the element whose content was read
        Done,    // the end of the document
        Fault    // refused or not well-formed: see fault()
    };

    enum Opening
    {
        Opened,      // content holds the whole file
        NotOpenable, // missing, unreadable or a folder; fault is left alone
        Refused      // not a regular file, or too large; see fault
    };

    static const qint64 kMaxFileSize = qint64(64) * 1024 * 1024;
    static const int kMaxDepth = 256;

    // Reads the whole file at path, after its links are followed, refusing
    // anything but a regular file (a pipe or device is never read) and a
    // file larger than kMaxFileSize.
    static Opening readFile(const QString& path, QByteArray& content, XmlLoadFault& fault);

    // The content must outlive the stream.
    explicit XmlNodeStream(const QByteArray& content);

    Node next();
    // Passes over the rest of the current element's content, down to its
    // end tag; false at a fault.
    bool skipContent();

    QStringRef name() const { return mReader.qualifiedName(); }
    QXmlStreamAttributes attributes() const { return mReader.attributes(); }
    const QString& text() const { return mText; }
    const XmlLoadFault& fault() const { return mFault; }

private:
    bool readCharacters();
    Node fail(const QString& message);
    QXmlStreamReader::TokenType nextToken();

    QXmlStreamReader mReader;
    QXmlStreamReader::TokenType mHeld = QXmlStreamReader::NoToken;
    int mDepth = 0;
    QString mText;
    XmlLoadFault mFault;
};
