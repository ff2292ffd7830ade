#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <cstdint>

namespace bench {

// The simulated board as a process of its own on a fresh simulation root
// with the shipped factory and control-unit files of the default oven. A
// command prefix (such as valgrind and its options) may go in front of the
// executable; the board's output goes into <root>/board.out.
class BenchBoardProcess
{
public:
    struct Options
    {
        QString executable;
        QStringList prefix;
        double timeScale = 1.0;
        int developmentLevel = 0;
        // Further board options, after those above.
        QStringList boardArguments;
    };

    BenchBoardProcess(const QString& root, const Options& options);
    ~BenchBoardProcess();

    BenchBoardProcess(const BenchBoardProcess&) = delete;
    BenchBoardProcess& operator=(const BenchBoardProcess&) = delete;

    bool start(std::uint16_t panelPort);
    std::int64_t processId() const;
    // SIGTERM, then the exit code; -1 when the board did not end normally
    // within waitMs (it is killed then).
    int terminate(int waitMs);
    QByteArray output() const;

private:
    bool prepareRoot() const;

    QString mRoot;
    Options mOptions;
    QProcess mProcess;
};

} // namespace bench
