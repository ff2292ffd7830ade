#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

#include <functional>
#include <sys/types.h>

// One run of a platform tool that writes files for ImageTransfer (wget,
// unzip): the tool runs in a given folder, every file it writes is bounded
// in size (a write beyond the bound ends it), it leads a process group of
// its own, and that group is killed when the tool has not ended within its
// time limit or termination is requested (platform::TerminationRequest).
// The tool itself is killed when this process dies, so that it never runs
// on without its bounds. The tool's input is empty and its output is
// dropped.
class ImageTransferToolRun : public QProcess
{
public:
    // What a run's private folder is for: each tool writes into a fresh
    // folder of its own, ".download-XXXXXX" for wget and ".unzip-XXXXXX" for
    // unzip.
    enum class Purpose
    {
        Download,
        Unzip,
    };

    explicit ImageTransferToolRun(qint64 fileSizeLimit);
    ~ImageTransferToolRun() override;

    // Runs the tool (a system path, through SystemPaths) in folder (empty:
    // this process's working folder). While it runs, withinBounds (when
    // given) is asked every 100 ms; false kills it. The exit code when the
    // tool exited by itself within timeoutMs; -1 when it could not be
    // started, was killed at the time limit, out of bounds or on a
    // termination request, or ended by a signal, such as the one for a file
    // beyond the size bound.
    int run(const char* systemPath, const QStringList& arguments, const QString& folder, int timeoutMs,
            const std::function<bool()>& withinBounds = {});

    // The template of a private folder in folder, for QTemporaryDir.
    static QString privateFolderTemplate(const QString& folder, Purpose purpose);
    // Whether name is one that the template of the purpose gives.
    static bool isPrivateFolderName(const QString& name, Purpose purpose);
    // Removes the private folders of the purpose in folder: a run killed
    // together with this process leaves its folder behind. Whatever stands
    // at such a name goes as an entry, a link without what it names. False
    // when anything could not be removed.
    static bool removeLeftovers(const QString& folder, Purpose purpose);

protected:
    void setupChildProcess() override;

private:
    void killGroup();

    const qint64 m_fileSizeLimit;
    // This process, noted before the tool's fork.
    pid_t m_parent;
};
