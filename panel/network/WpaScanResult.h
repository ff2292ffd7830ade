#pragma once

#include <QString>

// One access point as the wpa_supplicant daemon reports it in a scan-results
// row or a BSS entry. The fields hold the daemon's texts (frequency and level
// stay text, the flags column is not split); only the SSID is decoded from
// the daemon's escaped form. A field that a reply does not give stays empty.
struct WpaScanResult
{
    QString bssid;
    QString freq;
    QString level;
    QString flags;
    QString ssid;
};
