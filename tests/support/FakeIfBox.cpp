/*
 * Emulates a serial interface box on a pseudo-terminal. The constructor opens the master and a raw
 * slave, then starts a thread in run that polls the master, gathers bytes in m_pending and cuts
 * them into frames in takeFrames. answer records each frame with its length and checksum verdicts,
 * picks a reply from the type script, the general script or the default under m_mutex, and writes
 * the reply to the master. Test threads script replies and read the recorded frames through the
 * same mutex, and m_arrived wakes waitForFrames after each frame.
 */
#include "tests/support/FakeIfBox.h"

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace testsupport {

namespace {

bool isHexDigit(char c, bool upperOnly)
{
    // upperOnly rejects lower-case a to f.
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (!upperOnly && c >= 'a' && c <= 'f');
}

bool isHexText(const std::string& text, bool upperOnly)
{
    for (char c : text)
        if (!isHexDigit(c, upperOnly))
            return false;
    // An empty text is never hex, so a missing field fails the check.
    return !text.empty();
}

std::string hex(unsigned value, int digits)
{
    char text[16];
    // %0*X zero-pads to at least the given number of digits; larger values print in full. Example:
    // hex(9, 2) is "09".
    std::snprintf(text, sizeof text, "%0*X", digits, value);
    return text;
}

// "GO;LL;" + body + ";" with LL = the text's length less 2, upper case.
std::string withLength(const std::string& body)
{
    // Example: body "A;05" (4 characters) gives "GO;09;A;05;", which is 11 characters long; 9 is
    // 11 less 2.
    return "GO;" + hex(static_cast<unsigned>(body.size() + 5), 2) + ";" + body + ";";
}

} // namespace

FakeIfBox::FakeIfBox()
{
    m_master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (m_master < 0)
        return;
    if (::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0) {
        ::close(m_master);
        m_master = -1;
        return;
    }
    // ptsname returns a static buffer, which is copied here into m_slavePath.
    m_slavePath = ::ptsname(m_master);
    // The box keeps a slave descriptor of its own, raw, so that the line
    // neither hangs up nor echoes between the driver's openings.
    m_slave = ::open(m_slavePath.c_str(), O_RDWR | O_NOCTTY);
    if (m_slave >= 0) {
        termios settings{};
        ::tcgetattr(m_slave, &settings);
        ::cfmakeraw(&settings);
        ::tcsetattr(m_slave, TCSANOW, &settings);
    }
    // The thread starts even when the slave could not be opened.
    m_thread = std::thread([this] { run(); });
}

FakeIfBox::~FakeIfBox()
{
    // run checks m_stop on every poll round of at most 10 ms, so the join returns soon after.
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
    if (m_slave >= 0)
        ::close(m_slave);
    if (m_master >= 0)
        ::close(m_master);
}

void FakeIfBox::hangUp()
{
    // run closes both descriptors itself on its next round and returns, so once the join is done
    // the line is gone.
    m_hangUp = true;
    if (m_thread.joinable())
        m_thread.join();
}

void FakeIfBox::script(const Reply& reply)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_script.push_back(reply);
}

void FakeIfBox::scriptFor(const std::string& type, const Reply& reply)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_typeScripts[type].push_back(reply);
}

void FakeIfBox::setDefaultReply(const Reply& reply)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_default = reply;
}

std::vector<FakeIfBox::Frame> FakeIfBox::frames() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_frames;
}

bool FakeIfBox::waitForFrames(std::size_t count, int timeoutMs) const
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_arrived.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return m_frames.size() >= count; });
}

unsigned FakeIfBox::crc16(const std::string& text)
{
    // CRC-16 with polynomial 0x1021 and start value 0xFFFF, most significant bit first, with no
    // final inversion; the result always fits four hex digits.
    unsigned crc = 0xFFFF;
    for (unsigned char c : text) {
        crc ^= static_cast<unsigned>(c) << 8;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x8000) ? ((crc << 1) ^ 0x1021) & 0xFFFF : (crc << 1) & 0xFFFF;
    }
    return crc;
}

