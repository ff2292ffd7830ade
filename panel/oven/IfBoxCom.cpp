/*
 * Drives the interface box over a serial line as a lazily made singleton. Detect decides from the
 * marker file and the USB check whether a box is there. Start refuses until Detect has marked one
 * present; it then opens the line, makes the marker and starts a thread whose Loop sends status
 * frames over and over. RunCommand lets another thread send one request between those frames: both
 * sides first take the channel flag, which alone decides who may touch the line, m_acFrame and
 * m_acReply. Each exchange goes BuildFrame, AppendChecksum, Transact, then CheckReply; if the
 * mutex failed to initialise, every guarded getter returns its default and nothing runs.
 */
#include "panel/oven/IfBoxCom.h"

#include "SystemAccess/FSLib/AtomicFileHelpers.h"
#include "panel/KxDataModel.h"
#include "panel/oven/IfBoxCurve.h"
#include "panel/oven/IfBoxOvenSource.h"
#include "panel/oven/IfBoxUsbProbe.h"
#include "platform/SystemPaths.h"

#include <QFile>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {

const char* const kDevicePath = "/dev/ttyACM0";
// The marker is made once a line opens; while it exists, Detect asks the USB check before calling
// the box present.
const char* const kMarkerPath = "/system/ifbox";
const unsigned kSpeed = 115200;
// The reply's header: "GO;LL;" and the acknowledgement follows at 6.
const unsigned kReplyHead = 6;
// Offset in the reply of the answer's first decimal digit, behind the head, the acknowledgement
// and four more bytes.
const unsigned kAnswerStart = 11;
const unsigned kMaxAnswerDigits = 9;
// Room kept behind a frame for its checksum and the terminating zero.
const unsigned kChecksumRoom = 5;

// Main states and oven types as IfBoxOvenSource reports them; kStateFastCoolDown is only sent, in
// place of standby.
const int kStateRecover = 3;
const int kStateRun = 4;
const int kStateShutdown = 5;
const int kStateStandby = 1;
const int kStateFastCoolDown = 8;
const int kTypePlorinax = 3;
const int kTypeQuadrellPlorinax = 6;

// Appends printf-style text at cursor; false, leaving the cursor, when it
// would reach end.
bool appendf(char*& cursor, const char* end, const char* format, ...) __attribute__((format(printf, 3, 4)));
bool appendf(char*& cursor, const char* end, const char* format, ...)
{
    const long room = end - cursor;
    va_list args;
    va_start(args, format);
    const int written = std::vsnprintf(cursor, static_cast<size_t>(room), format, args);
    va_end(args);
    // vsnprintf counts text it could not write, so written >= room means the text and its
    // terminating zero did not fit; the cursor's byte is then zeroed to cut off the partial text.
    // With room 5, ",100" fits and ",1000" is refused.
    if (written < 0 || written >= room) {
        *cursor = '\0';
        return false;
    }
    cursor += written;
    return true;
}

QString mapped(const char* path)
{
    return platform::SystemPaths::map(QString::fromLatin1(path));
}

} // namespace

IfBoxCom* IfBoxCom::m_pInstance = nullptr;

IfBoxCom* IfBoxCom::GetInstance()
{
    if (!m_pInstance)
        CreateInstance(CoreLinkTiming());
    return m_pInstance;
}

bool IfBoxCom::CreateInstance(const CoreLinkTiming& timing)
{
    if (m_pInstance)
        return false;
    m_pInstance = new IfBoxCom(timing);
    return true;
}

void IfBoxCom::DestroyInstance()
{
    delete m_pInstance;
    m_pInstance = nullptr;
}

