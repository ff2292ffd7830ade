/*
 * Client of the wpa_supplicant control interface. It opens two connections to the daemon's socket:
 * one carries requests, and the other is attached as a monitor whose events are read when its
 * socket notifier fires. acceptRequest lets a request through only while init's open succeeded and
 * no other request is in flight. The request then blocks in wpa_ctrl_request until the daemon
 * answers. Monitor events are matched by text and become scanResultsAvailable or
 * connectionStatusChanged. init may be called again because it closes the previous connections
 * first; close and the destructor release them.
 */
#include "panel/network/WpaInterface.h"

#include "panel/network/WpaSecrets.h"
#include "platform/SystemPaths.h"

#include <QDebug>
#include <QFile>
#include <QSocketNotifier>

#include <wpa_ctrl.h>

namespace {
// Reply buffers: one byte of each stays free for the terminating zero.
const size_t kOkReplySize = 32;
const size_t kTextReplySize = 2048;
const size_t kEventSize = 256;

enum class WpaEvent
{
    ScanResults,
    Connected,
    Disconnected,
};

struct EventRule
{
    const char* text;
    WpaEvent event;
};

// The first rule whose text occurs in an event message decides; the blank
// at the end of each text belongs to the test.
const EventRule kEventRules[] = {
    {"CTRL-EVENT-SCAN-RESULTS ", WpaEvent::ScanResults},
    {"CTRL-EVENT-CONNECTED ", WpaEvent::Connected},
    {"CTRL-EVENT-DISCONNECTED ", WpaEvent::Disconnected},
    {"CTRL-EVENT-NETWORK-NOT-FOUND ", WpaEvent::Disconnected},
};

bool beginsWithOk(const char* reply, size_t length)
{
    // Only the first two bytes count, so "OK" and "OK\n" pass and "FAIL" does not.
    return length >= 2 && reply[0] == 'O' && reply[1] == 'K';
}

bool isFailureReply(const QString& reply)
{
    // These replies count as failure even though the request itself succeeded.
    return reply.startsWith(QLatin1String("FAIL")) || reply.startsWith(QLatin1String("UNKNOWN COMMAND"));
}
} // namespace

const QString WpaInterface::WLANINTERFACE_PATH = QStringLiteral("/data/interfaces.custom");

WpaInterface::WpaInterface(QObject* parent)
    : QObject(parent)
{
    trace("WpaInterface");
    // Only the file is read here; no connection opens until init.
    readConfigFile(platform::SystemPaths::map(WLANINTERFACE_PATH));
}

WpaInterface::~WpaInterface()
{
    trace("~WpaInterface");
    if (m_initialized)
        closeCtrlConnections();
}

void WpaInterface::trace(const char* operation)
{
    qDebug() << "WpaInterface::" << QString::fromLatin1(operation) << "enter";
}

void WpaInterface::testTrace(const char* operation)
{
    qDebug() << "Test Functions ------> WpaInterface::" << QString::fromLatin1(operation) << "enter";
}

bool WpaInterface::init(const QString& ctrlPath)
{
    trace("init");
    if (m_initialized)
        close();
    m_ctrlPath = ctrlPath;
    // The flag reflects only the latest attempt, so a failed re-init leaves the client closed.
    m_initialized = openCtrlConnections();
    return m_initialized;
}

void WpaInterface::close()
{
    trace("close");
    if (!m_initialized)
        return;
    closeCtrlConnections();
    m_initialized = false;
}

bool WpaInterface::openCtrlConnections()
{
    trace("openCtrlConnections");
    const QByteArray path = QFile::encodeName(m_ctrlPath);
    const QByteArray clientFolder = QFile::encodeName(platform::SystemPaths::map(QStringLiteral("/tmp")));
    // Both connections place their client sockets in the mapped /tmp. On any failure the
    // connections opened so far are closed again, so false leaves no handle open.
    m_ctrlConnection = wpa_ctrl_open2(path.constData(), clientFolder.constData());
    if (!m_ctrlConnection)
        return false;
    m_monitorConnection = wpa_ctrl_open2(path.constData(), clientFolder.constData());
    if (!m_monitorConnection) {
        closeCommandConnection();
        return false;
    }
    if (wpa_ctrl_attach(m_monitorConnection) != 0) {
        wpa_ctrl_close(m_monitorConnection);
        m_monitorConnection = nullptr;
        closeCommandConnection();
        return false;
    }
    // The notifier watches the monitor connection's descriptor, so closeCtrlConnections turns it
    // off before that connection closes.
    m_monitorNotifier = new QSocketNotifier(wpa_ctrl_get_fd(m_monitorConnection), QSocketNotifier::Read, this);
    QObject::connect(m_monitorNotifier, &QSocketNotifier::activated, this, &WpaInterface::receiveMessages);
    return true;
}

