#pragma once

#include <QObject>

class QQmlEngine;

// Stand-in for the Wi-Fi control: the QML context object "wlanInterface".
// It offers nothing yet.
class WLanInterface : public QObject
{
    Q_OBJECT

public:
    explicit WLanInterface(QQmlEngine* engine, QObject* parent = nullptr);
};
