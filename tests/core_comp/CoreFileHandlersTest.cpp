/*
 * Drives the board's file handlers with request frames, then checks the replies and the files left
 * in the board directory. An upload opens a transfer under an id, which creates a ".part" file.
 * Numbered, checksummed write chunks fill that file, and a close with action 0 renames it to the
 * requested name with the requested mode, while action 0xFF aborts. Reading uses the same open
 * with access 0xFF, followed by numbered chunk requests. Further tests cover folder listing, mode
 * changes, command execution, and frames that are too short, name another transfer id or carry the
 * reply direction.
 */
#include "core_comp/CoreApplication.h"
#include "core_comp/CoreFrame.h"
#include "core_comp/CoreFrameBuilder.h"
#include "core_comp/TransferChecksum.h"
#include "tests/SystemAccess/FSLib/FileSizeLimit.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/HangBound.h"
#include "tests/support/board/HandlerBoard.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using coretest::HandlerBoard;
using OZR_BRX2::ByteVector;
using OZR_BRX2::CoreFrameBuilder;

constexpr std::uint32_t kId = 0x11223344;
const std::vector<ByteVector> kNoReply;

ByteVector openRequest(const std::string& path, std::uint8_t access = 0, std::uint32_t mode = 0640,
                       std::uint32_t id = kId)
{
    // Open request: access byte, transfer id, a zero word, the file mode, then the path without a
    // terminator.
    return CoreFrameBuilder(17).u8(access).u32(id).u32(0).u32(mode).bytes(path.data(), path.size()).frame();
}

ByteVector openReply(std::uint8_t result, std::uint32_t mode)
{
    return CoreFrameBuilder(17, 0xFF).u8(result).u32(mode).frame();
}

ByteVector writeRequest(std::uint16_t sequence, const std::string& data, std::uint32_t id = kId)
{
    // Write request: sequence, transfer id, a checksum over the chunk bytes, then the chunk. After
    // the 4-byte header, 2-byte sequence and 4-byte id, the checksum sits at bytes 10 to 13.
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(data.data());
    return CoreFrameBuilder(19)
        .u16(sequence)
        .u32(id)
        .u32(transferChecksum(bytes, data.size()))
        .bytes(data.data(), data.size())
        .frame();
}

ByteVector writeReply(std::uint8_t result, std::uint16_t sequence)
{
    // The write reply echoes the sequence and the transfer id after the result.
    return CoreFrameBuilder(19, 0xFF).u8(result).u16(sequence).u32(kId).frame();
}

ByteVector closeRequest(std::uint8_t action, const std::string& path, std::uint32_t id = kId)
{
    return CoreFrameBuilder(18).u8(action).u32(id).bytes(path.data(), path.size()).frame();
}

std::vector<ByteVector> standard(std::uint8_t code, std::uint8_t result)
{
    // A reply that carries only the code and one result byte.
    return {OZR_BRX2::CoreFrame::standardReply(code, result)};
}

class CoreFileHandlersTest : public ::testing::Test
{
protected:
    void SetUp() override { handlers.enter(OZR_BRX2::ST_READY); }

    std::string read(const char* path) const { return handlers.board->dir.read(path).toStdString(); }
    bool exists(const char* path) const { return handlers.board->dir.exists(path); }
    void write(const char* path, const char* text) const { handlers.board->dir.write(path, text); }
    std::uint32_t modeOf(const char* path) const
    {
        // Zero-initialised, so a failed stat yields mode 0.
        struct stat status
        {
        };
        ::stat(handlers.board->dir.filePath(path).toLocal8Bit().constData(), &status);
        // Keeps the permission bits together with setuid, setgid and sticky, and drops the
        // file-type bits.
        return status.st_mode & 07777;
    }
    // The content of a regular file; anything else at the path (a link, a
    // FIFO) is never read.
    std::string regularFileContent(const char* path) const
    {
        struct stat status
        {
        };
        // lstat does not follow a link, so a link or FIFO at the path is reported rather than read
        // through.
        if (::lstat(handlers.board->dir.localPath(path).constData(), &status) != 0 || !S_ISREG(status.st_mode))
            return "(no regular file)";
        return read(path);
    }

