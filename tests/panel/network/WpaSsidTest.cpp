/*
 * Tests WpaSsid: decoding the daemon's backslash escapes, and the hex of an SSID's UTF-8 bytes.
 */
#include "panel/network/WpaSsid.h"

#include <gtest/gtest.h>

namespace {
struct DecodeCase
{
    const char* escaped;
    QString decoded;
};
} // namespace

// The daemon's escaped form as its lists and scan rows print it.
TEST(WpaSsidTest, DecodesTheDaemonsEscapedForm)
{
    // \x pairs are joined as UTF-8 bytes (two for Ü, three for the euro sign). An unknown escape,
    // a trailing backslash and a bad or short hex escape are kept literally. An empty input gives
    // a null string.
    const DecodeCase cases[] = {
        {"Lab \\\"x\\\" \\xc3\\x9c", QStringLiteral("Lab \"x\" \u00dc")},
        {"back\\\\slash", QStringLiteral("back\\slash")},
        {"tab\\there\\n\\r\\e", QStringLiteral("tab\there\n\r\x1b")},
        {"\\xe2\\x82\\xac", QStringLiteral("\u20ac")},
        {"odd\\q", QStringLiteral("odd\\q")},
        {"end\\", QStringLiteral("end\\")},
        {"\\xZZ\\x4", QStringLiteral("\\xZZ\\x4")},
        {"", QString()},
    };
    for (const DecodeCase& c : cases)
        EXPECT_EQ(WpaSsid::decode(QString::fromLatin1(c.escaped)), c.decoded) << c.escaped;
}

TEST(WpaSsidTest, HexHoldsTheUtf8Bytes)
{
    EXPECT_EQ(WpaSsid::toHex(QStringLiteral("Lab")), QStringLiteral("4c6162"));
    EXPECT_EQ(WpaSsid::toHex(QStringLiteral("Lab \"x\" \u00dc")), QStringLiteral("4c61622022782220c39c"));
}
