#pragma once

#include "core_comp/CProgramPhase.h"
#include "core_comp/CoreStatusRecord.h"
#include "core_comp/SysConfigRecord.h"
#include "panel/BurnTaskData.h"
#include "panel/CIoHandler.h"
#include "panel/Com.h"
#include "panel/DownloadReply.h"
#include "panel/LinkMutex.h"
#include "panel/RequestReply.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CoreComManager;

namespace OZR_BRX2 {

// The panel's side of one connected oven board. Its receive thread greets
// the oven by asking for the system-configuration record, puts the oven
// into a slot of its manager's table and from then on keeps local copies of
// the oven's status and configuration records. Everything else reads them
// through the getters, each under the record lock.
//
// Connections are shared: the listener, the slot table and every caller of
// getCore hold a std::shared_ptr; the object ends when the last holder lets
// go after it was marked finished.
class CBrx2Core : public Com, public std::enable_shared_from_this<CBrx2Core>
{
public:
    // The core-state value of the status copy before the first push.
    static constexpr std::uint8_t mciNoCoreState = 219;
    // The receive buffer: 21 status frames or one configuration frame.
    static constexpr std::size_t mciReceiveBufferSize = 1030;

    CBrx2Core(int socket, const std::string& peerAddress, CoreComManager& manager);
    ~CBrx2Core() override;

    void run() override;
    // Leaves the slot table, then closes the socket.
    void disconnect() override;
    bool processPacket(unsigned char* frame, int length);

    bool IsReady() const { return mbReady.load(); }
    // The number of connection objects that exist in the process. Each one
    // keeps its socket and receive thread for its whole life, so this is
    // what the link holds at the moment, whoever holds the handles.
    // Read-only, for diagnostics and tests.
    static unsigned existingCount();
    const std::string& peerAddress() const { return mPeerAddress; }

    // A plain frame, sent unlocked or locked.
    bool sendCMD(int code);
    bool sendCMDLocked(int code);

    // Status getters.
    std::uint8_t GetLastError() const;
    std::uint8_t GetPhaseType() const;
    std::uint16_t GetPhaseNumber() const;
    std::uint16_t GetRemainingProgramTime() const;
    std::uint16_t GetElapsedProgramTime() const;
    std::uint16_t GetRemainingPhaseTime() const;
    std::uint16_t GetElapsedPhaseTime() const;
    std::uint8_t GetPressure() const;
    std::uint16_t GetRemainingVacuumTime() const;
    std::uint8_t GetCoreState() const;
    std::int32_t GetTemperature() const;
    std::int32_t GetSetTemperature() const;
    std::uint8_t GetLiftPosition() const;
    std::uint32_t GetCompression() const;
    std::uint8_t GetCompressionJoint() const;
    std::uint8_t GetNumberOfPellets() const;
    std::uint8_t GetCompressionWay() const;
    std::uint8_t GetStartTempReached() const;
    std::uint8_t GetVacuumStart() const;
    std::uint8_t GetFloodingStart() const;
    std::uint8_t GetFastCoolDownStart() const;
    std::uint8_t GetFastCoolDownStop() const;
    std::uint8_t GetPressureDesired() const;
    std::uint8_t GetLeastLeakageTest() const;
    std::int32_t GetHeaterTemperature() const;

    // Configuration getters.
    std::string GetSerialNumber() const;
    int GetVacuumCalibration() const;
    int GetFactoryOffset() const;
    std::string GetName() const;
    unsigned GetLiftSpeed() const;
    int GetStandbyTemperature() const;
    int GetSoundGroup() const;
    bool IsStartSoundEnabled() const;
    bool IsStopSoundEnabled() const;
    bool IsErrorSoundEnabled() const;
    int GetUserOffset() const;
    bool IsCleaningEnabled() const;
    int GetPosition() const;
    int GetOperatingHours() const;
    int GetBurningHours() const;
    int GetBurningHoursMuffle() const;
    int GetNumberOfPrograms() const;
    std::uint64_t GetSoftwareVersion() const;
    int GetOvenType() const;
    int GetCoreStartTime() const;
    int GetEvacTime() const;
    int GetWarningOpLimit() const;
    int GetWarningBurnLimit() const;
    int GetEcoStandbyTemperature() const;
    int GetActiveStandby() const;
    int GetMinStandbyTemperature() const;
    int GetMaxStandbyTemperature() const;
    std::string GetMissingModule() const;
    int GetNumberOfProgramsVacuum() const;
    int GetNumberOfProgramsPress() const;
    int GetNumberOfProgramsSinter() const;
    int GetNumberOfProgramsSinterSpeed() const;
    int GetNumberOfProgramsCleanFiring() const;
    int GetNumberOfProgramsTempJustage() const;
    std::string GetDateCleanFiring() const;
    std::string GetDateTempJustage() const;
    std::string GetDateVacJustage() const;
    std::string GetDateFirstRun() const;

    int GetCleaningHoursLeft() const;
    // Appends a fixed test program to the phase list; the caller holds the
    // record lock.
    void CreateDummyProgram();
    std::vector<CProgramPhase> phases() const;

    LinkMutex& recordLock() const { return mRecordLock; }