// Each failing mutex step is reported with its own site number (1 to 3) and leaves m_bMutexReady
// false, so the driver stays inert: getters return their defaults and Start always returns false.
// The default USB check asks IfBoxUsbProbe for the box's identifier.
IfBoxCom::IfBoxCom(const CoreLinkTiming& timing)
    : m_acFrame{}
    , m_acReply{}
    , m_aucCurveCount{}
    , m_aiCurveStart{}
    , m_aiCurvePressure{}
    , m_aiCurveDuration{}
    , m_ucStatusOvens(0)
    , m_aiStatusOvens{}
    , m_bPortOpen(false)
    , m_bBoxPresent(false)
    , m_aucFastCoolDown{}
    , m_iErrorCount(0)
    , m_bMutexReady(false)
    , m_bThreadCreated(false)
    , m_bThreadRunning(false)
    , m_bChannelBusy(false)
    , m_sMutexAttr{}
    , m_sMutex{}
    , m_sThreadAttr{}
    , m_sThread{}
    , m_sTiming(timing)
    , m_fnUsbCheck([] { return IfBoxUsbProbe::IsListed(QStringLiteral("fffe"), QStringLiteral("1234")); })
{
    TimeBase::Init();
    // The data model is made on the GUI thread before the status thread
    // reads it.
    KxDataModel::instance();
    SetTransactTiming(static_cast<unsigned>(timing.ifBoxWriteTimeoutMs),
                      static_cast<unsigned>(timing.ifBoxReplyPauseMs));
    int result = ::pthread_mutexattr_init(&m_sMutexAttr);
    if (result != 0) {
        ReportError(result, 1);
        return;
    }
    result = ::pthread_mutexattr_settype(&m_sMutexAttr, PTHREAD_MUTEX_RECURSIVE);
    if (result != 0) {
        ReportError(result, 2);
        return;
    }
    result = ::pthread_mutex_init(&m_sMutex, &m_sMutexAttr);
    if (result != 0) {
        ReportError(result, 3);
        return;
    }
    m_bMutexReady = true;
}

IfBoxCom::~IfBoxCom()
{
    // The thread is joined before the line closes, so that it never uses a
    // descriptor that is being closed (or its number reused).
    StopThread();
    Close();
    if (m_bMutexReady) {
        ::pthread_mutex_destroy(&m_sMutex);
        ::pthread_mutexattr_destroy(&m_sMutexAttr);
    }
}

// The marker separates a first start from later ones: with no marker the box is taken as present
// without looking at USB, and once the marker exists the shutdown timeout is zeroed before the USB
// check decides. When m_bValid is false the box is marked absent.
int IfBoxCom::Detect()
{
    if (IsBoxPresent())
        return -1;
    if (!m_bValid) {
        SetBoxPresent(false);
        return 1;
    }
    if (!MarkerExists()) {
        SetBoxPresent(true);
        return 0;
    }
    KxDataModel::instance()->setShutdownTimeOut(0);
    const bool listed = m_fnUsbCheck();
    SetBoxPresent(listed);
    return listed ? 0 : 1;
}

bool IfBoxCom::Start()
{
    if (!IsBoxPresent()) {
        std::printf("Box is not initialized \n");
        return false;
    }
    if (IsPortOpen())
        return true;
    bool opened = false;
    if (m_bValid) {
        std::printf("Time is valid \n");
        // On failure the half-opened line is closed; on success the marker is made, so that later
        // Detect calls confirm the box by USB.
        opened = Open(mapped(kDevicePath).toLocal8Bit().constData(), kSpeed, false);
        if (!opened)
            Close();
        else if (!MarkerExists())
            CreateMarker();
        SetPortOpen(opened);
    }
    std::printf("bres after file settings \n");
    if (IsPortOpen() && !IsRunning()) {
        KxDataModel::instance()->setShutdownTimeOut(40);
        std::printf("Start Thread \n");
        std::fflush(stdout);
        StartThread();
    }
    // With m_bValid false nothing is opened and false is returned, though the box stays marked
    // present.
    return opened;
}

// The status type is refused because only the status thread sends it. Once taken, the channel is
// released on every path, also when the frame did not build.
bool IfBoxCom::RunCommand(int type, int oven, int& answer)
{
    answer = 0;
    if (!IsPortOpen() || type == N_COMMAND_STATUS)
        return false;
    if (!WaitForChannel())
        return false;
    const bool passed = BuildFrame(type, oven) && Exchange(true, answer);
    if (!passed)
        answer = 0;
    AcquireChannel(false);
    return passed;
}

