#pragma once

#include <cstddef>
#include <cstdint>

// Core protocol between the panel and an oven board: frame layout, command
// codes, result codes and the payload layouts of the requests and replies.
// Multi-byte integers in frames are big-endian; the status and
// system-configuration records travel as raw little-endian records.

namespace OZR_BRX2 {

enum D_COMU_CMD : std::uint8_t
{
    D_COMU_CMD_LIFT_UP = 0,
    D_COMU_CMD_LIFT_DOWN = 1,
    D_COMU_CMD_LIFT_STOP = 2,
    D_COMU_CMD_LIFT_POSITION = 3,
    D_COMU_CMD_GET_STATUS = 4,
    D_COMU_CMD_GET_SYSINFO = 5,
    D_COMU_CMD_START_PROGRAM = 6,
    D_COMU_CMD_INIT_BURN = 7,
    D_COMU_CMD_CLEAR_LAST_ERROR = 8,
    D_COMU_CMD_STOP_PROGRAM = 9,
    D_COMU_CMD_SET_TIME = 10,
    D_COMU_CMD_SET_USER_OFFSET = 11,
    D_COMU_CMD_STANDBY = 12,
    D_COMU_CMD_LEAVE_STANDBY = 13,
    D_COMU_CMD_VAC_CALIBRATE = 14,
    D_COMU_CMD_SHUTDOWN = 15,
    D_COMU_CMD_LIST_DIR = 16,
    D_COMU_CMD_FILE_OPEN = 17,
    D_COMU_CMD_FILE_CLOSE = 18,
    D_COMU_CMD_FILE_WRITE = 19,
    D_COMU_CMD_FILE_READ = 20,
    D_COMU_CMD_EXECUTE = 21,
    D_COMU_CMD_CHMOD = 22,
    D_COMU_CMD_SET_COMPRESSION_JOINT = 23,
    D_COMU_CMD_PREHEAT = 24,
    D_COMU_CMD_END_PREHEAT = 25,
    D_COMU_CMD_SET_NAME = 26,
    D_COMU_CMD_SET_LIFT_SPEED = 27,
    D_COMU_CMD_SET_FACTORY_OFFSET = 28,
    D_COMU_CMD_SET_STANDBY_TEMP = 29,
    D_COMU_CMD_SET_SOUND = 30,
    D_COMU_CMD_SET_SERIAL = 31,
    D_COMU_CMD_SET_POSITION = 32,
    D_COMU_CMD_RESET_CLEANING = 33,
    D_COMU_CMD_RESET_BURNING_MUFFLE = 34,
    D_COMU_CMD_SET_CLEANING = 35,
    D_COMU_CMD_RESET_NUMBER_PROGRAMS = 36,
    D_COMU_CMD_IFBOX_MODE = 37,
    D_COMU_CMD_START_FLOODING = 38,
    D_COMU_CMD_SET_WAIT_TIME = 39,
    D_COMU_CMD_START_VACUUM = 40,
    D_COMU_CMD_START_FAST_COOLDOWN = 41,
    D_COMU_CMD_STOP_FAST_COOLDOWN = 42,
    D_COMU_CMD_SET_WARNING_OP_LIMIT = 43,
    D_COMU_CMD_SET_WARNING_BURN_LIMIT = 44,
    D_COMU_CMD_TEST_SIGNAL = 45,
    D_COMU_CMD_CHANGE_STANDBY = 46,
    D_COMU_CMD_LEAKAGE_TEST = 47,
    D_COMU_CMD_LIFT_REFERENCE = 48,
    D_COMU_CMD_ESM_OFF = 49,
    D_COMU_CMD_ESM_ON = 50,
    // 51 is no command and is never answered.
    D_COMU_CMD_PROGRAM_FINISHED = 52,
    D_COMU_CMD_LIFT_DISABLE_UPPER_SWITCH = 53,
    D_COMU_CMD_INCREMENT_COUNTER = 54,
};

constexpr std::uint8_t kCoreCommandCount = 55;

// Result byte of a reply.
enum CoreReplyResult : std::uint8_t
{
    CORE_REPLY_DONE = 0,
    CORE_REPLY_LIFT_REFERENCE_ACTIVE = 8,
    CORE_REPLY_LIFT_BLOCKED = 10,
    CORE_REPLY_LIFT_REFERENCE_REFUSED = 14,
    CORE_REPLY_LIFT_REFERENCE_VACUUM_CALIBRATION = 51,
    CORE_REPLY_BAD_DIRECTION = 128,
    CORE_REPLY_OUT_OF_RANGE = 132,
    CORE_REPLY_NO_FILE = 136,
    CORE_REPLY_RENAME_FAILED = 137,
    CORE_REPLY_CHMOD_FAILED = 138,
    CORE_REPLY_CHECKSUM_MISMATCH = 140,
};

// Frame header.
constexpr std::size_t kFrameCodeOffset = 0;
constexpr std::size_t kFrameDirectionOffset = 1;
constexpr std::size_t kFrameLengthOffset = 2;
constexpr std::size_t kFrameHeaderSize = 4;
constexpr std::size_t kFramePayloadOffset = kFrameHeaderSize;

constexpr std::uint8_t kDirectionRequest = 0x0F;
constexpr std::uint8_t kDirectionReply = 0xFF;

// No frame is longer than the transport's I/O buffer.
constexpr std::size_t kCoreMaxFrameLength = 65000;

// Standard reply: [code, 0xFF, 0x00, 0x05, result].
constexpr std::size_t kReplyResultOffset = 4;
constexpr std::size_t kStandardReplyLength = 5;

// Status frame of command 4: header and the 45-byte status record.
constexpr std::size_t kStatusRecordSize = 45;
constexpr std::size_t kStatusFrameLength = kFrameHeaderSize + kStatusRecordSize;

// Reply of command 5: header, the 352-byte system-configuration record and
// one zero byte.
constexpr std::size_t kSysInfoRecordSize = 352;
constexpr std::size_t kSysInfoFrameLength = kFrameHeaderSize + kSysInfoRecordSize + 1;

// Requests with one value right after the header: a byte (commands 3, 11,
// 12, 23, 27, 28, 32, 35, 37, 43, 44, 47), a 32-bit word (10, 24, 29, 30,
// 39) or a text running to the end of the frame (16, 21, 26, 31, 54).
constexpr std::size_t kRequestValueOffset = kFramePayloadOffset;
constexpr std::size_t kByteRequestLength = kRequestValueOffset + 1;
constexpr std::size_t kWordRequestLength = kRequestValueOffset + 4;
// The panel's fixed text fields (name, serial number, counter name).
constexpr std::size_t kTextFieldSize = 32;

// Command 7, the program download.
struct InitBurnRequest
{
    static constexpr std::size_t kFastCoolDown = 4;
    static constexpr std::size_t kNightBurn = 5;
    static constexpr std::size_t kTaskLength = 6;
    static constexpr std::size_t kTaskData = 7;
    // The phase count follows the task data, then the phase records.
    static constexpr std::size_t kPhaseRecordSize = 15;
    static constexpr std::size_t kMinimumLength = kTaskData + 1;
};

// Command 16 reply: [16, 0xFF, length, 0, names each ended by a zero byte].
struct ListDirReply
{
    static constexpr std::size_t kResult = 4;
    static constexpr std::size_t kNames = 5;
};

// Command 17.
struct FileOpenRequest
{
    static constexpr std::size_t kAccess = 4;
    static constexpr std::size_t kTransferId = 5;
    static constexpr std::size_t kFileSize = 9;
    static constexpr std::size_t kFileMode = 13;
    static constexpr std::size_t kPath = 17;
    static constexpr std::uint8_t kAccessWrite = 0x00;
    static constexpr std::uint8_t kAccessRead = 0xFF;
};

struct FileOpenReply
{
    static constexpr std::size_t kResult = 4;
    static constexpr std::size_t kFileMode = 5;
    static constexpr std::size_t kLength = 9;
};

// Command 18.
struct FileCloseRequest
{
    static constexpr std::size_t kAction = 4;
    static constexpr std::size_t kTransferId = 5;
    static constexpr std::size_t kPath = 9;
    static constexpr std::uint8_t kActionFinish = 0x00;
    static constexpr std::uint8_t kActionAbort = 0xFF;
};

// Command 19.
struct FileWriteRequest
{
    static constexpr std::size_t kSequence = 4;
    static constexpr std::size_t kTransferId = 6;
    static constexpr std::size_t kChecksum = 10;
    static constexpr std::size_t kData = 14;
    static constexpr std::size_t kMaxData = kCoreMaxFrameLength - kData;
};

struct FileWriteReply
{
    static constexpr std::size_t kResult = 4;
    static constexpr std::size_t kSequence = 5;
    static constexpr std::size_t kTransferId = 7;
    static constexpr std::size_t kLength = 11;
};

// Command 20.
struct FileReadRequest
{
    static constexpr std::size_t kTransferId = 5;
    static constexpr std::size_t kMinimumLength = kTransferId + 4;
};

struct FileReadReply
{
    static constexpr std::size_t kResult = 4;
    static constexpr std::size_t kSequence = 5;
    static constexpr std::size_t kTransferId = 7;
    static constexpr std::size_t kChecksum = 11;
    static constexpr std::size_t kData = 15;
    static constexpr std::size_t kMaxData = 1009;
};

// Command 22.
struct ChmodRequest
{
    static constexpr std::size_t kFileMode = 4;
    static constexpr std::size_t kPath = 8;
};

} // namespace OZR_BRX2
