/*
 * Checks that the view controller reports the first press of each input kind (key, mouse, touch
 * begin) once through screenWasTouched, while the event still reaches the QML content. It also
 * checks that its event filter never consumes an event. Each test builds a fresh view from
 * kCountingView, shows it and waits until it is active, so presses land on the counting items.
 */
#include "panel/QQuickviewController.h"
#include "tests/support/HangBound.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QQmlComponent>
#include <QQuickItem>
#include <QSGRendererInterface>
#include <QTouchDevice>
#include <QtTest/QTest>

#include <memory>

namespace {

// A mouse area on the left half, a touch area on the right half and a
// focused item that counts key presses.
const QByteArray kCountingView = R"(
import QtQuick 2.15
Item {
    width: 200; height: 100
    property int keys: 0
    property int mousePresses: 0
    property int touches: 0
    focus: true
    Keys.onPressed: keys += 1
    MouseArea { x: 0; y: 0; width: 100; height: 100; onPressed: mousePresses += 1 }
    MultiPointTouchArea { x: 100; y: 0; width: 100; height: 100; mouseEnabled: false
                          onPressed: touches += 1 }
}
)";

class QQuickviewControllerTest : public ::testing::Test
{
protected:
    // Set once for the suite, before any window exists, so every view uses the software scene
    // graph renderer.
    static void SetUpTestSuite() { QQuickWindow::setSceneGraphBackend(QSGRendererInterface::Software); }

    void SetUp() override
    {
        view = std::make_unique<QQuickviewController>();
        // Counts every screenWasTouched emission; each test expects exactly one per gesture.
        QObject::connect(view.get(), &QQuickviewController::screenWasTouched, [this] { ++touched; });
        QQmlComponent component(view->engine());
        component.setData(kCountingView, QUrl());
        view->setContent(QUrl(), &component, component.create());
        // A null root means the QML did not load; the component's errors go into the failure
        // message.
        ASSERT_NE(view->rootObject(), nullptr) << component.errorString().toStdString();
        view->show();
        view->requestActivate();
        // Waits for activation so key events reach the focused root item; the bound only guards
        // against a hang.
        ASSERT_TRUE(QTest::qWaitForWindowActive(view.get(), testsupport::hangBoundMs()));
    }

    // Reads one of the root item's counters: keys, mousePresses or touches.
    int counted(const char* name) const { return view->rootObject()->property(name).toInt(); }

    std::unique_ptr<QQuickviewController> view;
    int touched = 0;
};

TEST_F(QQuickviewControllerTest, KeyPressIsReportedOnceAndReachesQml)
{
    QTest::keyPress(view.get(), Qt::Key_A);
    EXPECT_EQ(touched, 1);
    EXPECT_EQ(counted("keys"), 1);
    QTest::keyRelease(view.get(), Qt::Key_A);
    // The release adds no second report.
    EXPECT_EQ(touched, 1);
}

TEST_F(QQuickviewControllerTest, MousePressIsReportedOnceAndReachesQml)
{
    QTest::mousePress(view.get(), Qt::LeftButton, Qt::NoModifier, QPoint(50, 50));
    EXPECT_EQ(touched, 1);
    EXPECT_EQ(counted("mousePresses"), 1);
    QTest::mouseRelease(view.get(), Qt::LeftButton, Qt::NoModifier, QPoint(50, 50));
    QTest::mouseMove(view.get(), QPoint(60, 60));
    // Neither the release nor a later move adds a report; only the press counts.
    EXPECT_EQ(touched, 1);
}

TEST_F(QQuickviewControllerTest, TouchBeginIsReportedOnceAndReachesQml)
{
    QTouchDevice* const device = QTest::createTouchDevice();
    // The point (150, 50) lies in the right half, inside the touch area.
    QTest::touchEvent(view.get(), device).press(0, QPoint(150, 50), view.get());
    EXPECT_EQ(touched, 1);
    EXPECT_EQ(counted("touches"), 1);
    QTest::touchEvent(view.get(), device).move(0, QPoint(160, 50), view.get());
    QTest::touchEvent(view.get(), device).release(0, QPoint(160, 50), view.get());
    EXPECT_EQ(touched, 1);
    // The touch did not also show up as a press of the mouse area.
    EXPECT_EQ(counted("mousePresses"), 0);
}

TEST_F(QQuickviewControllerTest, FilterNeverConsumesAnEvent)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_B, Qt::NoModifier);
    QEvent other(QEvent::UpdateRequest);
    // The filter is called directly. The key press still counts as one report even though the
    // filter returns false for it.
    EXPECT_FALSE(view->eventFilter(view.get(), &press));
    EXPECT_FALSE(view->eventFilter(view.get(), &other));
    EXPECT_EQ(touched, 1);
}

} // namespace
