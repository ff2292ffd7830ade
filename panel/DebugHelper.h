#pragma once

#include <QObject>

// The process-wide verbose-debug flag of the panel, set from the command
// line. Code that prints optional diagnostics asks isDebuggingActivated()
// first. The one instance is created on first use and never deleted.
class DebugHelper : public QObject
{
    Q_OBJECT

public:
    static DebugHelper* instance();

    bool isDebuggingActivated() const { return m_debuggingActivated; }
    void setDebuggingActivated(bool activated);

private:
    DebugHelper();

    bool m_debuggingActivated;
};
