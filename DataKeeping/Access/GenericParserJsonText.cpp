// The JSON text writer of the engine's parser and the debug dumps built on it.

#include "DataKeeping/Access/GenericParser.h"

#include "DataKeeping/Access/EventLog.h"
#include "DataKeeping/Access/FormatFixed6.h"

#include <QJsonArray>
#include <QtDebug>

namespace {

const QString kSource = QStringLiteral("DataKeeping/Access/GenericParser");
const int kCode = 1;
const unsigned kNumberBufferSize = 32;

void appendUnicodeEscape(QString& out, ushort unit)
{
    out += QStringLiteral("\\u");
    out += QString::number(unit, 16).rightJustified(4, '0');
}

// Appends text between quotation marks with the escapes JSON requires.
// Surrogates that do not form a pair are written as escapes as well, so that
// the text survives the conversion to UTF-8 and reads back unchanged.
void appendQuoted(QString& out, const QString& text)
{
    out += '"';
    const int length = text.size();
    for (int i = 0; i < length; ++i) {
        const QChar ch = text.at(i);
        const ushort unit = ch.unicode();
        if (ch.isHighSurrogate() && i + 1 < length && text.at(i + 1).isLowSurrogate()) {
            out += ch;
            out += text.at(++i);
        } else if (ch.isSurrogate()) {
            appendUnicodeEscape(out, unit);
        } else if (unit == '"' || unit == '\\') {
            out += '\\';
            out += ch;
        } else if (unit == '\n') {
            out += QStringLiteral("\\n");
        } else if (unit == '\r') {
            out += QStringLiteral("\\r");
        } else if (unit == '\t') {
            out += QStringLiteral("\\t");
        } else if (unit == '\b') {
            out += QStringLiteral("\\b");
        } else if (unit == '\f') {
            out += QStringLiteral("\\f");
        } else if (unit < 0x20) {
            appendUnicodeEscape(out, unit);
        } else {
            out += ch;
        }
    }
    out += '"';
}

// A new line, the indentation and the quoted key followed by a colon.
void appendKeyLine(QString& out, const QString& indentation, const QString& key)
{
    out += '\n';
    out += indentation;
    appendQuoted(out, key);
    out += ':';
}

// One scalar member with its comma; false for objects, arrays and null.
bool appendScalar(QString& out, const QString& indentation, const QString& key, const QJsonValue& value)
{
    if (value.isString()) {
        appendKeyLine(out, indentation, key);
        out += ' ';
        appendQuoted(out, value.toString());
    } else if (value.isBool()) {
        appendKeyLine(out, indentation, key);
        out += value.toBool() ? QStringLiteral(" true") : QStringLiteral(" false");
    } else if (value.isDouble()) {
        char buffer[kNumberBufferSize];
        appendKeyLine(out, indentation, key);
        out += ' ';
        out += QLatin1String(formatFixed6(buffer, kNumberBufferSize, value.toDouble()));
    } else {
        return false;
    }
    out += ',';
    return true;
}

void writeObject(QString& out, const QJsonObject& object, QString& indentation, QChar step);

// An array member: its object elements one level deeper, everything else
// left out.
void writeArray(QString& out, const QString& key, const QJsonArray& array, QString& indentation, QChar step)
{
    indentation += step;
    appendKeyLine(out, indentation, key);
    out += QStringLiteral(" [");
    if (!array.isEmpty()) {
        bool written = false;
        for (const QJsonValue& element : array) {
            if (!element.isObject())
                continue;
            QString elementIndentation = indentation + step;
            writeObject(out, element.toObject(), elementIndentation, step);
            written = true;
        }
        if (written)
            out.chop(1);
        out += '\n';
        out += indentation;
    }
    out += QStringLiteral("],");
    indentation.chop(1);
}

// One object member, an array member or a null member with its comma;
// false for scalars.
bool appendContainer(QString& out, const QString& key, const QJsonValue& value, QString& indentation, QChar step)
{
    if (value.isObject()) {
        indentation += step;
        appendKeyLine(out, indentation, key);
        writeObject(out, value.toObject(), indentation, step);
        indentation.chop(1);
    } else if (value.isArray()) {
        writeArray(out, key, value.toArray(), indentation, step);
    } else if (value.isNull()) {
        appendKeyLine(out, indentation, key);
        out += QStringLiteral(" {},");
    } else {
        return false;
    }
    return true;
}

// Writes object at the indentation, followed by a comma: the scalar members
// one level deeper, then the containers; the indentation is the same again
// afterwards.
void writeObject(QString& out, const QJsonObject& object, QString& indentation, QChar step)
{
    out += indentation.isEmpty() ? QStringLiteral("{") : QStringLiteral(" {");
    indentation += step;
    bool written = false;
    for (auto it = object.begin(); it != object.end(); ++it)
        written = appendScalar(out, indentation, it.key(), it.value()) || written;
    indentation.chop(1);
    for (auto it = object.begin(); it != object.end(); ++it)
        written = appendContainer(out, it.key(), it.value(), indentation, step) || written;
    if (written) {
        out.chop(1);
        out += '\n';
        out += indentation;
    }
    out += QStringLiteral("},");
}

} // namespace

void GenericParser::jsonToText(QString& out, const QJsonObject& object, bool useTabs) const
{
    try {
        QString indentation;
        writeObject(out, object, indentation, useTabs ? QChar('\t') : QChar(' '));
        out.chop(1);
    } catch (...) {
        // Nothing may leave the engine; out then holds a part of the text.
        mpEventLog->addError(kCode, kSource, __LINE__, QString(), QStringLiteral("BAD: an exception catched"));
    }
}

void GenericParser::dumpJson(const QJsonObject& object, bool useTabs) const
{
    QString text;
    jsonToText(text, object, useTabs);
    qDebug("%s", qUtf8Printable(text));
}

void GenericParser::dumpModel() const
{
    dumpJson(mSchemaModel, false);
}

void GenericParser::dumpHierarchy() const
{
    for (auto it = mTypeTable.begin(); it != mTypeTable.end(); ++it) {
        qDebug("'%s'", qUtf8Printable(it.key()));
        dumpJson(it.value(), false);
    }
}