    // Program download. InitBurn reads the section text into the phase
    // list (an empty text gives the test program) and sends the download
    // (command 7) with the task data and the two flags as a locked request.
    // The frame is built under the record lock and sent after it is
    // released, so that a send that waits for an earlier locked request
    // does not keep the receive thread from storing pushes and replies.
    void InitBurn(const std::string& sectionText, const BurnTaskData::Map& taskData, std::uint8_t fastCoolDown,
                  std::uint8_t nightFiring);
    // The oven's reply to the latest download as far as it has come.
    DownloadReply GetDownloadReply() const;
    // Waits for the reply to the latest download in the steps of the send
    // wait, at most as many as a send waits for a locked request; when none
    // came the download's lock is then forced open. Returns at once when no
    // download is outstanding or the connection is closed.
    DownloadReply WaitForDownloadReply();

    // File transfer into the board (one file at a time), forwarded to the
    // embedded handler: progress in tenths of a percent, 1000 when done; the
    // failure flag is not 0 once the transfer has failed.
    void TransferFiles(const std::string& localPath, const std::string& targetFolder);
    // Marks a transfer of the file failed without sending anything (a file
    // this oven does not take).
    void RefuseTransfer(const std::string& localPath);
    std::uint16_t GetTransferProgress() const;
    std::uint8_t GetTransferFailed() const;
    // Sends a request of a file transfer (17, 18, 19) locked and waits for
    // the board's answer in the steps of the send wait, at most as many as a
    // send waits for a locked request; the wait ends early when the sender
    // is interrupted. No reply (kind None) when the send failed or nothing
    // came; the request's lock is then forced open.
    RequestReply SendTransferRequest(ByteVector& frame, const Thread& sender);

    // Whether the configuration copy may differ from the board's record: a
    // setter's request came back echoed, or a command changed the record
    // in a way the copy cannot follow.
    bool IsConfigStale() const;
    // Asks for the record again (locked) when the copy is stale and clears
    // the mark; false when nothing was sent.
    bool RefreshStaleConfig();

    // The command senders, generated from panel/OvenSenders.txt; each
    // returns whether its frame went out.
#include "panel/generated/OvenSenderDeclarations.inc"

private:
    enum class LoopEnd
    {
        Interrupted,
        Disconnected,
        Broken,
    };
    enum class Wait
    {
        Readable,
        Silent,
        Interrupted,
        Failed,
        Exception,
    };

    void setSocketOptions();
    bool greet();
    LoopEnd receiveLoop();
    Wait waitForData(std::chrono::steady_clock::time_point& greetingDue);
    bool countStall();
    // Handles every complete frame in the buffer; false when the
    // connection has been disconnected.
    bool cutFrames();
    bool handleGreetingFrame(unsigned char* frame, int length);
    void fillSysConfig(const unsigned char* frame, int length, bool greeting);
    void copyStatus(const unsigned char* frame, int length);
    CoreStatusRecord statusCopy() const;

    // The local effects of the senders (each under the record lock) and
    // their console traces.
    void traceClearLastError();
    void traceDisableUpperSwitch();
    void storeUserOffset(int offset);
    void storeFactoryOffset(int offset);
    void storeStandbyLeft();
    void storeStandbyToggled();
    void storeName(const std::string& name);
    void storeSerialNumber(const std::string& serialNumber);
    void storeLiftSpeed(int speed);
    void storeStandbyTemperature(int temperature);
    void storeSound(int word);
    void storePosition(std::uint8_t slot);
    void storeCleaningReset();
    void storeMuffleReset();
    void storeCleaning(int enabled);
    void storeProgramCountReset();
    void storeWarningOpLimit(int limit);
    void storeWarningBurnLimit(int limit);
    void storeText(char (SysConfigRecord::*field)[SysConfigRecord::kTextSize], const std::string& text);

    int configField(SysConfigRecordField field) const;
    std::string configText(const char (SysConfigRecord::*field)[SysConfigRecord::kTextSize]) const;

    // Program download.
    bool isSinteringFurnace() const;
    std::optional<ByteVector> buildDownload(const std::string& sectionText, const BurnTaskData::Map& taskData,
                                            std::uint8_t fastCoolDown, std::uint8_t nightFiring);
    static BurnTaskData::Map sendableTaskData(const BurnTaskData::Map& taskData);
    void recordDownloadReply(const unsigned char* frame, int length);
    static bool isTransferCode(int code);
    RequestReply& transferReply(int code);
    void recordTransferReply(const unsigned char* frame, int length);
    bool waitForTransferReply(int code, const Thread& sender);

    CoreComManager& mManager;
    CIoHandler mIoHandler;
    CoreStatusRecord mStatus;
    std::vector<CProgramPhase> mPhases;
    SysConfigRecord m_sysConfig;
    mutable LinkMutex mRecordLock;
    std::atomic<bool> mbReady;
    std::atomic<bool> mbConfigStale;
    const std::string mPeerAddress;

    // Program download: the reply (under the record lock) and whether one
    // is still awaited.
    DownloadReply mDownloadReply;
    std::atomic<bool> mbDownloadAwaited;
    // File transfer: the latest reply to each of the requests 17, 18 and 19
    // (under the record lock) and the command code whose reply is awaited
    // (-1: none).
    std::array<RequestReply, 3> mTransferReplies;
    std::atomic<int> miTransferAwaited;

    // Receive-thread state.
    std::vector<unsigned char> mBuffer;
    std::size_t mFill;
    int miStallCount;
    bool mbGreetingPending;
};

} // namespace OZR_BRX2
