/*
 * QML calls emitKey or emitKeyFromString; both resolve a key code and a text and pass them to
 * sendKey, which sends a press and a release to the focused Quick item. Touches arrive through the
 * connection to screenPressTriggered, which emits screenPress again.
 */
#include "panel/devices/VirtualInputHelper.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>

VirtualInputHelper::VirtualInputHelper(QQmlEngine* engine, QObject* touchSource, QObject* parent)
    : QObject(parent)
    , mpEngine(engine)
    , mpTouchSource(touchSource)
{
    registerContextProperty();
    // The connection is made by name, so a touch source that lacks screenWasTouched() fails only
    // at run time, with a Qt warning.
    connect(mpTouchSource, SIGNAL(screenWasTouched()), this, SLOT(screenPressTriggered()));
}

void VirtualInputHelper::registerContextProperty()
{
    mpEngine->rootContext()->setContextProperty(QStringLiteral("virtualInputInterface"), this);
}

void VirtualInputHelper::screenPressTriggered()
{
    emit screenPress();
}

void VirtualInputHelper::emitKey(Qt::Key key)
{
    sendKey(key, QKeySequence(key).toString(QKeySequence::PortableText));
}

// The sequence holds Qt::Key_unknown for a string that names no key; the
// event then carries key code 0 and only the text.
void VirtualInputHelper::emitKeyFromString(const QString& keyString)
{
    const int key = QKeySequence::fromString(keyString, QKeySequence::PortableText)[0];
    sendKey(key == Qt::Key_unknown ? 0 : key, keyString);
}

void VirtualInputHelper::sendKey(int key, const QString& text)
{
    QQuickItem* const target = qobject_cast<QQuickItem*>(QGuiApplication::focusObject());
    if (!target)
        return;
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text, false, 1);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(), false, 1);
    // sendEvent delivers at once, so the item has handled the press before the release is sent.
    QCoreApplication::sendEvent(target, &press);
    QCoreApplication::sendEvent(target, &release);
}