// Tries ifBoxChannelAttempts times and sleeps ifBoxChannelStepMs only between tries, so 5 attempts
// at 20 ms wait at most 80 ms; zero attempts fail at once.
bool IfBoxCom::WaitForChannel()
{
    for (int attempt = 0; attempt < m_sTiming.ifBoxChannelAttempts; ++attempt) {
        if (attempt > 0)
            SleepMs(m_sTiming.ifBoxChannelStepMs);
        if (AcquireChannel(true))
            return true;
    }
    return false;
}

bool IfBoxCom::BuildFrame(int type, int oven)
{
    std::memset(m_acFrame, 0, sizeof m_acFrame);
    if (oven < 0 || oven >= mciOvenCount)
        return false;
    char* cursor = m_acFrame;
    // end leaves kChecksumRoom bytes for the four checksum digits and the zero, so the frame text
    // is at most 122 characters and its length field always has two digits.
    const char* const end = m_acFrame + sizeof m_acFrame - kChecksumRoom;
    // The "00" is a placeholder that the length field overwrites once the whole frame is known;
    // oven 0 is sent as 1.
    bool fits = appendf(cursor, end, "GO;00;%02d;%1d", type, oven + 1);
    switch (type) {
    case N_COMMAND_CURVE_SET: {
        const int points = BuildCurve(oven);
        // A curve set with no stored points fails rather than send an empty curve.
        if (points == 0)
            fits = false;
        for (int point = 0; point < points && fits; ++point)
            fits = appendf(cursor, end, ",%03d,%04d,%04d", m_aiCurvePressure[oven][point], m_aiCurveStart[oven][point],
                           m_aiCurveDuration[oven][point]);
        break;
    }
    case N_COMMAND_VACUUM_REQUEST:
        fits = fits && AddVacuumRequestFields(oven, cursor, end);
        break;
    case N_COMMAND_FLOODING_ANNOUNCE:
    case N_COMMAND_CALIBRATION_END:
    case N_COMMAND_FLOODING_DONE:
    case N_COMMAND_FAST_COOLDOWN_START:
    case N_COMMAND_FAST_COOLDOWN_STOP:
        break;
    case N_COMMAND_EVACTIME_SET:
        fits = fits && appendf(cursor, end, ",%04d", IfBoxOvenSource::instance().getOvenEvacTimes(oven));
        break;
    case N_COMMAND_STATUS:
        fits = fits && AddStatusFields(cursor, end);
        break;
    default:
        fits = false;
        break;
    }
    fits = fits && appendf(cursor, end, ";");
    if (!fits) {
        std::memset(m_acFrame, 0, sizeof m_acFrame);
        return false;
    }
    // The length is the index of the closing ';' less 1, which equals the frame length less 2:
    // "GO;00;05;1;" has 11 characters and its ';' at 10, so "09" replaces the "00". Only the two
    // digits are copied, not the zero snprintf writes after them.
    const long semicolon = cursor - m_acFrame - 1;
    char length[3];
    std::snprintf(length, sizeof length, "%02X", static_cast<unsigned>(semicolon - 1));
    std::memcpy(m_acFrame + 3, length, 2);
    return true;
}

int IfBoxCom::BuildCurve(int oven)
{
    // A program kind without points leaves the oven's earlier points.
    std::vector<IfBoxCurvePoint> points;
    if (IfBoxCurve::Compute(IfBoxOvenSource::instance().getRunningProgram(oven), points)) {
        const std::size_t count = points.size() < mciCurvePoints ? points.size() : mciCurvePoints;
        m_aucCurveCount[oven] = static_cast<unsigned char>(count);
        for (std::size_t point = 0; point < count; ++point) {
            m_aiCurvePressure[oven][point] = points[point].pressure;
            m_aiCurveStart[oven][point] = points[point].start;
            m_aiCurveDuration[oven][point] = points[point].duration;
        }
    }
    return m_aucCurveCount[oven];
}

