#pragma once

#include <QObject>

class QQmlEngine;

// Stand-in for the input helper: the QML context object
// "virtualInputInterface". It listens to the touch source's
// screenWasTouched() and does nothing with it yet.
class VirtualInputHelper : public QObject
{
    Q_OBJECT

public:
    VirtualInputHelper(QQmlEngine* engine, QObject* touchSource, QObject* parent = nullptr);

public slots:
    void screenPressTriggered();
};
