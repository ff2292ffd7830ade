/*
 * Matches update file names against five patterns, written either as wildcards or as regular
 * expressions. Each pattern is compiled once into a whole-name expression. matchingKinds tests
 * every pattern, so one name can match several kinds. isBoardUpdateFile accepts all kinds except
 * VacuumOven.
 */
#include "panel/UpdateFilePatterns.h"

#include <QRegularExpression>

#include <array>

namespace {

enum class Syntax
{
    Wildcard,
    RegularExpression,
};

struct Pattern
{
    UpdateFilePatterns::Kind kind;
    const char* text;
    Syntax syntax;
};

// In the order of UpdateFilePatterns::Kind.
const std::array<Pattern, 5> cPatterns = {{
    {UpdateFilePatterns::MainBoard, "update-mainboard-v[0-9.]*.bin", Syntax::Wildcard},
    {UpdateFilePatterns::User, "update-[0-9]{6}-user\\.furnace", Syntax::RegularExpression},
    {UpdateFilePatterns::SinteringFactory, "update-mainboard-v[0-9.]*factory-plorinax.bin", Syntax::Wildcard},
    {UpdateFilePatterns::VacuumFactory, "update-mainboard-v[0-9.]*factory-brenvex.bin", Syntax::Wildcard},
    {UpdateFilePatterns::VacuumOven, "update-[0-9]{6}\\.vac", Syntax::RegularExpression},
}};

// A wildcard as a regular expression: '*' any run of characters (a '/'
// included), '?' one character, a bracket set copied as it is, every other
// character for itself.
QString wildcardToRegularExpression(const QString& wildcard)
{
    QString expression;
    bool inSet = false;
    for (const QChar c : wildcard) {
        if (inSet) {
            expression += c;
            // The closing ']' is copied as well and ends the set. Inside a set, '.' stays literal
            // in the regular expression, as in [0-9.].
            inSet = c != QLatin1Char(']');
        } else if (c == QLatin1Char('*')) {
            expression += QLatin1String(".*");
        } else if (c == QLatin1Char('?')) {
            expression += QLatin1Char('.');
        } else if (c == QLatin1Char('[')) {
            expression += c;
            inSet = true;
        } else {
            // Escaping makes regular-expression metacharacters literal, so ".bin" becomes "\.bin".
            expression += QRegularExpression::escape(QString(c));
        }
    }
    return expression;
}

// The whole name must match; '*' and '?' stand for any character, a line
// break included.
QRegularExpression wholeNameExpression(const Pattern& pattern)
{
    const QString text = QString::fromLatin1(pattern.text);
    // Regular-expression patterns are used unchanged.
    const QString expression = pattern.syntax == Syntax::Wildcard ? wildcardToRegularExpression(text) : text;
    // anchoredPattern makes a prefix or an inner match fail. DotMatchesEverythingOption also lets
    // '.' match a line break.
    return QRegularExpression(QRegularExpression::anchoredPattern(expression),
                              QRegularExpression::DotMatchesEverythingOption);
}

std::array<QRegularExpression, cPatterns.size()> wholeNameExpressions()
{
    std::array<QRegularExpression, cPatterns.size()> expressions;
    // The array index follows cPatterns' order, which expressionOf relies on when it indexes by
    // kind.
    for (size_t i = 0; i < cPatterns.size(); ++i)
        expressions[i] = wholeNameExpression(cPatterns[i]);
    return expressions;
}

const QRegularExpression& expressionOf(UpdateFilePatterns::Kind kind)
{
    // Compiled on the first call only; every later call reuses the same expressions.
    static const std::array<QRegularExpression, cPatterns.size()> expressions = wholeNameExpressions();
    // The kind's enum value is the index, so kind must be one of the five kinds.
    return expressions[static_cast<size_t>(kind)];
}

} // namespace

bool UpdateFilePatterns::matches(Kind kind, const QString& name)
{
    return expressionOf(kind).match(name).hasMatch();
}

QVector<UpdateFilePatterns::Kind> UpdateFilePatterns::matchingKinds(const QString& name)
{
    QVector<Kind> kinds;
    // The table order puts the result in enum order, so update-mainboard-v1.2factory-plorinax.bin
    // yields MainBoard, then SinteringFactory.
    for (const Pattern& pattern : cPatterns) {
        if (matches(pattern.kind, name))
            kinds.append(pattern.kind);
    }
    return kinds;
}

bool UpdateFilePatterns::isBoardUpdateFile(const QString& name)
{
    // Stops at the first matching kind, with MainBoard tested first.
    return matches(MainBoard, name) || matches(User, name) || matches(SinteringFactory, name) ||
           matches(VacuumFactory, name);
}
