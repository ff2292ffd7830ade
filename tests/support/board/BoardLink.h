#pragma once

#include "core_comp/CTcpCoreCom.h"
#include "core_comp/CoreFrameSplitter.h"
#include "tests/support/PanelPeer.h"
#include "tests/support/board/RecordingDispatch.h"

#include <memory>

namespace coretest {

// The board's receive path against a loopback panel: the transport feeds
// the frame splitter, which dispatches to a recording stand-in of the state
// machine. Replies go back through the transport's queue.
class BoardLink
{
public:
    BoardLink();
    ~BoardLink();

    // Starts the transport and lets the peer accept it.
    bool connect();
    // Answers every frame with the standard reply "done".
    void answerWithStandardReplies();
    // Sizes of the chunks that the transport delivered, empty ones included.
    std::vector<std::size_t> chunkSizes() const;
    bool waitForChunks(std::size_t count, int timeoutMs) const;

    testsupport::PanelPeer peer;
    RecordingDispatch dispatch;
    OZR_BRX2::CoreFrameSplitter splitter;
    std::unique_ptr<OZR_BRX2::CTcpCoreCom> transport;

private:
    void receive(OZR_BRX2::ByteVector chunk);

    mutable std::mutex mMutex;
    mutable std::condition_variable mChanged;
    std::vector<std::size_t> mChunkSizes;
};

} // namespace coretest