std::string FakeIfBox::replyText(const Reply& reply, const std::string& requestType)
{
    // Example: type "03" and answer "12" give body "03;12"; without an answer the body is the type
    // alone.
    const std::string body = requestType + (reply.text.empty() ? std::string() : ";" + reply.text);
    std::string text;
    switch (reply.kind) {
    case Kind::Acknowledge:
        text = withLength("A;" + body);
        return text + hex(crc16(text), 4);
    case Kind::Nack:
        text = withLength("N;" + body);
        return text + hex(crc16(text), 4);
    case Kind::WrongChecksum:
        text = withLength("A;" + body);
        // The mask wraps a checksum of FFFF round to 0000.
        return text + hex((crc16(text) + 1) & 0xFFFF, 4);
    case Kind::LowerCaseLength: {
        text = withLength("A;" + body);
        // Positions 3 and 4 hold the length digits, and only A to F change. The checksum is taken
        // after lowering, so it still matches.
        for (std::size_t index = 3; index < 5; ++index)
            text[index] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[index])));
        return text + hex(crc16(text), 4);
    }
    case Kind::OverlongLength:
        text = withLength("A;" + body);
        // 7B is 123 in hexadecimal, and the checksum covers the altered text.
        text.replace(3, 2, "7B");
        return text + hex(crc16(text), 4);
    case Kind::Silence:
        return std::string();
    case Kind::Raw:
        return reply.text;
    }
    return std::string();
}

void FakeIfBox::run()
{
    while (!m_stop) {
        if (m_hangUp) {
            ::close(m_slave);
            ::close(m_master);
            m_slave = -1;
            m_master = -1;
            return;
        }
        pollfd entry{m_master, POLLIN, 0};
        const int ready = ::poll(&entry, 1, 10);
        // Poll may report a hang-up with no input; the sleep then keeps the loop from spinning.
        if (ready <= 0 || !(entry.revents & POLLIN)) {
            if (ready > 0)
                ::usleep(10000);
            continue;
        }
        char buffer[256];
        const ssize_t got = ::read(m_master, buffer, sizeof buffer);
        if (got <= 0)
            continue;
        m_pending.append(buffer, static_cast<std::size_t>(got));
        takeFrames();
    }
}

void FakeIfBox::takeFrames()
{
    // A frame ends at the first ';' followed by four upper-case hexadecimal digits. Setting index
    // to -1 makes the ++ restart the scan at 0 on what remains, so several frames in one read are
    // each answered.
    for (std::size_t index = 0; index + 5 <= m_pending.size(); ++index) {
        if (m_pending[index] != ';' || !isHexText(m_pending.substr(index + 1, 4), true))
            continue;
        const std::string frame = m_pending.substr(0, index + 5);
        m_pending.erase(0, index + 5);
        answer(frame);
        index = static_cast<std::size_t>(-1);
    }
}

void FakeIfBox::answer(const std::string& frame)
{
    // takeFrames passes only texts ending in ';' and four digits, so this is the index of that
    // ';'.
    const std::size_t semicolon = frame.size() - 5;
    const std::string length = frame.size() >= 5 ? frame.substr(3, 2) : std::string();
    // The length field must equal the position of the final ';' less 1, which is the text before
    // the checksum less 2, matching withLength.
    Frame received{frame, isHexText(length, true) && std::strtoul(length.c_str(), nullptr, 16) == semicolon - 1,
                   std::strtoul(frame.substr(semicolon + 1).c_str(), nullptr, 16) ==
                       crc16(frame.substr(0, semicolon + 1))};
    Reply reply;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_frames.push_back(received);
        // Characters 6 and 7 hold the message type. Shorter frames look up the "" key, which
        // operator[] creates empty when it is absent.
        std::deque<Reply>& typeScript = m_typeScripts[frame.size() >= 8 ? frame.substr(6, 2) : std::string()];
        if (!typeScript.empty()) {
            reply = typeScript.front();
            typeScript.pop_front();
        } else if (m_script.empty()) {
            reply = m_default;
        } else {
            reply = m_script.front();
            m_script.pop_front();
        }
    }
    // The notify comes after unlocking, so a waiter can read m_frames at once.
    m_arrived.notify_all();
    // A frame too short to carry a type is answered as type "00".
    const std::string text = replyText(reply, frame.size() >= 8 ? frame.substr(6, 2) : std::string("00"));
    if (!text.empty() && ::write(m_master, text.data(), text.size()) < 0)
        std::perror("FakeIfBox write");
}

} // namespace testsupport
