/*
 * Stores the main view path and the desktop folder, then publishes this one object to QML under
 * two context names.
 */
#include "standin/panel/ImageTransfer.h"

#include <QQmlContext>
#include <QQmlEngine>

ImageTransfer::ImageTransfer(QQmlEngine* engine, const QString& mainViewPath, const QString& desktopFolder,
                             QObject* parent)
    : QObject(parent)
    , m_mainViewPath(mainViewPath)
    , m_desktopFolder(desktopFolder)
{
    // The engine's root context is used without a check, so the engine must be non-null.
    engine->rootContext()->setContextProperty(QStringLiteral("imageInterface"), this);
    engine->rootContext()->setContextProperty(QStringLiteral("pdfReader"), this);
}
