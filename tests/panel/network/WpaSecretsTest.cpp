/*
 * Table tests of WpaSecrets: the passphrase length and character rules, key derivation against a
 * known vector, and masking of secret parameter values in command and event text.
 */
#include "panel/network/WpaSecrets.h"

#include <gtest/gtest.h>

namespace {
struct PassphraseCase
{
    QString passphrase;
    bool valid;
};

struct MaskCase
{
    const char* text;
    const char* masked;
};
} // namespace

TEST(WpaSecretsTest, PassphraseIsEightToSixtyThreePrintableAsciiCharacters)
{
    // The bounds are 7 characters false, 8 true, 63 true and 64 false. Blanks and quotes are
    // allowed. A non-ASCII letter, a tab and an empty string are rejected.
    const PassphraseCase cases[] = {
        {QStringLiteral("secret1"), false},
        {QStringLiteral("secret12"), true},
        {QString(63, QLatin1Char('~')), true},
        {QString(64, QLatin1Char('a')), false},
        {QStringLiteral("with blanks \"and\" quotes"), true},
        {QStringLiteral("secret12\u00dc"), false},
        {QStringLiteral("secret\t12"), false},
        {QString(), false},
    };
    for (const PassphraseCase& c : cases)
        EXPECT_EQ(WpaSecrets::isValidPassphrase(c.passphrase), c.valid) << c.passphrase.toStdString();
}

// The test vector of IEEE 802.11i (passphrase "password", SSID "IEEE").
TEST(WpaSecretsTest, DerivedKeyIsPbkdf2OfPassphraseAndSsid)
{
    EXPECT_EQ(WpaSecrets::derivedKey(QStringLiteral("password"), QStringLiteral("IEEE")),
              QStringLiteral("f42c6fc52df0ebef9ebb4b90b38a5f902e83fe1b135a70e23aed762e9710a12e"));
}

TEST(WpaSecretsTest, MasksTheValuesOfSecretParameters)
{
    // Everything after a secret name is masked, trailing words included. GET_NETWORK has no value
    // and is left unchanged. Names must match exactly, so key_mgmt and sae_psk are left alone.
    const MaskCase cases[] = {
        {"SET_NETWORK 0 psk 0123abcd", "SET_NETWORK 0 psk ****"},
        {"SET_NETWORK 3 password \"two words\"", "SET_NETWORK 3 password ****"},
        {"SET_NETWORK 1 wep_key0 abcdef", "SET_NETWORK 1 wep_key0 ****"},
        {"SET_NETWORK 1 wep_key ab", "SET_NETWORK 1 wep_key ****"},
        {"<3>CTRL-EVENT-X id=0 psk=secret more", "<3>CTRL-EVENT-X id=0 psk=****"},
        {"psk=secret", "psk=****"},
        {"GET_NETWORK 0 psk", "GET_NETWORK 0 psk"},
        {"SET_NETWORK 0 ssid 4c6162", "SET_NETWORK 0 ssid 4c6162"},
        {"SET_NETWORK 0 key_mgmt WPA-PSK", "SET_NETWORK 0 key_mgmt WPA-PSK"},
        {"SET_NETWORK 0 sae_psk x", "SET_NETWORK 0 sae_psk x"},
    };
    for (const MaskCase& c : cases)
        EXPECT_EQ(WpaSecrets::masked(QString::fromLatin1(c.text)), QString::fromLatin1(c.masked)) << c.text;
}
