/*
 * Publishes the object to QML as updateInterface, the same name UpdateHelper sets; whichever is
 * constructed later replaces the other.
 */
#include "standin/panel/UpdateHelperStandin.h"

#include <QQmlContext>
#include <QQmlEngine>

UpdateHelperStandin::UpdateHelperStandin(QQmlEngine* engine, DataStoreParser* /*parser*/,
                                         DesktopAdmin* /*desktopAdmin*/, QObject* parent)
    : QObject(parent)
{
    engine->rootContext()->setContextProperty(QStringLiteral("updateInterface"), this);
}
