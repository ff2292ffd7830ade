#pragma once

#include "panel/CoreLinkTiming.h"
#include "panel/oven/TimeBase.h"
#include "panel/oven/UARTHandler.h"

#include <functional>
#include <pthread.h>

// The message types the panel sends to the interface box.
enum IfBoxMessageType
{
    N_COMMAND_CURVE_SET = 1,
    N_COMMAND_VACUUM_REQUEST = 2,
    N_COMMAND_FLOODING_ANNOUNCE = 3,
    N_COMMAND_CALIBRATION_END = 5,
    N_COMMAND_FLOODING_DONE = 6,
    N_COMMAND_FAST_COOLDOWN_START = 8,
    N_COMMAND_FAST_COOLDOWN_STOP = 9,
    N_COMMAND_EVACTIME_SET = 10,
    N_COMMAND_STATUS = 11,
};

// The driver of the interface box on the panel's USB serial line. It
// detects the box, opens the line, tells the box the ovens' status about
// every 1.3 s on a thread of its own and offers one request-and-answer
// exchange to the GUI thread. The line, the frame buffer and the reply
// buffer belong to whoever holds the channel; the flags and the error count
// are guarded by a recursive mutex.
//
// Frames are ASCII: GO;LL;TT;P[,fields];CCCC with LL the frame's length
// without checksum less 2 (two upper-case hexadecimal digits), TT the type,
// P the oven number + 1 and CCCC the CRC-16/CCITT-FALSE of everything
// before it.
class IfBoxCom : public TimeBase, public UARTHandler
{
public:
    static constexpr int mciOvenCount = 4;
    static constexpr int mciCurvePoints = 3;
    static constexpr unsigned mcuiBufferSize = 128;

    // Whether the box's USB identifier is listed.
    using UsbCheck = std::function<bool()>;

    // The driver, created with the production timing on the first call
    // unless CreateInstance came first.
    static IfBoxCom* GetInstance();
    // Creates the driver with this timing; false when it exists already.
    static bool CreateInstance(const CoreLinkTiming& timing);
    // Destroys the driver (the system never does; tests end its thread
    // before their fakes go).
    static void DestroyInstance();

    ~IfBoxCom();

    // -1 when a box was detected before, 0 when one is present, 1 when none
    // is.
    int Detect();
    // Opens the line and starts the status thread; false when the line is
    // not open.
    bool Start();
    // Sends one request of the type for the oven number 0 to 3 and checks
    // the acknowledgement; answer is the number the reply carries (0 when
    // none or on failure).
    bool RunCommand(int type, int oven, int& answer);

    bool IsPortOpen();
    // Consecutive failed status exchanges; -1 while the mutex is not ready.
    int GetErrorCount();
    void SetFastCoolDown(int oven, unsigned char flag);

    // Replaces the look for the box's USB identifier.
    void SetUsbCheck(UsbCheck check);

    static unsigned short Crc16(const char* data, unsigned length);
    // Prints up to 512 bytes, 16 a line: the offset, each byte in
    // hexadecimal, a tab and the bytes as text ('.' outside 32 to 126).
    static void HexDump(const char* data, unsigned length);

private:
    explicit IfBoxCom(const CoreLinkTiming& timing);

    bool BuildFrame(int type, int oven);
    // Stores the vacuum curve of the oven's running program in the curve
    // tables; the oven's point count.
    int BuildCurve(int oven);
    bool AddVacuumRequestFields(int oven, char*& cursor, const char* end);
    bool AddStatusFields(char*& cursor, const char* end);
    unsigned AppendChecksum();
    bool Exchange(bool request, int& answer);
    bool CheckReply(int count, bool request, int& answer);
    void ReportMissingReply(int count);
    bool SendStatus();
    void Loop();
    static void* EntryPoint(void* driver);
    bool AcquireChannel(bool take);
    bool WaitForChannel();

    bool IsFastCoolDown(int oven);
    bool IsBoxPresent();
    void SetBoxPresent(bool present);
    void SetPortOpen(bool open);
    void SetErrorCount(int count);
    void StartThread();
    bool IsRunning();
    void StopThread();
    bool MarkerExists() const;
    void CreateMarker() const;
    void RemoveMarker() const;

    static bool ParseHex(const char* text, unsigned count, bool upperOnly, unsigned& value);
    static bool ParseDecimal(const char* text, unsigned count, int& value);
    static void Log(const char* format, ...) __attribute__((format(printf, 1, 2)));
    static void ReportError(int result, unsigned site);
    static void SleepMs(int ms);

    static IfBoxCom* m_pInstance;

    char m_acFrame[mcuiBufferSize];
    char m_acReply[mcuiBufferSize];
    unsigned char m_aucCurveCount[mciOvenCount];
    int m_aiCurveStart[mciOvenCount][mciCurvePoints];
    int m_aiCurvePressure[mciOvenCount][mciCurvePoints];
    int m_aiCurveDuration[mciOvenCount][mciCurvePoints];
    unsigned char m_ucStatusOvens;
    int m_aiStatusOvens[mciOvenCount];
    bool m_bPortOpen;
    bool m_bBoxPresent;
    unsigned char m_aucFastCoolDown[mciOvenCount];
    int m_iErrorCount;
    bool m_bMutexReady;
    bool m_bThreadCreated;
    bool m_bThreadRunning;
    bool m_bChannelBusy;
    pthread_mutexattr_t m_sMutexAttr;
    pthread_mutex_t m_sMutex;
    pthread_attr_t m_sThreadAttr;
    pthread_t m_sThread;

    const CoreLinkTiming m_sTiming;
    UsbCheck m_fnUsbCheck;
};
