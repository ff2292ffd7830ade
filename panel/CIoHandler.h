#pragma once

#include "core_comp/ByteVector.h"
#include "core_comp/Thread.h"
#include "panel/CoreLinkTiming.h"
#include "panel/UpdateFileCheck.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <string>

namespace OZR_BRX2 {

class CBrx2Core;

// Copies local files into a folder of the oven board over the connection
// that embeds it, on a thread of its own, so that the GUI thread only starts
// a transfer and polls its progress. A file travels as an open request
// (command 17), write requests of at most 64986 data bytes with their
// transfer checksum (19) and a close request (18). Each request waits for the
// board's reply before the next goes out; an echoed request (a state that
// does not transfer files), a result other than 0 or a missing reply ends
// the transfer with the failure flag set.
class CIoHandler : public Thread
{
public:
    // Files from this size on are refused.
    static constexpr std::uint64_t mcuFileSizeLimit = UpdateFileCheck::sizeLimit;

    CIoHandler(CBrx2Core& owner, const CoreLinkTiming& timing);
    ~CIoHandler() override;

    // Starts the transfer of one file into the target folder. A file name
    // (the part after the last '/') other than letters, digits, '.', '_' and
    // '-', or one that begins with '-', is refused at once: the board pastes
    // the name into shell commands.
    void TransferFiles(const std::string& path, const std::string& targetFolder);
    // Ends a transfer before it begins: nothing is sent and the failure flag
    // is set, as for a refused source. Refused itself while a transfer runs.
    void RefuseTransfer(const std::string& path);
    // Tenths of a percent, 0 to 1000; 1000 only once the board has accepted
    // the close of the last file.
    std::uint16_t GetTransferProgress() const;
    std::uint8_t GetTransferFailed() const { return muFailed.load(); }

    void run() override;

    // Whether the name may travel: letters, digits, '.', '_' and '-', not
    // empty and not beginning with '-'.
    static bool isSafeFileName(const std::string& name);

private:
    enum Mode
    {
        Idle = 0,
        Sending = 1,
        Ended = 3,
    };

    static std::string fileNameOf(const std::string& path);
    static std::uint32_t makeTransferId();

    // Makes the handler ready for a new transfer with its progress cleared;
    // false while a transfer runs.
    bool prepare(const std::string& path);
    bool pause();
    void calculateVolume();
    void sendFileToCore();
    std::string destinationPath() const;
    bool openSource(UpdateFileCheck::OpenFile& source) const;
    bool sendContent(int fd, std::uint32_t transferId);
    bool request(ByteVector& frame);
    void countSent(std::uint64_t bytes);
    void abort();

    CBrx2Core& mOwner;
    const int miPauseMs;
    std::atomic<int> miMode;
    std::string mCurrentFile;
    std::string mTargetFolder;
    std::deque<std::string> mQueue;
    std::atomic<std::uint64_t> muTotalVolume;
    std::atomic<std::uint64_t> muRemainingVolume;
    // Set when the board has accepted the close of the last file.
    std::atomic<bool> mbCompleted;
    std::atomic<std::uint8_t> muFailed;
};

} // namespace OZR_BRX2
