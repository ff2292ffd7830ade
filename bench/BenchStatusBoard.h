#pragma once

#include "core_comp/ByteVector.h"
#include "core_comp/CoreFrameCutter.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace bench {

// An oven board for the panel benchmark, on a plain socket: it connects to
// the panel's listener from a chosen loopback address (the panel tells
// loopback boards apart by their address), answers the greeting with its
// configuration record and every other request with a standard reply, and
// writes a status push in READY with a chosen chamber temperature whenever
// the benchmark asks for one. Requests are answered on the board's own
// thread; pushes are written by the caller's thread, one frame per write.
class BenchStatusBoard
{
public:
    BenchStatusBoard(const std::string& sourceAddress, int position);
    ~BenchStatusBoard();

    BenchStatusBoard(const BenchStatusBoard&) = delete;
    BenchStatusBoard& operator=(const BenchStatusBoard&) = delete;

    int position() const { return miPosition; }
    bool connectTo(std::uint16_t port);
    // One status push with this chamber temperature in tenths of a degree;
    // beforeWrite runs with the frame built, right before it is written.
    bool push(std::int32_t temperatureTenths, const std::function<void()>& beforeWrite);

private:
    void serve();
    bool answerRequests();
    bool write(const OZR_BRX2::ByteVector& frame, const std::function<void()>& beforeWrite = nullptr);

    const std::string mSourceAddress;
    const int miPosition;
    const OZR_BRX2::ByteVector mConfigFrame;
    int mFd;
    std::thread mServer;
    std::atomic<bool> mbStop;
    std::mutex mWriteMutex;
    OZR_BRX2::CoreFrameCutter mCutter;
};

} // namespace bench
