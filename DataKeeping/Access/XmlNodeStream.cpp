#include "DataKeeping/Access/XmlNodeStream.h"

#include "SystemAccess/FSLib/RegularFileRead.h"

#include <algorithm>

namespace {

const char kDoctypeRefused[] = "document type declarations are not accepted";
const char kFileTooLarge[] = "file too large";
const char kNotRegularFile[] = "not a regular file";
const char kNestingTooDeep[] = "nesting too deep";

void setFault(XmlLoadFault& fault, const QString& message, qint64 line, qint64 column)
{
    fault.message = message;
    fault.line = static_cast<int>(line);
    fault.column = static_cast<int>(column);
}

// Removes every carriage return, as a read in text mode does.
qint64 stripCarriageReturns(char* data, qint64 count)
{
    return std::remove(data, data + count, '\r') - data;
}

// White space as a DOM parser drops it between elements.
bool isBlank(const QString& text)
{
    for (const QChar c : text) {
        if (!c.isSpace())
            return false;
    }
    return true;
}

} // namespace

XmlNodeStream::Opening XmlNodeStream::readFile(const QString& path, QByteArray& content, XmlLoadFault& fault)
{
    // Read in binary, with the carriage returns taken out as a read in text
    // mode (which is slower) would do.
    switch (RegularFileRead::read(path, kMaxFileSize, content)) {
    case RegularFileRead::Read:
        content.resize(static_cast<int>(stripCarriageReturns(content.data(), content.size())));
        return Opened;
    case RegularFileRead::NotRegularFile:
        setFault(fault, QString::fromLatin1(kNotRegularFile), 0, 0);
        return Refused;
    case RegularFileRead::TooLarge:
        setFault(fault, QString::fromLatin1(kFileTooLarge), 0, 0);
        return Refused;
    case RegularFileRead::CannotOpen:
    case RegularFileRead::Folder:
    case RegularFileRead::ReadFailed:
        break;
    }
    return NotOpenable;
}

XmlNodeStream::XmlNodeStream(const QByteArray& content)
    : mReader(content)
{
    mReader.setNamespaceProcessing(false);
}

XmlNodeStream::Node XmlNodeStream::next()
{
    for (;;) {
        switch (nextToken()) {
        case QXmlStreamReader::StartElement:
            if (++mDepth > kMaxDepth)
                return fail(QString::fromLatin1(kNestingTooDeep));
            return Element;
        case QXmlStreamReader::EndElement:
            --mDepth;
            return End;
        case QXmlStreamReader::Characters:
            if (readCharacters())
                return Text;
            break;
        case QXmlStreamReader::Comment:
            mText = mReader.text().toString();
            return Text;
        case QXmlStreamReader::ProcessingInstruction:
            mText = mReader.processingInstructionData().toString();
            return Text;
        case QXmlStreamReader::DTD:
            return fail(QString::fromLatin1(kDoctypeRefused));
        case QXmlStreamReader::Invalid:
            return fail(mReader.errorString());
        case QXmlStreamReader::EndDocument:
            return Done;
        default:
            break;
        }
    }
}

bool XmlNodeStream::skipContent()
{
    for (int depth = 0;;) {
        switch (next()) {
        case Element:
            ++depth;
            break;
        case End:
            if (depth-- == 0)
                return true;
            break;
        case Text:
            break;
        default:
            return false;
        }
    }
}

// A CDATA section is a node of its own; a run of character data is one
// node, unless it is only white space (false). Reading a run ends at the
// token after it, which is held for the next call.
bool XmlNodeStream::readCharacters()
{
    mText = mReader.text().toString();
    if (mReader.isCDATA())
        return true;
    QXmlStreamReader::TokenType token;
    while ((token = mReader.readNext()) == QXmlStreamReader::Characters && !mReader.isCDATA())
        mText += mReader.text();
    mHeld = token;
    return !isBlank(mText);
}

XmlNodeStream::Node XmlNodeStream::fail(const QString& message)
{
    setFault(mFault, message, mReader.lineNumber(), mReader.columnNumber());
    return Fault;
}

QXmlStreamReader::TokenType XmlNodeStream::nextToken()
{
    if (mHeld == QXmlStreamReader::NoToken)
        return mReader.readNext();
    const QXmlStreamReader::TokenType token = mHeld;
    mHeld = QXmlStreamReader::NoToken;
    return token;
}