// The fields come from the curve that BuildCurve last stored for the oven; outside the recover and
// run states they are 100 and 0. Durations 120 and 360 give a duration field of "0480".
bool IfBoxCom::AddVacuumRequestFields(int oven, char*& cursor, const char* end)
{
    IfBoxOvenSource& ovens = IfBoxOvenSource::instance();
    const int state = ovens.getOvenMainState(oven);
    int pressure = 100;
    int duration = 0;
    if (state == kStateRecover || state == kStateRun) {
        pressure = ovens.getOvenPressureDesired(oven);
        if (pressure == 0)
            pressure = m_aiCurvePressure[oven][0];
        for (int point = 0; point < m_aucCurveCount[oven]; ++point)
            duration += m_aiCurveDuration[oven][point];
    }
    return appendf(cursor, end, ",%03d,%04d", pressure, duration);
}

bool IfBoxCom::AddStatusFields(char*& cursor, const char* end)
{
    IfBoxOvenSource& ovens = IfBoxOvenSource::instance();
    bool fits = true;
    for (int index = 0; index < m_ucStatusOvens && fits; ++index) {
        const int oven = m_aiStatusOvens[index];
        // The first listed oven is already in the frame's header as P, so only the later ones get
        // their own ",P" before their fields.
        if (index > 0)
            fits = appendf(cursor, end, ",%1d", oven + 1);
        int state = ovens.getOvenMainState(oven);
        // SetFastCoolDown's flag only changes what is reported for a standby oven.
        if (state == kStateStandby && IsFastCoolDown(oven))
            state = kStateFastCoolDown;
        fits = fits && appendf(cursor, end, ",%1d,%03d,%03d,%04d", state, ovens.getOvenPressure(oven),
                               ovens.getOvenPressureDesired(oven), ovens.getOvenRemainingVacTime(oven));
    }
    return fits;
}

// Returns the byte count to send: the text plus four checksum digits, without the zero snprintf
// leaves behind them.
unsigned IfBoxCom::AppendChecksum()
{
    const unsigned length = static_cast<unsigned>(std::strlen(m_acFrame));
    std::snprintf(m_acFrame + length, kChecksumRoom, "%04X", Crc16(m_acFrame, length));
    return length + kChecksumRoom - 1;
}

bool IfBoxCom::Exchange(bool request, int& answer)
{
    const unsigned length = AppendChecksum();
    Drain(m_acReply, sizeof m_acReply, sizeof m_acReply, static_cast<unsigned>(m_sTiming.ifBoxDrainMs));
    if (request)
        Log("Send %s", m_acFrame);
    // Only requests are logged, so the status frames of every loop stay out of the log. CheckReply
    // accepts only a count of exactly kReplyHead, the head that carries the reply's length.
    const int count = Transact(m_acFrame, length, kReplyHead, static_cast<unsigned>(m_sTiming.ifBoxReplyHeadMs),
                               m_acReply, sizeof m_acReply);
    return CheckReply(count, request, answer);
}

bool IfBoxCom::CheckReply(int count, bool request, int& answer)
{
    if (count != static_cast<int>(kReplyHead)) {
        ReportMissingReply(count);
        return false;
    }
    unsigned length = 0;
    if (!ParseHex(m_acReply + 3, 2, true, length)) {
        if (!request)
            std::fprintf(stderr, "ERROR: Receiving Wrong Lenght!\n");
        return false;
    }
    // LL counts every byte behind the head, checksum included, and these are read into the buffer
    // behind the head; a zero or short count fails.
    count = ReadExact(m_acReply, sizeof m_acReply, length, static_cast<unsigned>(m_sTiming.ifBoxReplyRestMs),
                      kReplyHead, false);
    if (length == 0 || count != static_cast<int>(length)) {
        ReportMissingReply(count);
        return false;
    }
    if (request)
        Log("Received %.*s", static_cast<int>(kReplyHead + length), m_acReply);
    if (m_acReply[6] != 'A') {
        Log("GET NACK: %c", m_acReply[6]);
        return false;
    }
    unsigned received = 0;
    // The checksum is the last four bytes, at kReplyHead + length - 4 = length + 2, and the CRC
    // covers everything before it: with length 5, "GO;05;A" is followed by the checksum at 7,
    // computed over those 7 bytes. Its digits may be lower case, unlike LL's.
    const bool readable = ParseHex(m_acReply + length + 2, 4, false, received);
    const unsigned computed = Crc16(m_acReply, length + 2);
    if (!readable || received != computed) {
        Log("WRONG CHECKSUM %04X | %04X ", computed, received);
        return false;
    }
    // The answer's digits run from offset 11 and number length - 10, so the byte just ahead of the
    // checksum is skipped: length 13 gives digits at 11 to 13. A length of 9 or less carries no
    // answer and leaves it 0; length 10 gives zero digits and answer 0.
    if (!request || length <= kAnswerStart - 2)
        return true;
    if (!ParseDecimal(m_acReply + kAnswerStart, length - (kAnswerStart - 1), answer)) {
        std::fprintf(stderr, "ERROR: qLum is missing data in response!\n");
        return false;
    }
    return true;
}

