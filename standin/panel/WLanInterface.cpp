/*
 * Publishes the Wi-Fi object to QML under the name wlanInterface.
 */
#include "standin/panel/WLanInterface.h"

#include <QQmlContext>
#include <QQmlEngine>

WLanInterface::WLanInterface(QQmlEngine* engine, QObject* parent)
    : QObject(parent)
{
    engine->rootContext()->setContextProperty(QStringLiteral("wlanInterface"), this);
}
