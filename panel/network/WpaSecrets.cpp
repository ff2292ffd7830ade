/*
 * Checks WPA passphrases, derives the hex pre-shared key from passphrase and SSID, and masks
 * secret values in log texts. A passphrase must hold 8 to 63 characters between space and '~'. The
 * key is PBKDF2 with SHA-1, 4096 rounds and the SSID's UTF-8 bytes as salt, 32 bytes shown as 64
 * lowercase hex digits.
 */
#include "panel/network/WpaSecrets.h"

#include <QCryptographicHash>
#include <QPasswordDigestor>
#include <QRegularExpression>

#include <algorithm>

namespace {
const int kMinPassphraseLength = 8;
const int kMaxPassphraseLength = 63;
const int kPbkdf2Rounds = 4096;
const int kKeyBytes = 32;

bool isPrintableAscii(QChar character)
{
    return character.unicode() >= 0x20 && character.unicode() <= 0x7e;
}
} // namespace

bool WpaSecrets::isValidPassphrase(const QString& passphrase)
{
    if (passphrase.size() < kMinPassphraseLength || passphrase.size() > kMaxPassphraseLength)
        return false;
    return std::all_of(passphrase.begin(), passphrase.end(), isPrintableAscii);
}

QString WpaSecrets::derivedKey(const QString& passphrase, const QString& ssid)
{
    const QByteArray key = QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha1, passphrase.toUtf8(),
                                                              ssid.toUtf8(), kPbkdf2Rounds, kKeyBytes);
    return QString::fromLatin1(key.toHex());
}

QString WpaSecrets::masked(const QString& text)
{
    // Everything after a psk, password or wep_key word and its separator is replaced, later lines
    // included, so "SET_NETWORK 0 psk abc" becomes "SET_NETWORK 0 psk ****".
    static const QRegularExpression secretValue(QStringLiteral("(^|\\s)(psk|password|wep_key\\d*)([ =]).*"),
                                                QRegularExpression::DotMatchesEverythingOption);
    QString result = text;
    return result.replace(secretValue, QStringLiteral("\\1\\2\\3****"));
}
