#pragma once

#include "panel/network/WpaScanResult.h"

#include <QString>
#include <QStringList>
#include <QVector>

// Reads the texts of the wpa_supplicant daemon's replies.
class WpaReplyParser
{
public:
    // The reply's lines, split at newline, empty lines dropped.
    static QStringList lines(const QString& reply);

    // The network id of an ADD_NETWORK reply, which must be decimal digits
    // and one newline; -1 for any other reply.
    static int networkId(const QString& reply);

    // The SCAN_RESULTS rows in order: lines that begin with a BSSID of six
    // hex pairs (separated by '.', '/', a digit or ':') and a tab; the header
    // and everything else are dropped.
    static QStringList scanRows(const QString& reply);

    // One record for each row of exactly five tab-separated fields (bssid,
    // freq, level, flags, ssid); other rows are skipped.
    static QVector<WpaScanResult> scanRecords(const QStringList& rows);

    // The record of a BSS reply: the values after the first '=' of its
    // "bssid=", "freq=", "level=", "flags=" and "ssid=" lines, the last one
    // of each kind winning; fields without a line stay empty.
    static WpaScanResult bssRecord(const QString& reply);

    // The value of the last "RSSI=" line of a SIGNAL_POLL reply; empty
    // without one.
    static QString rssi(const QString& reply);

    // The words of a GET_CAPABILITY reply, split at single spaces, empty
    // words dropped, not trimmed.
    static QStringList capabilityWords(const QString& reply);

    // The LIST_NETWORKS rows in order: lines of a decimal id, a tab and the
    // rest; the header is dropped. The SSID field keeps the daemon's escaped
    // form (WpaSsid::decode).
    static QStringList configuredRows(const QString& reply);

    // The id at the start of a LIST_NETWORKS row; 0 when it is no number.
    static int rowNetworkId(const QString& row);
};
