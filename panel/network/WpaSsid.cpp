#include "panel/network/WpaSsid.h"

#include <QByteArray>

namespace {
// The byte an escape letter stands for; 0 when the letter is no escape.
char escapedByte(char letter)
{
    switch (letter) {
    case '"':
        return '"';
    case '\\':
        return '\\';
    case 'e':
        return '\033';
    case 'n':
        return '\n';
    case 'r':
        return '\r';
    case 't':
        return '\t';
    default:
        return 0;
    }
}

bool isHexByte(const QByteArray& text, int at)
{
    if (at + 2 > text.size())
        return false;
    bool ok = false;
    text.mid(at, 2).toInt(&ok, 16);
    return ok;
}

// Decodes the escape that begins at text[at] ('\\') into bytes and returns
// how many characters it took.
int decodeEscape(const QByteArray& text, int at, QByteArray& bytes)
{
    const char letter = at + 1 < text.size() ? text.at(at + 1) : 0;
    if (letter == 'x' && isHexByte(text, at + 2)) {
        bytes.append(static_cast<char>(text.mid(at + 2, 2).toInt(nullptr, 16)));
        return 4;
    }
    const char byte = escapedByte(letter);
    if (byte == 0) {
        bytes.append('\\');
        return 1;
    }
    bytes.append(byte);
    return 2;
}
} // namespace

QString WpaSsid::toHex(const QString& ssid)
{
    return QString::fromLatin1(ssid.toUtf8().toHex());
}

QString WpaSsid::decode(const QString& escaped)
{
    const QByteArray text = escaped.toUtf8();
    QByteArray bytes;
    int at = 0;
    while (at < text.size()) {
        if (text.at(at) == '\\') {
            at += decodeEscape(text, at, bytes);
        } else {
            bytes.append(text.at(at));
            ++at;
        }
    }
    return QString::fromUtf8(bytes);
}
