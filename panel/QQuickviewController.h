#pragma once

#include <QQuickView>

// The panel's main window. It reports every touch begin, mouse press and
// key press with screenWasTouched(), so that the screen saver and the
// virtual keyboard can react, and still hands every event on to QML.
class QQuickviewController : public QQuickView
{
    Q_OBJECT

public:
    explicit QQuickviewController(QWindow* parent = nullptr);

    // Emits screenWasTouched() for a touch begin and a key press; never
    // consumes the event.
    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    void screenWasTouched();

protected:
    void mousePressEvent(QMouseEvent* event) override;
};
