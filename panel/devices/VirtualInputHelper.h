#pragma once

#include <QObject>
#include <QString>

class QKeyEvent;
class QQmlEngine;

// The QML context object "virtualInputInterface": it types the on-screen
// keyboard's keys into the focused item and relays the main view's touch
// notice as screenPress().
class VirtualInputHelper : public QObject
{
    Q_OBJECT

public:
    // Sets the context property, then connects the touch source's
    // screenWasTouched() (the main view reports touches, key and mouse
    // presses with it) to screenPressTriggered().
    VirtualInputHelper(QQmlEngine* engine, QObject* touchSource, QObject* parent = nullptr);

    // Press and release of the key, with the key's portable name as the
    // press's text ("A", "Backspace").
    Q_INVOKABLE void emitKey(Qt::Key key);
    // Press and release of the first key that the string names in portable
    // form (0 when it names none), with the string itself as the press's
    // text: "a" types a.
    Q_INVOKABLE void emitKeyFromString(const QString& keyString);

signals:
    void screenPress();

public slots:
    void screenPressTriggered();

private:
    void registerContextProperty();
    // Sends the press with the text and the release to the focused Qt Quick
    // item; without one the key is dropped.
    static void sendKey(int key, const QString& text);

    QQmlEngine* mpEngine;
    QObject* mpTouchSource;
};
