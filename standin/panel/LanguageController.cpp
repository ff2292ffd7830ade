/*
 * Publishes the controller to QML as languageInterface; the application argument is ignored.
 */
#include "standin/panel/LanguageController.h"

#include <QQmlContext>
#include <QQmlEngine>

LanguageController::LanguageController(QGuiApplication* /*application*/, QQmlEngine* engine, QObject* parent)
    : QObject(parent)
{
    engine->rootContext()->setContextProperty(QStringLiteral("languageInterface"), this);
}
