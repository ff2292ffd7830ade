/*
 * Tests isPlainName, which judges whether a string may be used as a single file name. The table
 * covers names that must pass and names that must fail: empty names, dot names, path separators,
 * control characters, and a limit of 255 bytes on the UTF-8 length. A sweep checks that codes
 * built from the code pattern's characters at its full length all pass.
 */
#include "SystemAccess/FSLib/PlainName.h"

#include <gtest/gtest.h>

namespace
{
struct NameCase
{
    // Printed with a failed expectation, so a failure names its case.
    const char* label;
    QString name;
    bool plain;
};

QString repeated(const QString& part, int count)
{
    QString s;
    for (int i = 0; i < count; ++i)
        s += part;
    return s;
}

TEST(PlainNameTest, NamesAreJudgedByTheRule)
{
    // The limit counts UTF-8 bytes, not characters: 127 ü at 2 bytes each plus "a" make 255 and
    // pass, while 128 ü make 256 and fail. Dots inside a name are allowed, but a leading dot and
    // ".." are not.
    const NameCase cases[] = {
        {"code", QStringLiteral("Labor"), true},
        {"code with blank, brackets and signs", QStringLiteral("A-1 (neu) #2+_x.y"), true},
        {"umlauts", QStringLiteral("Grüße"), true},
        {"archive name", QStringLiteral("b.tar"), true},
        {"dots inside", QStringLiteral("a..b"), true},
        {"empty", QString(), false},
        {"parent", QStringLiteral(".."), false},
        {"climbing out", QStringLiteral("../evil"), false},
        {"sub-folder", QStringLiteral("a/b"), false},
        {"backslash", QStringLiteral("a\\b"), false},
        {"hidden", QStringLiteral(".x"), false},
        {"NUL", QStringLiteral("a") + QChar(0) + QStringLiteral("b"), false},
        {"newline", QStringLiteral("a\nb"), false},
        {"tab", QStringLiteral("a\tb"), false},
        {"DEL", QStringLiteral("a\x7f"), false},
        {"255 bytes", repeated(QStringLiteral("a"), 255), true},
        {"256 bytes", repeated(QStringLiteral("a"), 256), false},
        {"127 two-byte characters and one byte", repeated(QStringLiteral("ü"), 127) + "a", true},
        {"128 two-byte characters", repeated(QStringLiteral("ü"), 128), false},
    };
    for (const NameCase& c : cases)
        EXPECT_EQ(isPlainName(c.name), c.plain) << c.label;
}

TEST(PlainNameTest, EveryNameOfTheCodePatternIsPlain)
{
    // Codes start with [A-Za-z0-9_-] and go on with [A-Za-z0-9 ()#+-_.],
    // at most 100 characters: all of them must stay usable as file names.
    const QString first = QStringLiteral("AZaz09_-");
    const QString rest = QStringLiteral("AZaz09 ()#+-_.");
    for (const QChar f : first) {
        for (const QChar r : rest) {
            // One first character and 99 copies of one other character give 100, the longest code
            // the pattern allows.
            const QString code = QString(f) + repeated(QString(r), 99);
            EXPECT_TRUE(isPlainName(code)) << code.toStdString();
        }
    }
}
} // namespace
