/*
 * Drives VirtualInputHelper through a small QML view whose TextInput records every key press and
 * release it receives, and whose functions call virtualInputInterface. Each test builds a fresh
 * view and helper, and most then activate the window so the input holds focus. They invoke the QML
 * functions by name and compare the input's text and its recorded events. The last test connects
 * to the helper's screenPress signal and feeds real key, mouse and touch events to the view to
 * count presses.
 */
#include "panel/devices/VirtualInputHelper.h"

#include "panel/QQuickviewController.h"
#include "tests/support/HangBound.h"
#include "tests/support/QtMessageCapture.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QQmlComponent>
#include <QQuickItem>
#include <QSGRendererInterface>
#include <QTouchDevice>
#include <QtTest/QTest>

#include <memory>

namespace {

// A focused text input whose key events are recorded as
// "press <key> [<text>]" and "release <key> [<text>]"; the QML calls go
// through the context object as the on-screen keyboard's do.
const QByteArray kKeyboardView = R"(
import QtQuick 2.15
Item {
    id: root
    width: 200; height: 100
    property var events: []
    property alias text: input.text
    property alias inputFocus: input.focus
    function typeString(keyString) { virtualInputInterface.emitKeyFromString(keyString) }
    function typeKey(key) { virtualInputInterface.emitKey(key) }
    function typeBackspace() { virtualInputInterface.emitKey(Qt.Key_Backspace) }
    TextInput {
        id: input
        width: 200; height: 100
        focus: true
        Keys.onPressed: root.events = root.events.concat(["press " + event.key + " [" + event.text + "]"])
        Keys.onReleased: root.events = root.events.concat(["release " + event.key + " [" + event.text + "]"])
    }
}
)";

// The helper is declared after the view, so it is destroyed first, while the engine it was given
// still exists.
class VirtualInputHelperTest : public ::testing::Test
{
protected:
    // The software renderer must be chosen before the first QQuickWindow exists, so it is set once
    // for the whole suite; views then render without depending on the machine's graphics.
    static void SetUpTestSuite() { QQuickWindow::setSceneGraphBackend(QSGRendererInterface::Software); }

    void SetUp() override
    {
        view = std::make_unique<QQuickviewController>();
        // The helper is made with the view's engine before the QML object is created from that
        // engine.
        helper = std::make_unique<VirtualInputHelper>(view->engine(), view.get());
        QQmlComponent component(view->engine());
        component.setData(kKeyboardView, QUrl());
        view->setContent(QUrl(), &component, component.create());
        // A null root object means the QML failed to load, and the component's errors are printed.
        ASSERT_NE(root(), nullptr) << component.errorString().toStdString();
    }

    // Key events only reach the focused TextInput once the window is active, so this waits for
    // activation up to the hang bound.
    void showFocused()
    {
        view->show();
        view->requestActivate();
        ASSERT_TRUE(QTest::qWaitForWindowActive(view.get(), testsupport::hangBoundMs()));
    }

    QQuickItem* root() const { return view->rootObject(); }
    QString text() const { return root()->property("text").toString(); }
    QStringList events() const { return root()->property("events").toStringList(); }
    // QML function parameters arrive as QVariant, so the argument is wrapped as one; an invalid
    // QVariant selects the call with no argument.
    void call(const char* function, const QVariant& argument = QVariant())
    {
        if (argument.isValid())
            ASSERT_TRUE(QMetaObject::invokeMethod(root(), function, Q_ARG(QVariant, argument)));
        else
            ASSERT_TRUE(QMetaObject::invokeMethod(root(), function));
    }

    std::unique_ptr<QQuickviewController> view;
    std::unique_ptr<VirtualInputHelper> helper;
};

TEST_F(VirtualInputHelperTest, LetterIsTyped)
{
    showFocused();
    call("typeString", "a");
    EXPECT_EQ(text(), "a");
    // The press carries the typed text, but the release carries empty text.
    EXPECT_EQ(events(), (QStringList{"press 65 [a]", "release 65 []"}));
}

TEST_F(VirtualInputHelperTest, BackspaceDeletesACharacter)
{
    showFocused();
    call("typeString", "a");
    call("typeString", "b");
    call("typeString", "Backspace");
    EXPECT_EQ(text(), "a");
    call("typeBackspace");
    EXPECT_EQ(text(), "");
    const QString backspace = QString::number(Qt::Key_Backspace);
    // Skipping four events drops the press/release pairs of "a" and "b". The string "Backspace"
    // and the key code then produce identical events.
    EXPECT_EQ(events().mid(4), (QStringList{"press " + backspace + " [Backspace]", "release " + backspace + " []",
                                            "press " + backspace + " [Backspace]", "release " + backspace + " []"}));
}

// A key code gives its portable name as the text, so a letter key types
// the capital letter.
TEST_F(VirtualInputHelperTest, KeyCodeCarriesItsNameAsText)
{
    showFocused();
    call("typeKey", static_cast<int>(Qt::Key_A));
    EXPECT_EQ(text(), "A");
    EXPECT_EQ(events(), (QStringList{"press 65 [A]", "release 65 []"}));
}

TEST_F(VirtualInputHelperTest, StringNamingNoKeyIsSentAsTextOfKeyZero)
{
    showFocused();
    call("typeString", "Hello");
    // "Hello" names no key, so it goes out as key 0 with the whole string as its text, and
    // TextInput inserts that text.
    EXPECT_EQ(events(), (QStringList{"press 0 [Hello]", "release 0 []"}));
    EXPECT_EQ(text(), "Hello");
}

TEST_F(VirtualInputHelperTest, WithoutAFocusedItemNothingHappens)
{
    // This also requires that typing with nothing focused logs no Qt message.
    testsupport::QtMessageCapture capture;
    // The window has not been shown yet, so there is no active focus item.
    call("typeString", "a");
    call("typeBackspace");
    showFocused();
    // Once the window is active, focus is taken off the input, which gives the second case with no
    // focused item.
    root()->setProperty("inputFocus", false);
    call("typeString", "a");
    call("typeKey", static_cast<int>(Qt::Key_B));
    EXPECT_EQ(text(), "");
    EXPECT_TRUE(events().isEmpty());
    EXPECT_TRUE(capture.messages().isEmpty()) << capture.messages().join('\n').toStdString();
}

// Releases and moves are not reported.
TEST_F(VirtualInputHelperTest, EachTouchKeyOrMousePressOfTheMainViewIsOneScreenPress)
{
    showFocused();
    int presses = 0;
    // The counter grows once per signal, so each EXPECT_EQ checks that a full press-and-release
    // cycle adds exactly one.
    QObject::connect(helper.get(), &VirtualInputHelper::screenPress, [&presses] { ++presses; });
    QTest::keyPress(view.get(), Qt::Key_A);
    QTest::keyRelease(view.get(), Qt::Key_A);
    EXPECT_EQ(presses, 1);
    QTest::mousePress(view.get(), Qt::LeftButton, Qt::NoModifier, QPoint(50, 50));
    QTest::mouseRelease(view.get(), Qt::LeftButton, Qt::NoModifier, QPoint(50, 50));
    EXPECT_EQ(presses, 2);
    // A touch device is created so touch press, move and release can be sent; only the press may
    // count.
    QTouchDevice* const device = QTest::createTouchDevice();
    QTest::touchEvent(view.get(), device).press(0, QPoint(150, 50), view.get());
    QTest::touchEvent(view.get(), device).move(0, QPoint(160, 50), view.get());
    QTest::touchEvent(view.get(), device).release(0, QPoint(160, 50), view.get());
    EXPECT_EQ(presses, 3);
}

} // namespace
