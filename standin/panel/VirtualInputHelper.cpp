/*
 * Publishes the helper to QML and connects the touch source's screenWasTouched signal to an empty
 * slot.
 */
#include "standin/panel/VirtualInputHelper.h"

#include <QQmlContext>
#include <QQmlEngine>

VirtualInputHelper::VirtualInputHelper(QQmlEngine* engine, QObject* touchSource, QObject* parent)
    : QObject(parent)
{
    engine->rootContext()->setContextProperty(QStringLiteral("virtualInputInterface"), this);
    // A string-based connect: a wrong signal name fails only at run time, with a warning.
    connect(touchSource, SIGNAL(screenWasTouched()), this, SLOT(screenPressTriggered()));
}

void VirtualInputHelper::screenPressTriggered() {}
