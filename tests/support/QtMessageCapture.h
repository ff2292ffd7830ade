#pragma once

#include <QMutex>
#include <QStringList>
#include <QtGlobal>

namespace testsupport {

// Collects every message sent to the Qt message logger (from any thread)
// while it exists. Only one capture may be active at a time.
class QtMessageCapture
{
public:
    QtMessageCapture();
    ~QtMessageCapture();

    QtMessageCapture(const QtMessageCapture&) = delete;
    QtMessageCapture& operator=(const QtMessageCapture&) = delete;

    QStringList messages() const;
    // The messages but the time reports of slow file operations ("DD:
    // PerfDump"), which a loaded machine may add to any save or read.
    QStringList complaints() const;
    // True when one message equals text exactly.
    bool has(const QString& text) const;
    // True when one message contains the fragment.
    bool contains(const QString& fragment) const;
    int count(const QString& fragment) const;
    void clear();

private:
    static void handler(QtMsgType type, const QMessageLogContext& context, const QString& message);

    mutable QMutex m_mutex;
    QStringList m_messages;
    QtMessageHandler m_previous;
};

} // namespace testsupport