    HandlerBoard handlers;
};

TEST_F(CoreFileHandlersTest, FinishedTransferGetsItsNameAndMode)
{
    EXPECT_EQ(handlers.exchange(openRequest("/data/setup.xml")), std::vector<ByteVector>{openReply(0, 0640)});
    // The data goes to the ".part" name until the close.
    EXPECT_TRUE(exists("data/setup.xml.part"));
    EXPECT_EQ(handlers.exchange(writeRequest(1, "<a>")), std::vector<ByteVector>{writeReply(0, 1)});
    EXPECT_EQ(handlers.exchange(writeRequest(2, "</a>")), std::vector<ByteVector>{writeReply(0, 2)});
    EXPECT_EQ(handlers.exchange(closeRequest(0, "/data/setup.xml")), standard(18, 0));

    EXPECT_EQ(read("data/setup.xml"), "<a></a>");
    EXPECT_FALSE(exists("data/setup.xml.part"));
    EXPECT_EQ(modeOf("data/setup.xml"), 0640u);
    EXPECT_TRUE(handlers.board->fakes.log.contains("update.terminateLogs"));
    // The close ended the transfer, so a second close is answered with 136.
    EXPECT_EQ(handlers.exchange(closeRequest(0, "/data/setup.xml")), standard(18, 136));
}

TEST_F(CoreFileHandlersTest, WrongSequenceIsRefusedAndTheNumberStillAdvances)
{
    handlers.exchange(openRequest("/data/a.bin"));

    // Sequence 2 where 1 is expected is refused but still counts, so 2 is expected next and the
    // same chunk is then accepted.
    EXPECT_EQ(handlers.exchange(writeRequest(2, "xy")), std::vector<ByteVector>{writeReply(132, 2)});
    EXPECT_EQ(handlers.exchange(writeRequest(2, "xy")), std::vector<ByteVector>{writeReply(0, 2)});
    EXPECT_EQ(handlers.exchange(closeRequest(0, "/data/a.bin")), standard(18, 0));
    EXPECT_EQ(read("data/a.bin"), "xy");
}

TEST_F(CoreFileHandlersTest, CorruptChunkNeverReplacesTheExistingFile)
{
    write("data/a.bin", "old");
    handlers.exchange(openRequest("/data/a.bin"));
    ByteVector corrupt = writeRequest(1, "new");
    // Byte 10 is the first checksum byte, so the chunk no longer matches its checksum.
    corrupt[10] ^= 0xFF; // the delivered checksum

    EXPECT_EQ(handlers.exchange(corrupt), std::vector<ByteVector>{writeReply(140, 1)});
    // Later chunks are still accepted, but the close reports the earlier checksum failure with 140
    // and leaves the old file in place.
    EXPECT_EQ(handlers.exchange(writeRequest(2, "new")), std::vector<ByteVector>{writeReply(0, 2)});
    EXPECT_EQ(handlers.exchange(closeRequest(0, "/data/a.bin")), standard(18, 140));

    EXPECT_EQ(read("data/a.bin"), "old");
}

TEST_F(CoreFileHandlersTest, AbortKeepsTheExistingFileAndThePartFile)
{
    write("data/a.bin", "old");
    handlers.exchange(openRequest("/data/a.bin"));
    handlers.exchange(writeRequest(1, "new"));

    // Action 0xFF aborts: it is answered with 0, nothing is renamed, and the partial data stays in
    // the ".part" file.
    EXPECT_EQ(handlers.exchange(closeRequest(0xFF, "/data/a.bin")), standard(18, 0));

    EXPECT_EQ(read("data/a.bin"), "old");
    EXPECT_EQ(read("data/a.bin.part"), "new");
}

