#pragma once

#include "core_comp/ByteVector.h"
#include "core_comp/CProgramPhase.h"
#include "core_comp/CoreDownloadFrame.h"
#include "core_comp/CoreStatusRecord.h"
#include "tests/support/LoopbackFtpServer.h"
#include "tests/support/PanelExchange.h"
#include "tests/support/PanelPeer.h"
#include "tests/support/TempDir.h"
#include "tests/support/board/SimBoardProcess.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace boardtest {

// The panel's side of a firing against the real ovenboard-sim program: a
// loopback panel that the board connects to, a loopback FTP server standing
// for the panel's (the board uploads its process data to its counterpart,
// 127.0.0.1), and the board on a temporary simulation root that outlives
// restarts of the board.
class ScriptedPanel
{
public:
    using ByteVector = OZR_BRX2::ByteVector;
    using Status = OZR_BRX2::CoreStatusRecord;
    using Clock = std::chrono::steady_clock;

    // A status push and when the panel saw it arrive (real time).
    struct TimedPush
    {
        Status status;
        Clock::time_point arrival;
    };

    // The folders of the program files and of the process data, as the
    // board names them.
    static const char* const mcszProgramFolder;
    static const char* const mcszProcessDataFolder;

    ScriptedPanel();
    ~ScriptedPanel();

    ScriptedPanel(const ScriptedPanel&) = delete;
    ScriptedPanel& operator=(const ScriptedPanel&) = delete;

    // Starts the FTP server and puts the upload tool below the root; false
    // with the reason when that is not possible here.
    bool prepare(std::string* problem);
    // Starts the board on the root and accepts its connection. Every wait of
    // the panel that only guards against a hung board is bounded by the
    // board's hang bound.
    bool startBoard(double timeScale);
    // The same with the scenario and further options of the board; the
    // root is given by the panel.
    bool startBoard(const SimBoardProcess::Options& options);

    SimBoardProcess& board() { return mBoard; }
    testsupport::PanelPeer& peer() { return mPeer; }
    testsupport::PanelExchange& exchange() { return mExchange; }
    const testsupport::LoopbackFtpServer& ftp() const { return mFtp; }
    // A path below the simulation root ("ovendata/burnprogram/progress").
    QString rootPath(const QString& relative) const;

    // Every status push so far, all runs of the board.
    std::vector<Status> pushes() const;
    // The same with their arrivals, as a thread of the panel that looks for
    // new frames every millisecond notes them: a starved machine notes them
    // late, never early.
    std::vector<TimedPush> timedPushes() const;
    bool sentFrameWithCode(std::uint8_t code) const;

    // The replies of the download (command 7) and of the start (command 6).
    ByteVector download(const std::vector<OZR_BRX2::CProgramPhase>& phases,
                        const OZR_BRX2::CoreDownloadFrame::TaskData& taskData);
    ByteVector startProgram();

    // The names that command 16 lists for a folder of the board.
    QStringList listFolder(const std::string& folder);
    // Reads a file of the board with commands 17, 20 and 18; empty when a
    // reply fails or a chunk's checksum does not match its data.
    std::optional<QByteArray> readFile(const std::string& path);

    // The names of the process-data files on the board's disk, oldest first;
    // the extended files by their prefix "ext_processdata_".
    QStringList processDataFiles(const char* prefix = "processdata_") const;
    QByteArray processDataFile(const QString& name) const;
    // Waits until the FTP server holds the same bytes as the board's
    // process-data file. The board uploads a file once it has written its
    // last rows, so the file is complete then.
    bool waitForProcessDataUpload(const QString& name) const;
    // Ends the board with SIGTERM, so that its output is complete; its exit
    // code.
    int endBoard();

private:
    std::optional<QByteArray> readChunks(std::uint32_t transferId);
    void noteArrivals();

    testsupport::TempDir mDir;
    testsupport::LoopbackFtpServer mFtp;
    testsupport::PanelPeer mPeer;
    testsupport::PanelExchange mExchange;
    SimBoardProcess mBoard;
    mutable std::mutex mArrivalsMutex;
    std::vector<Clock::time_point> mArrivals;
    std::atomic<bool> mStopNoting{false};
    std::thread mArrivalNoter;
};

} // namespace boardtest
