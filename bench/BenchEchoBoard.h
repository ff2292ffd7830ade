#pragma once

#include <atomic>
#include <cstdint>
#include <thread>

namespace bench {

// The loopback's own cost, for comparison with the board: a client that
// connects to the panel like the board does and answers every status request
// at once with a 49-byte reply, followed by a 49-byte status push in a write
// of its own, as the board's monitor thread would send it. The reply carries
// no temperatures (as the board's reply to a request without the request
// direction), the push a muffle temperature, so that the panel tells them
// apart.
class BenchEchoBoard
{
public:
    explicit BenchEchoBoard(bool noDelay);
    ~BenchEchoBoard();

    BenchEchoBoard(const BenchEchoBoard&) = delete;
    BenchEchoBoard& operator=(const BenchEchoBoard&) = delete;

    bool connectTo(std::uint16_t port);

private:
    void serve();
    bool answer();

    bool mbNoDelay;
    int mFd;
    std::thread mServer;
    std::atomic<bool> mbStop;
};

} // namespace bench
