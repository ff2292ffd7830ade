/*
 * Checks a name against the plain-name rule and rejects it at the first test it fails.
 */
#include "PlainName.h"

namespace
{
constexpr int kMaxNameBytes = 255;

bool isForbiddenCharacter(QChar c)
{
    return c == QLatin1Char('/') || c == QLatin1Char('\\') || c.category() == QChar::Other_Control;
}
} // namespace

bool isPlainName(const QString& name)
{
    if (name.isEmpty() || name.startsWith(QLatin1Char('.')))
        return false;
    // Counts UTF-8 bytes, not characters: 128 two-byte letters make 256 bytes and fail.
    if (name.toUtf8().size() > kMaxNameBytes)
        return false;
    for (const QChar c : name) {
        if (isForbiddenCharacter(c))
            return false;
    }
    return true;
}