void IfBoxCom::ReportMissingReply(int count)
{
    if (count != 0) {
        Log("Received %d", count);
        HexDump(m_acReply, sizeof m_acReply);
    }
    std::fprintf(stderr, "ERROR: qLum is missing a response!\n");
}

// A closed line, or no ovens to report, counts as success, so neither raises the loop's error
// count.
bool IfBoxCom::SendStatus()
{
    if (!IsPortOpen())
        return true;
    IfBoxOvenSource& ovens = IfBoxOvenSource::instance();
    unsigned char count = 0;
    for (int oven = 0; oven < mciOvenCount; ++oven) {
        const int type = ovens.getOvenType(oven);
        // Ovens in shutdown and the two Plorinax types are left out of the status frame.
        if (ovens.getOvenMainState(oven) != kStateShutdown && type != kTypePlorinax && type != kTypeQuadrellPlorinax)
            m_aiStatusOvens[count++] = oven;
    }
    m_ucStatusOvens = count;
    if (count == 0)
        return true;
    // A Medira2 panel fails each status exchange and removes the marker, so a later Detect on a
    // fresh driver takes the box as present without the USB check.
    if (KxDataModel::instance()->getPanelType() == PanelType::Medira2) {
        std::fprintf(stderr, "ERROR: qLum Medira is not supported !! \n");
        RemoveMarker();
        return false;
    }
    int unused = 0;
    // The frame is built around the first listed oven, and AddStatusFields appends the others.
    return BuildFrame(N_COMMAND_STATUS, m_aiStatusOvens[0]) && Exchange(false, unused);
}

void IfBoxCom::Loop()
{
    // Consecutive failed status exchanges, copied into the error count.
    static int s_failures = 0;
    Log("Loop() ENTER");
    while (IsRunning()) {
        // When the line is closed or a RunCommand holds the channel, the loop only waits
        // ifBoxChannelStepMs and tries again, counting no failure. The stop flag is checked once
        // per round.
        if (IsPortOpen() && AcquireChannel(true)) {
            // Being function-static, s_failures outlives the driver, so a recreated driver
            // continues its count.
            s_failures = SendStatus() ? 0 : s_failures + 1;
            SetErrorCount(s_failures);
            AcquireChannel(false);
            SleepMs(m_sTiming.ifBoxLoopPauseMs);
        } else {
            SleepMs(m_sTiming.ifBoxChannelStepMs);
        }
    }
    Log("Loop() LEAVE");
}

void* IfBoxCom::EntryPoint(void* driver)
{
    static_cast<IfBoxCom*>(driver)->Loop();
    return nullptr;
}

// Taking succeeds only when the channel was free and leaves it busy either way; releasing always
// succeeds. This flag, not the mutex, keeps the status thread and RunCommand apart for a whole
// exchange, since the mutex is held only around the flag.
bool IfBoxCom::AcquireChannel(bool take)
{
    if (!m_bMutexReady)
        return false;
    ::pthread_mutex_lock(&m_sMutex);
    bool done = true;
    if (take) {
        done = !m_bChannelBusy;
        m_bChannelBusy = true;
    } else {
        m_bChannelBusy = false;
    }
    ::pthread_mutex_unlock(&m_sMutex);
    return done;
}

bool IfBoxCom::IsPortOpen()
{
    if (!m_bMutexReady)
        return false;
    ::pthread_mutex_lock(&m_sMutex);
    const bool open = m_bPortOpen;
    ::pthread_mutex_unlock(&m_sMutex);
    return open;
}