// The last chunks stay in the file's buffer until the close. When they do
// not reach the medium there (a full medium; here a file size limit, set in
// a child of its own), the transfer is incomplete: the existing file stays
// and the panel hears so.
TEST(CoreFileTransferCloseTest, LastBytesThatDoNotReachTheMediumLeaveTheTransferIncomplete)
{
    // Runs in a child process so the file size limit binds only the child. Each failing step
    // returns its own exit code, 1 to 5, which tells which step broke.
    const auto result = testsupport::ChildProcess::run(
        [] {
            HandlerBoard handlers;
            handlers.enter(OZR_BRX2::ST_READY);
            handlers.board->dir.write("data/a.bin", "old");
            if (handlers.exchange(openRequest("/data/a.bin")) != std::vector<ByteVector>{openReply(0, 0640)})
                return 1;
            const std::string chunk(1000, 'x');
            for (std::uint16_t sequence = 1; sequence <= 3; ++sequence) {
                if (handlers.exchange(writeRequest(sequence, chunk)) !=
                    std::vector<ByteVector>{writeReply(0, sequence)})
                    return 2;
            }
            // The three 1000-byte chunks make 3000 bytes, above the 2048-byte limit, which is set
            // only after every chunk was accepted.
            if (!limitFileSize(2048))
                return 3;
            if (handlers.exchange(closeRequest(0, "/data/a.bin")) != standard(18, 140))
                return 4;
            return handlers.board->dir.read("data/a.bin") == "old" ? 0 : 5;
        },
        testsupport::hangBoundMs());
    EXPECT_EQ(result.exitCode, 0) << result.errors.constData();
}

