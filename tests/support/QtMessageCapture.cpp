/*
 * Gathers Qt log messages for a test by putting a handler in place of the current one for the
 * object's life. The handler finds the capture through one atomic pointer, so messages from other
 * threads land in the same list, guarded by the mutex. The query methods each work on a copy taken
 * under the lock.
 */
#include "tests/support/QtMessageCapture.h"

#include <QMutexLocker>

#include <atomic>

namespace testsupport {

namespace {
std::atomic<QtMessageCapture*> g_active{nullptr};
} // namespace

QtMessageCapture::QtMessageCapture()
{
    // The pointer is set before the handler is installed, so the first message the handler sees
    // already has a target.
    g_active.store(this);
    m_previous = qInstallMessageHandler(&QtMessageCapture::handler);
}

QtMessageCapture::~QtMessageCapture()
{
    // The previous handler comes back before the pointer is cleared; a message arriving between
    // the two is dropped.
    qInstallMessageHandler(m_previous);
    g_active.store(nullptr);
}

void QtMessageCapture::handler(QtMsgType, const QMessageLogContext&, const QString& message)
{
    QtMessageCapture* capture = g_active.load();
    // Messages are not passed on to the previous handler, so captured messages do not reach the
    // console.
    if (!capture)
        return;
    QMutexLocker locker(&capture->m_mutex);
    capture->m_messages.append(message);
}

QStringList QtMessageCapture::messages() const
{
    QMutexLocker locker(&m_mutex);
    return m_messages;
}

QStringList QtMessageCapture::complaints() const
{
    QStringList result;
    // Only the prefix is compared; a message that holds "DD: PerfDump" elsewhere is still a
    // complaint.
    for (const QString& message : messages()) {
        if (!message.startsWith(QLatin1String("DD: PerfDump")))
            result.append(message);
    }
    return result;
}

bool QtMessageCapture::has(const QString& text) const
{
    return messages().contains(text);
}

bool QtMessageCapture::contains(const QString& fragment) const
{
    return count(fragment) > 0;
}

int QtMessageCapture::count(const QString& fragment) const
{
    int found = 0;
    for (const QString& message : messages())
        found += message.contains(fragment) ? 1 : 0;
    return found;
}

void QtMessageCapture::clear()
{
    QMutexLocker locker(&m_mutex);
    m_messages.clear();
}

} // namespace testsupport