int IfBoxCom::GetErrorCount()
{
    if (!m_bMutexReady)
        return -1;
    ::pthread_mutex_lock(&m_sMutex);
    const int count = m_iErrorCount;
    ::pthread_mutex_unlock(&m_sMutex);
    return count;
}

void IfBoxCom::SetFastCoolDown(int oven, unsigned char flag)
{
    if (!m_bMutexReady || oven < 0 || oven >= mciOvenCount)
        return;
    ::pthread_mutex_lock(&m_sMutex);
    m_aucFastCoolDown[oven] = flag;
    ::pthread_mutex_unlock(&m_sMutex);
}

// Expects oven 0 to 3, as AddStatusFields passes.
bool IfBoxCom::IsFastCoolDown(int oven)
{
    if (!m_bMutexReady)
        return false;
    ::pthread_mutex_lock(&m_sMutex);
    const bool set = m_aucFastCoolDown[oven] != 0;
    ::pthread_mutex_unlock(&m_sMutex);
    return set;
}

void IfBoxCom::SetUsbCheck(UsbCheck check)
{
    m_fnUsbCheck = std::move(check);
}

bool IfBoxCom::IsBoxPresent()
{
    if (!m_bMutexReady)
        return false;
    ::pthread_mutex_lock(&m_sMutex);
    const bool present = m_bBoxPresent;
    ::pthread_mutex_unlock(&m_sMutex);
    return present;
}

void IfBoxCom::SetBoxPresent(bool present)
{
    if (!m_bMutexReady)
        return;
    ::pthread_mutex_lock(&m_sMutex);
    m_bBoxPresent = present;
    ::pthread_mutex_unlock(&m_sMutex);
}

void IfBoxCom::SetPortOpen(bool open)
{
    if (!m_bMutexReady)
        return;
    ::pthread_mutex_lock(&m_sMutex);
    m_bPortOpen = open;
    ::pthread_mutex_unlock(&m_sMutex);
}

void IfBoxCom::SetErrorCount(int count)
{
    if (!m_bMutexReady)
        return;
    ::pthread_mutex_lock(&m_sMutex);
    m_iErrorCount = count;
    ::pthread_mutex_unlock(&m_sMutex);
}

void IfBoxCom::StartThread()
{
    if (!m_bMutexReady)
        return;
    // The flags are set before the thread exists, so that its first look
    // finds it running.
    ::pthread_mutex_lock(&m_sMutex);
    m_bThreadRunning = true;
    m_bThreadCreated = true;
    // The mutex stays held across pthread_create, so the new thread's first IsRunning blocks until
    // the flags are final; a failed create clears them again and is reported as site 4.
    int result = ::pthread_attr_init(&m_sThreadAttr);
    if (result == 0)
        result = ::pthread_create(&m_sThread, &m_sThreadAttr, &IfBoxCom::EntryPoint, this);
    if (result != 0) {
        ReportError(result, 4);
        m_bThreadRunning = false;
        m_bThreadCreated = false;
        ::pthread_attr_destroy(&m_sThreadAttr);
    }
    ::pthread_mutex_unlock(&m_sMutex);
}

bool IfBoxCom::IsRunning()
{
    if (!m_bMutexReady)
        return false;
    ::pthread_mutex_lock(&m_sMutex);
    const bool running = m_bThreadCreated && m_bThreadRunning;
    ::pthread_mutex_unlock(&m_sMutex);
    return running;
}

void IfBoxCom::StopThread()
{
    if (!m_bMutexReady)
        return;
    ::pthread_mutex_lock(&m_sMutex);
    const bool created = m_bThreadCreated;
    m_bThreadRunning = false;
    ::pthread_mutex_unlock(&m_sMutex);
    if (!created)
        return;
    // The join happens outside the mutex because Loop needs the mutex for IsRunning; joining with
    // it held would never end.
    const int result = ::pthread_join(m_sThread, nullptr);
    if (result != 0)
        ReportError(result, 5);
    ::pthread_attr_destroy(&m_sThreadAttr);
    m_bThreadCreated = false;
}