// Whatever stands at the ".part" name, a link to a file elsewhere or a FIFO
// with its reader, is replaced as an entry: the data goes nowhere but into
// the transferred file.
TEST_F(CoreFileHandlersTest, PartNameIsNeverWrittenThrough)
{
    write("outside.txt", "outside");
    // The link at the ".part" name points at a file outside the data folder.
    ASSERT_EQ(::symlink(handlers.board->dir.localPath("outside.txt").constData(),
                        handlers.board->dir.localPath("data/link.bin.part").constData()),
              0);
    ASSERT_EQ(::mkfifo(handlers.board->dir.localPath("data/fifo.bin.part").constData(), 0600), 0);
    // The reading end held open: a write through the FIFO would not block
    // but show up here.
    const int reader =
        ::open(handlers.board->dir.localPath("data/fifo.bin.part").constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    // The FIFO's reader stays open until the end of the test, so the write check after both
    // transfers can see any bytes.
    ASSERT_GE(reader, 0);

    for (const char* name : {"link.bin", "fifo.bin"}) {
        SCOPED_TRACE(name);
        const std::string path = std::string("/data/") + name;
        EXPECT_EQ(handlers.exchange(openRequest(path)), std::vector<ByteVector>{openReply(0, 0640)});
        EXPECT_EQ(handlers.exchange(writeRequest(1, "new")), std::vector<ByteVector>{writeReply(0, 1)});
        EXPECT_EQ(handlers.exchange(closeRequest(0, path)), standard(18, 0));
        // Skipping the leading slash gives the path relative to the board directory.
        EXPECT_EQ(regularFileContent(path.c_str() + 1), "new");
    }

    EXPECT_EQ(read("outside.txt"), "outside");
    char passed[16];
    // With no writer, the non-blocking read gives 0 or -1; any byte here would have come through
    // the FIFO.
    const ssize_t length = ::read(reader, passed, sizeof passed);
    ::close(reader);
    EXPECT_LE(length, 0);
}

TEST_F(CoreFileHandlersTest, RequestsOfAnotherTransferAreNotAnswered)
{
    handlers.exchange(openRequest("/data/a.bin"));

    // Requests naming another transfer id get no reply and leave the open transfer untouched, so
    // sequence 1 is still expected afterwards.
    EXPECT_EQ(handlers.exchange(writeRequest(1, "x", kId + 1)), kNoReply);
    EXPECT_EQ(handlers.exchange(closeRequest(0, "/data/a.bin", kId + 1)), kNoReply);
    EXPECT_EQ(handlers.exchange(writeRequest(1, "x")), std::vector<ByteVector>{writeReply(0, 1)});
}

TEST_F(CoreFileHandlersTest, CloseChecksActionAndDirection)
{
    handlers.exchange(openRequest("/data/a.bin"));
    ByteVector reply = closeRequest(0, "/data/a.bin");
    // A 0xFF direction byte makes the close request look like a reply.
    reply[1] = 0xFF;

    // Action 7 is neither 0 nor 0xFF and is refused with 132; neither refusal ends the transfer.
    EXPECT_EQ(handlers.exchange(closeRequest(7, "/data/a.bin")), standard(18, 132));
    EXPECT_EQ(handlers.exchange(reply), standard(18, 128));
    EXPECT_EQ(handlers.exchange(writeRequest(1, "x")), std::vector<ByteVector>{writeReply(0, 1)});
}

TEST_F(CoreFileHandlersTest, FailedOpenAnswers136)
{
    // The failed open still echoes the requested mode, and later writes answer 136 because no file
    // is open.
    EXPECT_EQ(handlers.exchange(openRequest("/missing/folder/a.bin")), std::vector<ByteVector>{openReply(136, 0640)});
    EXPECT_EQ(handlers.exchange(writeRequest(1, "x")), std::vector<ByteVector>{writeReply(136, 1)});
}

TEST_F(CoreFileHandlersTest, UpdateFileRemovesOlderUpdateFilesFirst)
{
    write("data/update-mainboard-v1.tar", "1");
    write("data/update-mainboard-v2.tar.part", "2");
    write("data/keep.txt", "k");

    // Opening an update file removes the other update file and empties the stale ".part" of the
    // same name, while unrelated files stay.
    handlers.exchange(openRequest("/data/update-mainboard-v2.tar"));

    EXPECT_FALSE(exists("data/update-mainboard-v1.tar"));
    EXPECT_EQ(read("data/update-mainboard-v2.tar.part"), "");
    EXPECT_TRUE(exists("data/keep.txt"));
}

TEST_F(CoreFileHandlersTest, FileIsReadInChecksummedChunks)
{
    const std::string content(1500, 'q');
    write("data/log.txt", content.c_str());
    // Access 0xFF opens the file for reading.
    ASSERT_EQ(handlers.exchange(openRequest("/data/log.txt", 0xFF)).size(), 1u);

    const std::vector<ByteVector> first = handlers.exchange(CoreFrameBuilder(20).u8(1).u32(kId).frame());
    ASSERT_EQ(first.size(), 1u);
    // A 15-byte prefix (4 header bytes, result, 2-byte sequence, 4-byte id, 4-byte checksum)
    // precedes up to 1009 data bytes, so 1500 bytes come as 1009 then 491.
    EXPECT_EQ(first[0].size(), 15u + 1009u);
    EXPECT_EQ(first[0][4], 0);
    // The checksum at offset 11 covers the data that starts at offset 15.
    const std::uint32_t checksum = *OZR_BRX2::CoreFrame::u32(first[0], 11);
    EXPECT_EQ(checksum, transferChecksum(first[0].data() + 15, 1009));

    const std::vector<ByteVector> second = handlers.exchange(CoreFrameBuilder(20).u8(2).u32(kId).frame());
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0].size(), 15u + 491u);

    const std::vector<ByteVector> stale = handlers.exchange(CoreFrameBuilder(20).u8(1).u32(kId).frame());
    ASSERT_EQ(stale.size(), 1u);
    // Asking for chunk 1 after chunk 2 is refused with 132. The reply names 3 as the next sequence
    // and carries a zero checksum and no data.
    EXPECT_EQ(stale[0], CoreFrameBuilder(20, 0xFF).u8(132).u16(3).u32(kId).u32(0).frame());
}

TEST_F(CoreFileHandlersTest, FolderListingNamesEveryEntry)
{
    write("data/list/one", "1");
    write("data/list/two", "2");
    const std::string folder = "/data/list";

    const std::vector<ByteVector> replies =
        handlers.exchange(CoreFrameBuilder(16).bytes(folder.data(), folder.size()).frame());

    ASSERT_EQ(replies.size(), 1u);
    const ByteVector& reply = replies[0];
    EXPECT_EQ(reply[4], 0);
    std::vector<std::string> names;
    std::string name;
    // Names follow the result byte at offset 4, each ended by a NUL.
    for (std::size_t i = 5; i < reply.size(); ++i) {
        if (reply[i] == 0) {
            names.push_back(name);
            name.clear();
        } else {
            name += static_cast<char>(reply[i]);
        }
    }
    // Sorted because the check does not depend on listing order; "." and ".." are listed as well.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{".", "..", "one", "two"}));
    // The length field counts the whole reply, header included.
    EXPECT_EQ(*OZR_BRX2::CoreFrame::lengthField(reply), reply.size());
}

