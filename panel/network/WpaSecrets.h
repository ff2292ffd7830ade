#pragma once

#include <QString>

// Network secrets on their way to the wpa_supplicant daemon: which
// passphrases are accepted, the key that is sent in their place, and the
// masking that keeps secret values out of every log line.
class WpaSecrets
{
public:
    // The WPA rule: 8 to 63 printable ASCII characters.
    static bool isValidPassphrase(const QString& passphrase);

    // The 256-bit pre-shared key of a passphrase, as the daemon's psk
    // parameter takes it: PBKDF2-HMAC-SHA1 with the SSID's UTF-8 bytes as
    // salt, 4096 rounds, written as 64 lower-case hex digits without quotes.
    static QString derivedKey(const QString& passphrase, const QString& ssid);

    // The text with the value of a psk, password or wep_key parameter
    // ("psk <value>" or "psk=<value>", up to the end of the text) replaced
    // by "****".
    static QString masked(const QString& text);
};