bool IfBoxCom::MarkerExists() const
{
    return QFile::exists(mapped(kMarkerPath));
}

// Failure is reported as site 6, with whatever errno then holds.
void IfBoxCom::CreateMarker() const
{
    QFile marker(mapped(kMarkerPath));
    if (!OpenFreshFile(marker) || !CloseFreshFile(marker))
        ReportError(-1, 6);
}

void IfBoxCom::RemoveMarker() const
{
    QFile::remove(mapped(kMarkerPath));
}

// CRC-16/CCITT-FALSE: start 0xFFFF, polynomial 0x1021, bits taken most significant first, no final
// inversion; "123456789" gives 0x29B1.
unsigned short IfBoxCom::Crc16(const char* data, unsigned length)
{
    unsigned short crc = 0xFFFF;
    for (unsigned index = 0; index < length; ++index) {
        crc = static_cast<unsigned short>(crc ^ (static_cast<unsigned char>(data[index]) << 8));
        for (int bit = 0; bit < 8; ++bit)
            crc = static_cast<unsigned short>((crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1);
    }
    return crc;
}

// Reads exactly count characters with no terminator check; "1F" gives 31. upperOnly refuses 'a' to
// 'f', which the length field must not use.
bool IfBoxCom::ParseHex(const char* text, unsigned count, bool upperOnly, unsigned& value)
{
    value = 0;
    for (unsigned index = 0; index < count; ++index) {
        const char c = text[index];
        unsigned digit;
        if (c >= '0' && c <= '9')
            digit = static_cast<unsigned>(c - '0');
        else if (c >= 'A' && c <= 'F')
            digit = static_cast<unsigned>(c - 'A' + 10);
        else if (!upperOnly && c >= 'a' && c <= 'f')
            digit = static_cast<unsigned>(c - 'a' + 10);
        else
            return false;
        value = value * 16 + digit;
    }
    return true;
}

bool IfBoxCom::ParseDecimal(const char* text, unsigned count, int& value)
{
    // Nine digits always fit an int; a longer answer is refused.
    value = 0;
    if (count > kMaxAnswerDigits)
        return false;
    for (unsigned index = 0; index < count; ++index) {
        if (text[index] < '0' || text[index] > '9') {
            value = 0;
            return false;
        }
        value = value * 10 + (text[index] - '0');
    }
    return true;
}

void IfBoxCom::Log(const char* format, ...)
{
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    const std::uint64_t ms = GetMilliseconds();
    // The time prints as seconds and milliseconds: 83004 ms gives "00000083.004". Text longer than
    // 511 characters is cut.
    std::printf("%s: %08u.%03u %.511s\r\n", "OZRI_IFBOX", static_cast<unsigned>(ms / 1000),
                static_cast<unsigned>(ms % 1000), text);
    std::fflush(stdout);
}

void IfBoxCom::HexDump(const char* data, unsigned length)
{
    // 20 bytes give two lines, at offsets 00000000 and 00000010, the second holding four bytes.
    const unsigned limit = length < 512 ? length : 512;
    for (unsigned line = 0; line < limit; line += 16) {
        std::printf("%8.8lX", static_cast<unsigned long>(line));
        const unsigned stop = line + 16 < limit ? line + 16 : limit;
        for (unsigned index = line; index < stop; ++index)
            std::printf(" %2.2X", static_cast<unsigned char>(data[index]));
        std::printf("\t");
        for (unsigned index = line; index < stop; ++index) {
            const unsigned char c = static_cast<unsigned char>(data[index]);
            std::printf("%c", c >= 32 && c <= 126 ? c : '.');
        }
        std::printf("\n");
    }
    std::fflush(stdout);
}

void IfBoxCom::ReportError(int result, unsigned site)
{
    // errno is read before Log, whose own calls may change it. The pthread functions return their
    // error instead of setting errno, so for sites 1 to 5 result holds the cause.
    const int error = errno;
    Log("Result %d errno %d ('%s') @ IBC # %u", result, error, std::strerror(error), site);
}

void IfBoxCom::SleepMs(int ms)
{
    if (ms > 0)
        ::usleep(static_cast<useconds_t>(ms) * 1000U);
}
