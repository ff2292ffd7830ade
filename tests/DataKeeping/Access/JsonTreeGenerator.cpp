/*
 * Generates randomized JSON material from one seeded engine: trees of bounded depth and width,
 * keys taken from a schema vocabulary or random texts, QVariants for the parser's writes, numbers
 * at extreme and ordinary scales, and byte-level damage to JSON text. Every result comes from
 * mRandom, so a seed reproduces the same sequence as long as the calls are made in the same order.
 */
#include "tests/DataKeeping/Access/JsonTreeGenerator.h"

#include <QStringList>

#include <cmath>
#include <limits>

namespace {

// At kMaxDepth or deeper, value() draws only its first five, scalar, kinds, which ends the
// recursion.
const int kMaxDepth = 6;
const int kMaxMembers = 6;
const int kMaxElements = 4;

const QStringList& vocabulary()
{
    // The names of the fuzzing schema, plus keys starting with '@' or '_' that the writer handles
    // apart, and an empty key.
    static const QStringList keys = {
        "Settings",     "Language",     "Version",     "Debug",  "Scale", "Current",
        "DeviceType",   "GuiType",      "Tag",         "Entry",  "Id",    "Name",
        "Limit",        "Low",          "High",        "Range",  "Card",  "Cash",
        "Material",     "Phase",        "Temperature", "Vacuum", "@",     "_MaterialCollection",
        "@ContextPath", "@ContextFile", "_Extra",      ""};
    return keys;
}

// Units are picked one at a time with no pairing, so texts are arbitrary UTF-16 sequences,
// including ones a JSON or XML writer must escape or cannot represent.
const ushort kTextUnits[] = {'a',    'Z',    '0',    ' ',    '"',    '\'',   '<',    '>',    '&',  '\\',
                             '/',    '\n',   '\r',   '\t',   0x01,   0x08,   0x1f,   0x7f,   0xe4, 0x20ac,
                             0x2028, 0xfffe, 0xffff, 0xd83d, 0xde00, 0xd800, 0xdfff, 0x0000, ']',  '-'};

} // namespace

JsonTreeGenerator::JsonTreeGenerator(unsigned seed)
    : mRandom(seed)
{}

unsigned JsonTreeGenerator::pick(unsigned count)
{
    // Returns 0 without drawing from the engine when count is 0; otherwise the result is uniform
    // over 0 to count - 1.
    if (count == 0)
        return 0;
    return std::uniform_int_distribution<unsigned>(0, count - 1)(mRandom);
}

QJsonObject JsonTreeGenerator::tree()
{
    return object(0);
}

QJsonObject JsonTreeGenerator::object(int depth)
{
    QJsonObject result;
    const unsigned members = pick(kMaxMembers + 1);
    // From 0 to 6 insertions; a repeated key overwrites the earlier member, so the object can end
    // up with fewer members.
    for (unsigned i = 0; i < members; ++i)
        result.insert(key(), value(depth + 1));
    return result;
}

QJsonValue JsonTreeGenerator::value(int depth)
{
    // Below kMaxDepth: text, bool, number, vocabulary string or null, integer, object with two
    // chances in eight, and array.
    const unsigned kinds = depth < kMaxDepth ? 8 : 5;
    switch (pick(kinds)) {
    case 0:
        return text();
    case 1:
        return pick(2) == 1;
    case 2:
        return number();
    case 3:
        return pick(4) == 0 ? QJsonValue() : QJsonValue(vocabulary().at(int(pick(unsigned(vocabulary().size())))));
    case 4:
        // Whole numbers from -1000 to 1000, stored as doubles.
        return double(int(pick(2001)) - 1000);
    case 5:
    case 6:
        return object(depth);
    default:
        return array(depth);
    }
}

QJsonArray JsonTreeGenerator::array(int depth)
{
    QJsonArray result;
    const unsigned elements = pick(kMaxElements + 1);
    for (unsigned i = 0; i < elements; ++i)
        result.append(pick(3) == 0 || depth >= kMaxDepth ? value(kMaxDepth) : QJsonValue(object(depth + 1)));
    return result;
}

QString JsonTreeGenerator::key()
{
    // One key in five is random text; the rest come from the vocabulary.
    if (pick(5) == 0)
        return text();
    return vocabulary().at(int(pick(unsigned(vocabulary().size()))));
}

QVariant JsonTreeGenerator::variant()
{
    switch (pick(7)) {
    case 0:
        return text();
    case 1:
        return pick(2) == 1;
    case 2:
        return int(pick(200001)) - 100000;
    case 3:
        return number();
    case 4:
        // A braced list evaluates its elements left to right, so the three picks happen in a fixed
        // order.
        return QStringList{text(), QString::number(pick(100)), text()};
    case 5:
        return QVariant();
    default:
        return QString::number(number());
    }
}

QString JsonTreeGenerator::text()
{
    QString result;
    // Texts have 0 to 7 units.
    const unsigned length = pick(8);
    for (unsigned i = 0; i < length; ++i)
        result += QChar(kTextUnits[pick(sizeof kTextUnits / sizeof kTextUnits[0])]);
    return result;
}

double JsonTreeGenerator::number()
{
    // Six cases: zero, negative zero, a value scaled by 2 raised to -20 through 59, the largest
    // double or the smallest denormal, and two chances in six of a uniform value from -5000 to
    // 5000.
    switch (pick(6)) {
    case 0:
        return 0.0;
    case 1:
        return -0.0;
    case 2:
        return std::ldexp(std::uniform_real_distribution<double>(-1.0, 1.0)(mRandom), int(pick(80)) - 20);
    case 3:
        return pick(2) == 0 ? std::numeric_limits<double>::max() : std::numeric_limits<double>::denorm_min();
    default:
        return std::uniform_real_distribution<double>(-5000.0, 5000.0)(mRandom);
    }
}

QByteArray JsonTreeGenerator::mutate(QByteArray json)
{
    // sizeof - 1 leaves out the terminating NUL of the literal.
    static const char kSpecials[] = "{}[]\":,\\ -.0e9tfn\n";
    // Applies 1 to 4 damages. The loop stops early once the text is empty, for instance after a
    // truncation at position 0.
    const unsigned damages = 1 + pick(4);
    for (unsigned i = 0; i < damages && !json.isEmpty(); ++i) {
        const int at = int(pick(unsigned(json.size())));
        switch (pick(5)) {
        case 0:
            json[at] = char(pick(256));
            break;
        case 1:
            json[at] = kSpecials[pick(sizeof kSpecials - 1)];
            break;
        case 2:
            json.remove(at, int(1 + pick(8)));
            break;
        case 3:
            // mid() clamps at the end, so the copied slice may be shorter than the 1 to 16 bytes
            // drawn.
            json.insert(at, json.mid(int(pick(unsigned(json.size()))), int(1 + pick(16))));
            break;
        default:
            json.truncate(at);
            break;
        }
    }
    return json;
}
