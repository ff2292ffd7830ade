/*
 * Publishes the logger to QML through the window's engine; the interval and rotation arguments are
 * ignored.
 */
#include "standin/panel/YzMmLogger.h"

#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickView>

YzMmLogger::YzMmLogger(int /*intervalMs*/, int /*rotationFiles*/, int /*rotationLines*/, QQuickView* window,
                       QObject* parent)
    : QObject(parent)
{
    window->engine()->rootContext()->setContextProperty(QStringLiteral("memoryInfoInterface"), this);
}
