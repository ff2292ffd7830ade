/*
 * Applies one to four random edits to a markup text, each drawn through pick from a seeded
 * std::mt19937, so a seed repeats the same edits. Byte edits need no structure, while the others
 * first find (start, length) ranges with tagNames, attributes or elements, then swap, copy or cut
 * them. elements pairs each start tag with its end through elementEnd, which counts tag depth.
 * Each finder rescans the current text, so each edit sees the result of the one before.
 */
#include "tests/DataKeeping/Access/SchemaMutator.h"

#include <QRegularExpression>

namespace {

// Duplications stop growing a text beyond this size.
const int kMaxTextSize = 1 << 20;

} // namespace

// Seeded once here, and every pick draws from it, so the edits depend on the seed and on the order
// of calls alike.
SchemaMutator::SchemaMutator(unsigned seed)
    : mRandom(seed)
{}

unsigned SchemaMutator::pick(unsigned count)
{
    // Gives a value in 0..count-1; for count 0 it returns 0 without a draw, since count - 1 would
    // wrap to UINT_MAX.
    return count == 0 ? 0 : std::uniform_int_distribution<unsigned>(0, count - 1)(mRandom);
}

QByteArray SchemaMutator::mutate(QByteArray text)
{
    const unsigned mutations = 1 + pick(4);
    for (unsigned i = 0; i < mutations; ++i) {
        // The changes that keep a text well-formed more often come more
        // often, so that more inputs reach the reading and the model build.
        switch (pick(8)) {
        // Each of the eight values is equally likely: attribute swaps and duplications come two
        // times in eight, the rest one in eight.
        case 0:
            flipByte(text);
            break;
        case 1:
            truncate(text);
            break;
        case 2:
            swapTags(text);
            break;
        case 3:
        case 4:
            swapAttributes(text);
            break;
        case 5:
        case 6:
            duplicateSubtree(text);
            break;
        default:
            deleteSubtree(text);
            break;
        }
    }
    return text;
}

void SchemaMutator::flipByte(QByteArray& text)
{
    if (text.isEmpty())
        return;
    const int at = int(pick(unsigned(text.size())));
    // XOR with 1 << pick(8) flips exactly one of the byte's eight bits; e.g. 'a' with bit 0
    // becomes '`'.
    text[at] = char(text.at(at) ^ char(1u << pick(8)));
}

void SchemaMutator::truncate(QByteArray& text)
{
    // The new length is 0..size, so a 10-byte text keeps 0 to 10 bytes, and drawing 10 leaves it
    // whole.
    text.truncate(int(pick(unsigned(text.size()) + 1)));
}

void SchemaMutator::swapTags(QByteArray& text)
{
    swapRanges(text, tagNames(text));
}

void SchemaMutator::swapAttributes(QByteArray& text)
{
    swapRanges(text, attributes(text));
}

void SchemaMutator::duplicateSubtree(QByteArray& text)
{
    const QList<Range> found = elements(text);
    // The size check comes before the insert, so a text just under the limit can still gain a copy
    // of an element.
    if (found.isEmpty() || text.size() > kMaxTextSize)
        return;
    const Range element = found.at(int(pick(unsigned(found.size()))));
    const QByteArray copy = text.mid(element.first, element.second);
    // Mostly beside the original, sometimes anywhere.
    const int at = pick(2) ? element.first + element.second : int(pick(unsigned(text.size()) + 1));
    // The first choice puts the copy right after the element; the other takes any byte offset
    // 0..size, even one inside a tag.
    text.insert(at, copy);
}

void SchemaMutator::deleteSubtree(QByteArray& text)
{
    const QList<Range> found = elements(text);
    if (found.isEmpty())
        return;
    const Range element = found.at(int(pick(unsigned(found.size()))));
    text.remove(element.first, element.second);
}

// Swaps the texts of two of the ranges, which must not overlap.
void SchemaMutator::swapRanges(QByteArray& text, const QList<Range>& ranges)
{
    if (ranges.size() < 2)
        return;
    int first = int(pick(unsigned(ranges.size())));
    int second = int(pick(unsigned(ranges.size())));
    if (first == second)
        return;
    if (first > second)
        std::swap(first, second);
    const Range a = ranges.at(first);
    const Range b = ranges.at(second);
    const QByteArray textA = text.mid(a.first, a.second);
    const QByteArray textB = text.mid(b.first, b.second);
    // The later range is replaced first so that a's start still points at its bytes when the texts
    // differ in length; e.g. '<a><bb>' with (1,1) and (4,2) becomes '<a><a>', then '<bb><a>'.
    text.replace(b.first, b.second, textA);
    text.replace(a.first, a.second, textB);
}

QList<SchemaMutator::Range> SchemaMutator::tagNames(const QByteArray& text) const
{
    static const QRegularExpression name(QStringLiteral("</?([A-Za-z_][\\w:.-]*)"));
    QList<Range> result;
    // Latin-1 turns each byte into one character, so the match offsets are byte offsets into text.
    const QString decoded = QString::fromLatin1(text);
    for (auto it = name.globalMatch(decoded); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        result.append({match.capturedStart(1), match.capturedLength(1)});
    }
    return result;
}

QList<SchemaMutator::Range> SchemaMutator::attributes(const QByteArray& text) const
{
    static const QRegularExpression attribute(QStringLiteral("[\\w:.-]+=\"[^\"<]*\""));
    QList<Range> result;
    const QString decoded = QString::fromLatin1(text);
    for (auto it = attribute.globalMatch(decoded); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        result.append({match.capturedStart(), match.capturedLength()});
    }
    return result;
}

// The start and length of every element that closes within the text.
QList<SchemaMutator::Range> SchemaMutator::elements(const QByteArray& text) const
{
    QList<Range> result;
    for (int at = text.indexOf('<'); at >= 0; at = text.indexOf('<', at + 1)) {
        // End tags, names starting with '?' or '!' and a '<' on the last byte start no element.
        if (at + 1 >= text.size() || text.at(at + 1) == '/' || text.at(at + 1) == '?' || text.at(at + 1) == '!')
            continue;
        const int end = elementEnd(text, at);
        if (end > at)
            result.append({at, end - at});
    }
    return result;
}

// The position after the element that starts at start, or -1 when it does
// not close. Start tags, end tags and empty-element tags are counted; text,
// comments and quoted '>' are not looked into.
int SchemaMutator::elementEnd(const QByteArray& text, int start)
{
    // E.g. '<a><b/></a>' from 0: '<a>' makes depth 1, '<b/>' leaves it, '</a>' brings it back to
    // 0, and 11 is returned.
    int depth = 0;
    for (int at = start; at >= 0 && at < text.size(); at = text.indexOf('<', at)) {
        const int close = text.indexOf('>', at);
        if (close < 0)
            return -1;
        const char kind = at + 1 < text.size() ? text.at(at + 1) : '\0';
        if (kind == '/')
            --depth;
        else if (kind != '?' && kind != '!' && text.at(close - 1) != '/')
            ++depth;
        at = close + 1;
        if (depth == 0)
            return at;
    }
    return -1;
}
