#pragma once

#include <QString>

// The two forms in which an SSID crosses the wpa_supplicant control
// interface.
class WpaSsid
{
public:
    // The hex digits of the SSID's UTF-8 bytes, the form in which
    // SET_NETWORK takes any byte string ("Lab" gives "4c6162").
    static QString toHex(const QString& ssid);

    // Decodes the daemon's escaped form of its lists and scan rows and reads
    // the bytes as UTF-8. The daemon writes a double quote, a backslash, ESC,
    // newline, carriage return and tab as a backslash and '"', '\\', 'e',
    // 'n', 'r' or 't', and every other byte outside printable ASCII as
    // "\xNN". An unknown escape stays as it is.
    static QString decode(const QString& escaped);
};
