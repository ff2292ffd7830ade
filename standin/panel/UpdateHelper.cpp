/*
 * Publishes the update object to QML as updateInterface, ignoring the parser and desktop
 * arguments.
 */
#include "standin/panel/UpdateHelper.h"

#include <QQmlContext>
#include <QQmlEngine>

UpdateHelper::UpdateHelper(QQmlEngine* engine, DataStoreParser* /*parser*/, DesktopAdmin* /*desktopAdmin*/,
                           QObject* parent)
    : QObject(parent)
{
    engine->rootContext()->setContextProperty(QStringLiteral("updateInterface"), this);
}
