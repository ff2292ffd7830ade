/*
 * Checks how daemon events become client signals. The fake daemon pushes each event, and a
 * following MARKER event shows that the one before it has been dispatched. The tests check the log
 * line each message produces and the signals it raises. The remaining tests cover
 * notifyDisconnected, a handler that closes the client while messages are still being drained, and
 * the class's meta-object: two public signals and the protected receiving slot.
 */
#include "tests/panel/network/WpaFakeDaemonBench.h"

#include "tests/support/HangBound.h"
#include "tests/support/QtMessageCapture.h"

#include <QCoreApplication>
#include <QMetaMethod>
#include <QSignalSpy>
#include <QTest>

namespace {
using WpaInterfaceEventTest = WpaFakeDaemonBench;

const int kWaitMs = testsupport::hangBoundMs();

struct EventCase
{
    // The event text without the "<3>" priority prefix. The log shows that prefix on what the
    // client receives.
    QByteArray event;
    // -1: no connection signal, 0 or 1: connectionStatusChanged(false/true)
    int connected;
    // Whether scanResultsAvailable must be emitted once.
    bool scanResults;
};
} // namespace

// Each event is followed by a marker event; once the marker has arrived,
// the event before it has been dispatched.
TEST_F(WpaInterfaceEventTest, EventsBecomeSignals)
{
    ASSERT_TRUE(openClient());
    // CONNECTED gives true, and DISCONNECTED and NETWORK-NOT-FOUND give false. Only SCAN-RESULTS
    // raises scanResultsAvailable. The "wlan0: " prefix stops the CONNECTED event from being
    // recognised, and the other events raise nothing.
    const EventCase cases[] = {
        {"CTRL-EVENT-CONNECTED - Connection to 01:80:c2:00:00:03 completed [id=0 id_str=]", 1, false},
        {"CTRL-EVENT-DISCONNECTED bssid=01:80:c2:00:00:03 reason=3 locally_generated=1", 0, false},
        {"CTRL-EVENT-NETWORK-NOT-FOUND ", 0, false},
        {"CTRL-EVENT-SCAN-RESULTS ", -1, true},
        {"wlan0: CTRL-EVENT-CONNECTED", -1, false},
        {"CTRL-EVENT-SCAN-STARTED ", -1, false},
        {"CTRL-EVENT-SUBNET-STATUS-UPDATE status=0", -1, false},
    };
    QSignalSpy connection(mClient.get(), &WpaInterface::connectionStatusChanged);
    QSignalSpy scan(mClient.get(), &WpaInterface::scanResultsAvailable);
    for (const EventCase& c : cases) {
        testsupport::QtMessageCapture capture;
        connection.clear();
        scan.clear();
        ASSERT_TRUE(mDaemon->pushEvent(c.event));
        ASSERT_TRUE(mDaemon->pushEvent("MARKER"));
        // The marker is logged only after the event before it, so from here on both spies are
        // complete for this case.
        ASSERT_TRUE(QTest::qWaitFor([&] { return capture.contains(QStringLiteral("<3>MARKER")); }, kWaitMs));
        EXPECT_TRUE(capture.has(QStringLiteral("Message received: \"<3>") + QString::fromLatin1(c.event) + '"'))
            << c.event.constData();
        EXPECT_EQ(scan.size(), c.scanResults ? 1 : 0) << c.event.constData();
        if (c.connected < 0) {
            EXPECT_TRUE(connection.isEmpty()) << c.event.constData();
        } else {
            ASSERT_EQ(connection.size(), 1) << c.event.constData();
            EXPECT_EQ(connection.at(0).at(0).toBool(), c.connected == 1);
        }
    }
}

TEST_F(WpaInterfaceEventTest, NotifyDisconnectedEmitsWithoutSending)
{
    ASSERT_TRUE(openClient());
    mDaemon->clearCommands();
    QSignalSpy connection(mClient.get(), &WpaInterface::connectionStatusChanged);
    // Emits connectionStatusChanged(false) directly. The check after it shows that no command is
    // sent.
    mClient->notifyDisconnected();
    ASSERT_EQ(connection.size(), 1);
    EXPECT_FALSE(connection.at(0).at(0).toBool());
    EXPECT_TRUE(mDaemon->commands().isEmpty());
}

// A handler may close the client in the middle of a drain: the rest of the
// drain is left, and nothing arrives afterwards.
TEST_F(WpaInterfaceEventTest, HandlerThatClosesTheClientEndsTheDrain)
{
    ASSERT_TRUE(openClient());
    int calls = 0;
    QObject::connect(mClient.get(), &WpaInterface::connectionStatusChanged, mClient.get(), [&] {
        ++calls;
        // Closes the client inside the handler, while the second event may still be waiting in the
        // same drain.
        mClient->close();
    });
    ASSERT_TRUE(mDaemon->pushEvent("CTRL-EVENT-CONNECTED - first"));
    ASSERT_TRUE(mDaemon->pushEvent("CTRL-EVENT-CONNECTED - second"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return calls > 0; }, kWaitMs));
    // Gives any further queued dispatch a chance to run before the call count is checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(calls, 1);
    // Fails because no monitor is attached any more.
    EXPECT_FALSE(mDaemon->pushEvent("CTRL-EVENT-CONNECTED - third")) << "the monitor was detached";
}

TEST(WpaInterfaceMetaObjectTest, TwoSignalsAndTheReceivingSlot)
{
    const QMetaObject& meta = WpaInterface::staticMetaObject;
    EXPECT_EQ(QByteArray(meta.className()), QByteArray("WpaInterface"));
    // Subtracting the offsets leaves only what WpaInterface itself declares, not what QObject
    // declares.
    EXPECT_EQ(meta.propertyCount() - meta.propertyOffset(), 0);
    EXPECT_EQ(meta.enumeratorCount() - meta.enumeratorOffset(), 0);
    ASSERT_EQ(meta.methodCount() - meta.methodOffset(), 3);
    const struct
    {
        const char* signature;
        QMetaMethod::MethodType type;
        QMetaMethod::Access access;
    } methods[] = {
        {"connectionStatusChanged(bool)", QMetaMethod::Signal, QMetaMethod::Public},
        {"scanResultsAvailable()", QMetaMethod::Signal, QMetaMethod::Public},
        {"receiveMessages()", QMetaMethod::Slot, QMetaMethod::Protected},
    };
    // The three methods are checked in the order they appear in the class's meta-object table.
    for (int i = 0; i < 3; ++i) {
        const QMetaMethod method = meta.method(meta.methodOffset() + i);
        EXPECT_EQ(method.methodSignature(), QByteArray(methods[i].signature));
        EXPECT_EQ(method.methodType(), methods[i].type) << methods[i].signature;
        EXPECT_EQ(method.access(), methods[i].access) << methods[i].signature;
    }
}
