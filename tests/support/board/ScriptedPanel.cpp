/*
 * Plays the panel against a child board process. The board connects to mPeer, requests and replies
 * pass through mExchange, and a background thread stamps each received frame with the time it was
 * first seen. Call prepare() before startBoard(), since the board's uploads need the FTP server
 * and its upload tool below the root. File reads open a transfer, fetch numbered chunks and close
 * it, checking each chunk's echo and checksum. Every wait is bounded by the board's hang bound,
 * which grows with its measured start-up.
 */
#include "tests/support/board/ScriptedPanel.h"

#include "core_comp/CoreFrame.h"
#include "core_comp/CoreFrameBuilder.h"
#include "core_comp/CoreProtocol.h"
#include "core_comp/TransferChecksum.h"

#include <QDir>
#include <QFile>

#include <csignal>

namespace boardtest {

using namespace OZR_BRX2;

namespace {
// One transfer id serves every read: it is sent in the open, each chunk request and the close, and
// each chunk reply must echo it.
const std::uint32_t mcuTransferId = 0x5EC0DA7A;
// More chunks than any test file needs; a board that never ends the file
// ends the read.
const int mciMaxChunks = 1000;
const std::chrono::milliseconds mcArrivalPoll(1);
} // namespace

const char* const ScriptedPanel::mcszProgramFolder = "ovendata/burnprogram";
const char* const ScriptedPanel::mcszProcessDataFolder = "ovendata/processdata";

// The arrival thread is the last member, so it starts only after mPeer and the arrivals vector it
// reads exist.
ScriptedPanel::ScriptedPanel()
    : mFtp(mDir.filePath(QStringLiteral("ftp")), mDir.filePath(QStringLiteral("ftp/ftproot")))
    , mExchange(mPeer)
    , mBoard(mDir.filePath(QStringLiteral("root")))
    , mArrivalNoter([this] { noteArrivals(); })
{}

ScriptedPanel::~ScriptedPanel()
{
    // The flag is set and the thread joined in the destructor body, before any member is
    // destroyed, so noteArrivals() never reads a destroyed mPeer.
    mStopNoting = true;
    mArrivalNoter.join();
}

// A frame's arrival is the first look that finds it; cleared frames start
// the count anew.
void ScriptedPanel::noteArrivals()
{
    while (!mStopNoting) {
        const std::size_t count = mPeer.frameCount();
        const Clock::time_point now = Clock::now();
        {
            std::lock_guard<std::mutex> lock(mArrivalsMutex);
            // Fewer frames than noted means the peer's list was cleared, so the old stamps no
            // longer line up by index.
            if (count < mArrivals.size())
                mArrivals.clear();
            // resize keeps the stamps already noted and gives only the new frames this pass's
            // time. For example, with 3 noted and 5 counted, frames 3 and 4 get now.
            mArrivals.resize(count, now);
        }
        std::this_thread::sleep_for(mcArrivalPoll);
    }
}

bool ScriptedPanel::prepare(std::string* problem)
{
    const std::string missing = testsupport::LoopbackFtpServer::missingPackages();
    if (!missing.empty()) {
        *problem = "needs the Debian packages " + missing;
        return false;
    }
    if (!mFtp.installUploadTool(mDir.filePath(QStringLiteral("root")))) {
        *problem = "the FTP server did not start: " + mFtp.log().toStdString();
        return false;
    }
    return true;
}

bool ScriptedPanel::startBoard(double timeScale)
{
    SimBoardProcess::Options options;
    options.timeScale = timeScale;
    return startBoard(options);
}

bool ScriptedPanel::startBoard(const SimBoardProcess::Options& options)
{
    // The accept waits up to the hang bound. That bound uses the start-up measured in an earlier
    // goOnAtTimeScale(), or the default before the first.
    return mBoard.start(options, mPeer.port()) && mPeer.acceptBoard(mBoard.hangBoundMs());
}

QString ScriptedPanel::rootPath(const QString& relative) const
{
    return mDir.filePath(QStringLiteral("root/") + relative);
}

std::vector<ScriptedPanel::Status> ScriptedPanel::pushes() const
{
    std::vector<Status> records;
    // Frames whose status record cannot be parsed are skipped, so the result can be shorter than
    // the frames with this code.
    for (const ByteVector& frame : mPeer.framesWithCode(D_COMU_CMD_GET_STATUS))
        if (const std::optional<Status> record = testsupport::PanelExchange::statusOf(frame))
            records.push_back(*record);
    return records;
}

std::vector<ScriptedPanel::TimedPush> ScriptedPanel::timedPushes() const
{
    const std::vector<ByteVector> frames = mPeer.frames();
    std::vector<Clock::time_point> arrivals;
    {
        std::lock_guard<std::mutex> lock(mArrivalsMutex);
        arrivals = mArrivals;
    }
    // Resizing to the frame count does two things. It trims stamps of frames that arrived after
    // the frames were copied, and it gives frames the thread has not yet looked at the present
    // time.
    arrivals.resize(frames.size(), Clock::now());
    std::vector<TimedPush> records;
    for (std::size_t index = 0; index < frames.size(); ++index)
        if (!frames[index].empty() && frames[index][0] == D_COMU_CMD_GET_STATUS)
            if (const std::optional<Status> record = testsupport::PanelExchange::statusOf(frames[index]))
                records.push_back({*record, arrivals[index]});
    return records;
}

bool ScriptedPanel::sentFrameWithCode(std::uint8_t code) const
{
    return !mPeer.framesWithCode(code).empty();
}

ScriptedPanel::ByteVector ScriptedPanel::download(const std::vector<CProgramPhase>& phases,
                                                  const CoreDownloadFrame::TaskData& taskData)
{
    const std::optional<ByteVector> frame = CoreDownloadFrame::build(phases, taskData, false, false);
    // A program the frame builder rejects yields an empty reply without sending anything.
    return frame ? mExchange.exchange(*frame, mBoard.hangBoundMs()) : ByteVector();
}

ScriptedPanel::ByteVector ScriptedPanel::startProgram()
{
    return mExchange.exchange(testsupport::PanelExchange::request(D_COMU_CMD_START_PROGRAM), mBoard.hangBoundMs());
}

QStringList ScriptedPanel::listFolder(const std::string& folder)
{
    const ByteVector reply = mExchange.exchange(CoreFrame::withText(D_COMU_CMD_LIST_DIR, folder), mBoard.hangBoundMs());
    QStringList names;
    // An error result, or a reply with no bytes after the result header, gives an empty list.
    if (reply.size() <= ListDirReply::kNames || reply[ListDirReply::kResult] != 0)
        return names;
    const QByteArray bytes(reinterpret_cast<const char*>(reply.data() + ListDirReply::kNames),
                           static_cast<int>(reply.size() - ListDirReply::kNames));
    // Names are NUL-separated; empty pieces, such as one after a trailing NUL, are dropped.
    for (const QByteArray& name : bytes.split('\0'))
        if (!name.isEmpty())
            names << QString::fromUtf8(name);
    return names;
}

std::optional<QByteArray> ScriptedPanel::readFile(const std::string& path)
{
    // The open request holds read access, the transfer id, two zero words and the path's bytes
    // without a terminator.
    const ByteVector open = mExchange.exchange(CoreFrameBuilder(D_COMU_CMD_FILE_OPEN)
                                                   .u8(FileOpenRequest::kAccessRead)
                                                   .u32(mcuTransferId)
                                                   .u32(0)
                                                   .u32(0)
                                                   .bytes(path.data(), path.size())
                                                   .frame(),
                                               mBoard.hangBoundMs());
    // The open reply must have exactly its fixed length and a zero result.
    if (open.size() != FileOpenReply::kLength || open[FileOpenReply::kResult] != 0)
        return std::nullopt;
    const std::optional<QByteArray> content = readChunks(mcuTransferId);
    // The transfer is closed with the abort action even when readChunks() failed; that failure
    // still yields nullopt.
    const ByteVector close = mExchange.exchange(
        CoreFrameBuilder(D_COMU_CMD_FILE_CLOSE).u8(FileCloseRequest::kActionAbort).u32(mcuTransferId).frame(),
        mBoard.hangBoundMs());
    // A close reply other than the standard zero-result reply discards whatever content was read.
    if (close != CoreFrame::standardReply(D_COMU_CMD_FILE_CLOSE, 0))
        return std::nullopt;
    return content;
}

// Chunk n is asked for with the low byte of n; a chunk shorter than the
// largest ends the file.
std::optional<QByteArray> ScriptedPanel::readChunks(std::uint32_t transferId)
{
    QByteArray content;
    // Sequences start at 1, and the request carries only the low byte. For example, chunk 300 is
    // asked for as 44, while the reply's 16-bit sequence must equal 300.
    for (int sequence = 1; sequence <= mciMaxChunks; ++sequence) {
        const ByteVector reply = mExchange.exchange(CoreFrameBuilder(D_COMU_CMD_FILE_READ)
                                                        .u8(static_cast<std::uint8_t>(sequence & 0xFF))
                                                        .u32(transferId)
                                                        .frame(),
                                                    mBoard.hangBoundMs());
        // A short reply, an error result, or an echo of another sequence or transfer id ends the
        // read with nullopt.
        if (reply.size() < FileReadReply::kData || reply[FileReadReply::kResult] != 0 ||
            CoreFrame::u16(reply, FileReadReply::kSequence) != sequence ||
            CoreFrame::u32(reply, FileReadReply::kTransferId) != transferId)
            return std::nullopt;
        const std::size_t length = reply.size() - FileReadReply::kData;
        const std::uint8_t* data = reply.data() + FileReadReply::kData;
        // An empty chunk's checksum is taken as 0 without calling transferChecksum.
        const std::uint32_t checksum = length ? transferChecksum(data, length) : 0;
        if (CoreFrame::u32(reply, FileReadReply::kChecksum) != checksum)
            return std::nullopt;
        content.append(reinterpret_cast<const char*>(data), static_cast<int>(length));
        // A full chunk means more may follow. A file whose size is a multiple of kMaxData
        // therefore ends with an empty chunk.
        if (length < FileReadReply::kMaxData)
            return content;
    }
    // If mciMaxChunks chunks come without a short one, the read gives up.
    return std::nullopt;
}

QStringList ScriptedPanel::processDataFiles(const char* prefix) const
{
    const QDir folder(rootPath(QString::fromLatin1(mcszProcessDataFolder)));
    // QDir::Time sorts newest first by modification time; Reversed turns that into oldest first.
    return folder.entryList({QString::fromLatin1(prefix) + '*'}, QDir::Files, QDir::Time | QDir::Reversed);
}

QByteArray ScriptedPanel::processDataFile(const QString& name) const
{
    QFile file(QDir(rootPath(QString::fromLatin1(mcszProcessDataFolder))).filePath(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool ScriptedPanel::waitForProcessDataUpload(const QString& name) const
{
    return testsupport::PanelExchange::waitUntil(
        [&] {
            const QByteArray local = processDataFile(name);
            // An empty or missing local file never counts as uploaded. The wait goes on until the
            // board has written the file and the server holds identical bytes.
            return !local.isEmpty() && mFtp.uploaded(name) == local;
        },
        mBoard.hangBoundMs());
}

int ScriptedPanel::endBoard()
{
    // waitForExit() gives -1 when the board does not end within the hang bound or dies by a
    // signal.
    mBoard.signal(SIGTERM);
    return mBoard.waitForExit(mBoard.hangBoundMs());
}

} // namespace boardtest
