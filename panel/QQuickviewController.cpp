/*
 * Reports user activity by filtering its own touch begins and key presses and by overriding mouse
 * presses.
 */
#include "panel/QQuickviewController.h"

#include <QEvent>

QQuickviewController::QQuickviewController(QWindow* parent)
    : QQuickView(parent)
{
    // Filtering itself lets eventFilter see each event before the view handles it.
    installEventFilter(this);
}

bool QQuickviewController::eventFilter(QObject* /*watched*/, QEvent* event)
{
    if (event->type() == QEvent::TouchBegin || event->type() == QEvent::KeyPress)
        emit screenWasTouched();
    return false;
}

void QQuickviewController::mousePressEvent(QMouseEvent* event)
{
    emit screenWasTouched();
    QQuickView::mousePressEvent(event);
}
