#pragma once

#include "core_comp/ByteVector.h"
#include "core_comp/CoreStatusRecord.h"
#include "tests/support/HangBound.h"

#include <cstdint>
#include <functional>
#include <optional>

namespace testsupport {

class PanelPeer;

// The panel's side of request and reply over a PanelPeer: sends a request
// and waits for its reply, reads the status pushes and waits (real time) for
// states and conditions.
class PanelExchange
{
public:
    using ByteVector = OZR_BRX2::ByteVector;

    static constexpr std::size_t mcuStatusFrameSize = OZR_BRX2::kFrameHeaderSize + OZR_BRX2::kStatusRecordSize;

    explicit PanelExchange(PanelPeer& peer);

    // Sends the request and waits for the first frame of its code that
    // arrives after it; empty after waitMs.
    ByteVector exchange(const ByteVector& request, int waitMs = hangBoundMs());
    // The shortest request of a command with the payload bytes after the
    // header.
    static ByteVector request(std::uint8_t code, const ByteVector& payload = {});

    // The record of a status frame; none for a frame of another size.
    static std::optional<OZR_BRX2::CoreStatusRecord> statusOf(const ByteVector& frame);
    // The last status frame's record; none before the first push.
    std::optional<OZR_BRX2::CoreStatusRecord> lastStatus() const;
    // Waits until a status push arriving from now on fulfils the condition.
    bool waitForStatus(const std::function<bool(const OZR_BRX2::CoreStatusRecord&)>& condition, int waitMs) const;
    bool waitForState(std::uint8_t coreState, int waitMs) const;

    // Polls the condition in real time; false after waitMs.
    static bool waitUntil(const std::function<bool()>& condition, int waitMs);

private:
    PanelPeer& mPeer;
};

} // namespace testsupport
