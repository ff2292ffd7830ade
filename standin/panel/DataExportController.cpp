/*
 * Registers itself under "exportDataInterface" in the engine's root context and ignores the parser
 * argument.
 */
#include "standin/panel/DataExportController.h"

#include <QQmlContext>
#include <QQmlEngine>

DataExportController::DataExportController(QQmlEngine* engine, DataStoreParser* /*parser*/, QObject* parent)
    : QObject(parent)
{
    engine->rootContext()->setContextProperty(QStringLiteral("exportDataInterface"), this);
}