TEST_F(CoreFileHandlersTest, ChangeModeReportsItsOutcome)
{
    write("data/tool", "#!/bin/sh\n");
    const std::string path = "/data/tool";
    // Mode change request: the mode word, then the path.
    ByteVector request = CoreFrameBuilder(22).u32(0755).bytes(path.data(), path.size()).frame();

    EXPECT_EQ(handlers.exchange(request), standard(22, 0));
    EXPECT_EQ(modeOf("data/tool"), 0755u);
    request[1] = 0xFF;
    // The reply direction is answered with 128 and a missing file with 138.
    EXPECT_EQ(handlers.exchange(request), standard(22, 128));
    const std::string missing = "/data/none";
    EXPECT_EQ(handlers.exchange(CoreFrameBuilder(22).u32(0755).bytes(missing.data(), missing.size()).frame()),
              standard(22, 138));
}

TEST_F(CoreFileHandlersTest, FramesTooShortForTheirFieldsAreNotHandled)
{
    handlers.exchange(openRequest("/data/a.bin"));
    const ByteVector shortWrite = {19, 0x0F, 0x00, 0x08, 0x00, 0x01, 0x11, 0x22};
    const ByteVector shortClose = {18, 0x0F, 0x00, 0x06, 0x00, 0x11};

    EXPECT_EQ(handlers.exchange(shortWrite), kNoReply);
    EXPECT_EQ(handlers.exchange(shortClose), kNoReply);
    EXPECT_EQ(handlers.exchange(writeRequest(1, "ok")), std::vector<ByteVector>{writeReply(0, 1)});
}

class CoreExecuteTest : public CoreFileHandlersTest
{
protected:
    // miCoreAppTerminated is static and outlives each test, so the reset keeps one execute test's
    // flag from reaching the next.
    void TearDown() override { OZR_BRX2::CoreApplication::miCoreAppTerminated = 0; }
};

TEST_F(CoreExecuteTest, CommandRunsInTheBackgroundAndTheProgramEndsWithoutReply)
{
    const std::string marker = handlers.board->dir.filePath("ran").toStdString();
    const std::string command = "echo started > '" + marker + "'";

    // The command goes to a shell in the background; the frame itself gets no reply, and the
    // updater is asked to terminate.
    EXPECT_EQ(handlers.exchange(CoreFrameBuilder(21).bytes(command.data(), command.size()).frame()), kNoReply);

    EXPECT_TRUE(handlers.board->fakes.log.contains("update.requestTermination"));
    // The shell creates the file before echo writes into it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(testsupport::hangBoundMs());
    // Polls for the full text, not just the file's existence, until the hang bound.
    while (read("ran") != "started\n" && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(read("ran"), "started\n");
}

TEST_F(CoreExecuteTest, ReplyDirectionRunsNothing)
{
    ByteVector request = CoreFrameBuilder(21).bytes("true", 4).frame();
    request[1] = 0xFF;

    EXPECT_EQ(handlers.exchange(request), standard(21, 128));
    EXPECT_FALSE(handlers.board->fakes.log.contains("update.requestTermination"));
}

TEST_F(CoreExecuteTest, FailedTerminationRequestDoesNotBlock)
{
    // Makes the fake updater's termination request fail.
    handlers.update->terminationError = 1;

    EXPECT_EQ(handlers.exchange(CoreFrameBuilder(21).bytes("true", 4).frame()), kNoReply);
    // Even with the failed request, the handler returns without a reply and the application is not
    // marked terminated.
    EXPECT_EQ(OZR_BRX2::CoreApplication::miCoreAppTerminated.load(), 0);
}

} // namespace
