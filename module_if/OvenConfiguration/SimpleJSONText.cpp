/*
 * Renders a JSON tree as text for SimpleJSON::writeJsonText with one recursive writer. writeObject
 * writes the scalar members first and then the objects, nulls and arrays, each on its own indented
 * line. Every item gets a trailing comma, which takeBackComma removes after the last item of an
 * object or array and writeJsonText removes after the root. Strings are copied as they are, and
 * numbers go through numberText.
 */
#include "module_if/OvenConfiguration/SimpleJSON.h"

#include <QJsonArray>
#include <QJsonValue>

#include <climits>
#include <cmath>

namespace {

// Writes one tree; every member and every closing line ends with a comma,
// which is taken back after the last member of an object or array.
class JsonTextWriter
{
public:
    JsonTextWriter(QString& out, bool tabs)
        : mOut(out)
        , mIndent(tabs ? QLatin1Char('\t') : QLatin1Char(' '))
    {}

    void writeObject(const QJsonObject& object, int level);

private:
    void writeScalar(const QString& name, const QJsonValue& value, int level);
    void writeArray(const QString& name, const QJsonArray& array, int level);
    void openLine(int level);
    void takeBackComma();
    static QString numberText(double number);

    QString& mOut;
    const QLatin1Char mIndent;
};

void JsonTextWriter::writeObject(const QJsonObject& object, int level)
{
    mOut += QLatin1Char('{');
    // An empty object, or a null member passed on as one, is written inline as "{}" on its name's
    // line.
    if (object.isEmpty()) {
        mOut += QLatin1String("},");
        return;
    }
    for (auto member = object.constBegin(); member != object.constEnd(); ++member)
        if (!member.value().isObject() && !member.value().isArray() && !member.value().isNull())
            writeScalar(member.key(), member.value(), level + 1);
    for (auto member = object.constBegin(); member != object.constEnd(); ++member) {
        const QJsonValue value = member.value();
        if (value.isObject() || value.isNull()) {
            openLine(level + 1);
            mOut += QLatin1Char('"') + member.key() + QLatin1String("\": ");
            writeObject(value.toObject(), level + 1);
        } else if (value.isArray()) {
            writeArray(member.key(), value.toArray(), level + 1);
        }
    }
    // For example, {"a":1,"b":{}} with tabs becomes four lines: "{", tab "a": 1 with a comma, tab
    // "b": {}, then "}".
    takeBackComma();
    openLine(level);
    mOut += QLatin1String("},");
}

void JsonTextWriter::writeScalar(const QString& name, const QJsonValue& value, int level)
{
    openLine(level);
    mOut += QLatin1Char('"') + name + QLatin1String("\": ");
    if (value.isString())
        mOut += QLatin1Char('"') + value.toString() + QLatin1Char('"');
    else if (value.isBool())
        mOut += value.toBool() ? QLatin1String("true") : QLatin1String("false");
    else
        mOut += numberText(value.toDouble());
    mOut += QLatin1Char(',');
}

void JsonTextWriter::writeArray(const QString& name, const QJsonArray& array, int level)
{
    openLine(level);
    mOut += QLatin1Char('"') + name + QLatin1String("\": [");
    bool any = false;
    // Elements follow the array's name on the same line at the array's level, each after a blank;
    // an array without object elements reads "[]".
    for (const QJsonValue& element : array) {
        if (!element.isObject())
            continue;
        mOut += QLatin1Char(' ');
        writeObject(element.toObject(), level);
        any = true;
    }
    if (any)
        takeBackComma();
    mOut += QLatin1String("],");
}

void JsonTextWriter::openLine(int level)
{
    mOut += QLatin1Char('\n');
    mOut += QString(level, mIndent);
}

void JsonTextWriter::takeBackComma()
{
    if (mOut.endsWith(QLatin1Char(',')))
        mOut.chop(1);
}

// A whole number as an integer, any other with six decimals.
QString JsonTextWriter::numberText(double number)
{
    // 2.0 gives "2" and 2.5 gives "2.500000"; whole numbers outside the int range also take "%f".
    if (number == std::trunc(number) && number >= INT_MIN && number <= INT_MAX)
        return QString::asprintf("%d", static_cast<int>(number));
    return QString::asprintf("%f", number);
}

} // namespace

void SimpleJSON::writeJsonText(QString& out, const QJsonObject& tree, bool tabs)
{
    // Any earlier content of out is discarded.
    out.truncate(0);
    JsonTextWriter writer(out, tabs);
    writer.writeObject(tree, 0);
    if (out.endsWith(QLatin1Char(',')))
        out.chop(1);
}