// The notifier may be the sender of the running receiveMessages (an event
// handler that closes the client), so it is switched off at once and
// deleted once control is back in the event loop.
void WpaInterface::closeCtrlConnections()
{
    trace("closeCtrlConnections");
    if (m_monitorNotifier) {
        QObject::disconnect(m_monitorNotifier, &QSocketNotifier::activated, nullptr, nullptr);
        m_monitorNotifier->setEnabled(false);
        m_monitorNotifier->deleteLater();
        m_monitorNotifier = nullptr;
    }
    closeMonitorConnection();
    closeCommandConnection();
}

void WpaInterface::closeMonitorConnection()
{
    if (!m_monitorConnection)
        return;
    wpa_ctrl_detach(m_monitorConnection);
    wpa_ctrl_close(m_monitorConnection);
    m_monitorConnection = nullptr;
}

void WpaInterface::closeCommandConnection()
{
    if (!m_ctrlConnection)
        return;
    wpa_ctrl_close(m_ctrlConnection);
    m_ctrlConnection = nullptr;
}

// Takes the busy flag when the client is open and idle; otherwise writes
// the refusal line.
bool WpaInterface::acceptRequest(const QString& command)
{
    // exchange sets the flag and returns its old value in one step, so of two overlapping callers
    // only one sees false.
    if (m_initialized && !m_running.exchange(true))
        return true;
    qDebug() << WpaSecrets::masked(command) << " invalid: m_initialized: " << m_initialized << "m_running"
             << m_running.load();
    return false;
}

int WpaInterface::transmit(const QString& command, char* reply, size_t& length)
{
    const QByteArray text = command.toLatin1();
    return wpa_ctrl_request(m_ctrlConnection, text.constData(), static_cast<size_t>(text.size()), reply, &length,
                            nullptr);
}

bool WpaInterface::sendRequest(const QString& command)
{
    if (!acceptRequest(command))
        return false;
    // Only the leading "OK" is examined, so no terminator is written.
    char reply[kOkReplySize];
    size_t length = kOkReplySize - 1;
    const bool ok = transmit(command, reply, length) == 0 && beginsWithOk(reply, length);
    m_running = false;
    return ok;
}

bool WpaInterface::sendRequestWithReply(const QString& command, QString& reply)
{
    if (!acceptRequest(command))
        return false;
    char buffer[kTextReplySize];
    size_t length = kTextReplySize - 1;
    const int result = transmit(command, buffer, length);
    // The busy flag is cleared before the result is checked, so a failed request does not block
    // later ones.
    m_running = false;
    if (result != 0)
        return false;
    // length is now the received byte count, at most one less than the buffer, so the terminator
    // always fits.
    buffer[length] = '\0';
    reply = QString::fromUtf8(buffer);
    return !isFailureReply(reply);
}

// Ends at the first failed receive, and when an event handler has closed
// the client.
void WpaInterface::receiveMessages()
{
    trace("receiveMessages");
    // The monitor handle is checked again each round because a receiver of processMessage's
    // signals may close the client. Several queued events can be read in one notifier call.
    while (m_monitorConnection && wpa_ctrl_pending(m_monitorConnection) > 0) {
        char buffer[kEventSize];
        size_t length = kEventSize - 1;
        if (wpa_ctrl_recv(m_monitorConnection, buffer, &length) != 0)
            return;
        buffer[length] = '\0';
        processMessage(QString::fromUtf8(buffer));
    }
}

void WpaInterface::processMessage(const QString& message)
{
    trace("processMessage");
    qDebug() << "Message received:" << WpaSecrets::masked(message);
    // For example, "CTRL-EVENT-CONNECTED - ..." emits connectionStatusChanged(true), and a
    // network-not-found event reports false. A message without a matching rule is only logged.
    for (const EventRule& rule : kEventRules) {
        if (!message.contains(QLatin1String(rule.text)))
            continue;
        if (rule.event == WpaEvent::ScanResults)
            emit scanResultsAvailable();
        else
            emit connectionStatusChanged(rule.event == WpaEvent::Connected);
        return;
    }
}

void WpaInterface::notifyDisconnected()
{
    // Emits the same signal as a disconnect event, without any message from the daemon.
    emit connectionStatusChanged(false);
}
