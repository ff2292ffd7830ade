#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

// Plays the interface box on a pseudo-terminal pair: the panel's driver
// opens slavePath() as its serial device. The box reads frames up to the
// ";" that is followed by four hexadecimal digits, checks each frame's
// length field and checksum, records it and answers by script, one scripted
// reply per frame in order; once the script is used up every frame gets the
// default reply.
class FakeIfBox
{
public:
    // A received frame and what the box found in it.
    struct Frame
    {
        std::string text;
        bool lengthValid;
        bool checksumValid;
    };

    enum class Kind
    {
        // "GO;LL;A;TT[;answer];CCCC": acknowledged, with an answer when one
        // is given.
        Acknowledge,
        // The same with N in place of A.
        Nack,
        // An acknowledgement whose checksum is one off.
        WrongChecksum,
        // An acknowledgement with an answer whose length field is written in
        // lower case.
        LowerCaseLength,
        // An acknowledgement whose length field claims 123 characters.
        OverlongLength,
        // No reply at all.
        Silence,
        // The text as it is given.
        Raw,
    };

    struct Reply
    {
        Kind kind;
        // The answer digits, or the whole text of a raw reply.
        std::string text;
    };

    FakeIfBox();
    ~FakeIfBox();

    FakeIfBox(const FakeIfBox&) = delete;
    FakeIfBox& operator=(const FakeIfBox&) = delete;

    bool isOpen() const { return m_master >= 0; }
    std::string slavePath() const { return m_slavePath; }

    // Closes the box's side of the line, as when the box is unplugged: the
    // driver's reads and writes fail from then on.
    void hangUp();

    void script(const Reply& reply);
    // Queues a reply for the next frame of the message type ("01" to "11"),
    // ahead of the general script.
    void scriptFor(const std::string& type, const Reply& reply);
    void setDefaultReply(const Reply& reply);

    std::vector<Frame> frames() const;
    // Waits until at least count frames arrived; false after timeoutMs.
    bool waitForFrames(std::size_t count, int timeoutMs) const;

    // The reply text of a kind for a request of type TT.
    static std::string replyText(const Reply& reply, const std::string& requestType);
    static unsigned crc16(const std::string& text);

private:
    void run();
    void takeFrames();
    void answer(const std::string& frame);

    int m_master = -1;
    int m_slave = -1;
    std::string m_slavePath;
    std::string m_pending;

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_arrived;
    std::vector<Frame> m_frames;
    std::deque<Reply> m_script;
    std::map<std::string, std::deque<Reply>> m_typeScripts;
    Reply m_default{Kind::Acknowledge, std::string()};

    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_hangUp{false};
    std::thread m_thread;
};

} // namespace testsupport
