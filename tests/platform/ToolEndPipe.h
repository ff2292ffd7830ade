#pragma once

#include <QByteArray>
#include <QString>

#include <sys/types.h>

namespace testsupport {

// Shows the end of a stand-in tool without its pid: the tool inherits the
// write end of a pipe whose read end the test holds, writes its pid there
// and then sleeps; the end of file on the read end means that every holder
// of the write end has ended. The test closes its own write end once the
// process that starts the tool has been forked.
class ToolEndPipe
{
public:
    ToolEndPipe();
    // Kills the tool by the pid it gave when its end was never seen.
    ~ToolEndPipe();

    ToolEndPipe(const ToolEndPipe&) = delete;
    ToolEndPipe& operator=(const ToolEndPipe&) = delete;

    bool valid() const { return m_read >= 0; }
    void closeWriteEnd();

    // Waits for the tool's pid; false when none came within timeoutMs.
    bool awaitStart(int timeoutMs);
    // Waits for the end of file; the milliseconds it took, or -1 when it did
    // not come within timeoutMs.
    qint64 awaitEnd(int timeoutMs);

    // The commands of a shell script that writes its pid into the pipe and
    // then sleeps for sleepSeconds as the same process; it takes any
    // arguments.
    QByteArray standInCommands(int sleepSeconds) const;

private:
    int m_read;
    int m_write;
    QByteArray m_received;
    bool m_ended;
};

} // namespace testsupport
