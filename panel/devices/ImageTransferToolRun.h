#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

#include <functional>

// One run of a platform tool that writes files for ImageTransfer (wget,
// unzip): the tool runs in a given folder, every file it writes is bounded
// in size (a write beyond the bound ends it), it leads a process group of
// its own, and that group is killed when the tool has not ended within its
// time limit. The tool's input is empty and its output is dropped.
class ImageTransferToolRun : public QProcess
{
public:
    explicit ImageTransferToolRun(qint64 fileSizeLimit);
    ~ImageTransferToolRun() override;

    // Runs the tool (a system path, through SystemPaths) in folder (empty:
    // this process's working folder). While it runs, withinBounds (when
    // given) is asked every 100 ms; false kills it. The exit code when the
    // tool exited by itself within timeoutMs; -1 when it could not be
    // started, was killed at the time limit or out of bounds, or ended by a
    // signal, such as the one for a file beyond the size bound.
    int run(const char* systemPath, const QStringList& arguments, const QString& folder, int timeoutMs,
            const std::function<bool()>& withinBounds = {});

protected:
    void setupChildProcess() override;

private:
    void killGroup();

    const qint64 m_fileSizeLimit;
};
