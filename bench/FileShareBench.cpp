#include "panel/network/FileShareExchange.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

// The file share receiving 256 MiB on loopback, from connection to result
// line: one FileShareExchange on the event loop (its lines, the request,
// each receive cycle's bytes written and flushed) against a plain blocking
// socket receiver that speaks the same lines and writes what each read
// brings. A cycle of the share reads from the socket's descriptor into its
// receive buffer until the kernel holds nothing more, so the plain receiver
// runs with the same buffer size (1 MiB), and also with 4 MiB, which takes
// all that the kernel holds in one read, and with the socket's receive
// buffer size, 128 KiB. Both write into the same temporary folder. The
// sender is a plain socket on a thread of its own, writing 1 MiB at a time.
// The share's figure reports the mean bytes per receive cycle, the plain
// receiver's the mean bytes per read.

namespace {

constexpr qint64 kFileSize = qint64(256) * 1024 * 1024;
constexpr int kSendChunk = 1024 * 1024;

// Reads up to and including the next line feed; empty when the peer closed.
std::string readLine(int socket)
{
    std::string line;
    char c = 0;
    while (::recv(socket, &c, 1, 0) == 1) {
        line += c;
        if (c == '\n')
            break;
    }
    return line;
}

bool sendAll(int socket, const char* data, qint64 size)
{
    while (size > 0) {
        const ssize_t sent = ::send(socket, data, size_t(size), MSG_NOSIGNAL);
        if (sent <= 0)
            return false;
        data += sent;
        size -= sent;
    }
    return true;
}

// The tool's side of one exchange; true when it ended with
// "sendingSuccessful".
bool sendFile(quint16 port)
{
    const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool done = ::connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                readLine(socket) == "qLum_Ready\n";
    const std::string request = "fileInfo;bench.bin;" + std::to_string(kFileSize) + "\n";
    done =
        done && sendAll(socket, request.data(), qint64(request.size())) && readLine(socket) == "qLum_Awaiting_Image\n";
    const std::vector<char> chunk(kSendChunk, 'k');
    for (qint64 sent = 0; done && sent < kFileSize; sent += kSendChunk)
        done = sendAll(socket, chunk.data(), std::min<qint64>(kSendChunk, kFileSize - sent));
    done = done && readLine(socket) == "sendingSuccessful\n";
    ::close(socket);
    return done;
}

QTemporaryDir& folder()
{
    static QTemporaryDir dir;
    return dir;
}

// The share's receive cycles, counted by their debug line.
std::atomic<qint64> shareCycles{0};

void FileShare(benchmark::State& state)
{
    shareCycles = 0;
    platform::DiscoveryNetwork network;
    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost)) {
        state.SkipWithError("no listener");
        return;
    }
    for (auto _ : state) {
        std::atomic<bool> sent{false};
        std::thread tool([&sent, &server] { sent = sendFile(server.serverPort()); });
        QEventLoop loop;
        bool received = false;
        QObject::connect(&server, &QTcpServer::newConnection, &loop, [&] {
            auto* exchange = new FileShareExchange(server.nextPendingConnection(), network, folder().path(), &loop);
            QObject::connect(exchange, &FileShareExchange::fileReceived, &loop, [&received] { received = true; });
            QObject::connect(exchange, &FileShareExchange::finished, &loop, &QEventLoop::quit);
            exchange->start(false, false, false);
        });
        loop.exec();
        tool.join();
        if (!sent || !received || QFile(folder().filePath(QStringLiteral("bench.bin"))).size() != kFileSize)
            state.SkipWithError("transfer failed");
    }
    state.counters["bytes_per_cycle"] = double(kFileSize) * double(state.iterations()) / double(shareCycles);
}

bool writeLine(int socket, const char* line)
{
    return sendAll(socket, line, qint64(std::strlen(line)));
}

// The plain receiver's side of one exchange; counts its reads.
bool receivePlain(int connection, const QString& target, std::vector<char>& buffer, qint64& reads)
{
    if (!writeLine(connection, "qLum_Ready\n") || readLine(connection).rfind("fileInfo;", 0) != 0 ||
        !writeLine(connection, "qLum_Awaiting_Image\n"))
        return false;
    // Removed first, as the share removes an older file: ext4 flushes a file
    // truncated to zero when it is closed.
    const QByteArray name = QFile::encodeName(target);
    ::unlink(name.constData());
    const int file = ::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    qint64 received = 0;
    while (file >= 0 && received < kFileSize) {
        const ssize_t count =
            ::recv(connection, buffer.data(), size_t(std::min<qint64>(qint64(buffer.size()), kFileSize - received)), 0);
        if (count <= 0 || ::write(file, buffer.data(), size_t(count)) != count)
            break;
        received += count;
        ++reads;
    }
    if (file >= 0)
        ::close(file);
    return received == kFileSize && writeLine(connection, "sendingSuccessful\n");
}

void PlainSocket(benchmark::State& state)
{
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listener, 1) != 0 ||
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        state.SkipWithError("no listener");
        ::close(listener);
        return;
    }
    const quint16 port = ntohs(address.sin_port);
    const QString target = folder().filePath(QStringLiteral("plain.bin"));
    std::vector<char> buffer(size_t(state.range(0)) * 1024);
    qint64 reads = 0;
    for (auto _ : state) {
        std::atomic<bool> sent{false};
        std::thread tool([&sent, port] { sent = sendFile(port); });
        const int connection = ::accept(listener, nullptr, nullptr);
        const bool received = connection >= 0 && receivePlain(connection, target, buffer, reads);
        if (connection >= 0)
            ::close(connection);
        tool.join();
        if (!sent || !received)
            state.SkipWithError("transfer failed");
    }
    ::close(listener);
    state.counters["bytes_per_read"] = double(kFileSize) * double(state.iterations()) / double(reads);
}

void countCycles(QtMsgType, const QMessageLogContext&, const QString& message)
{
    if (message.startsWith(QLatin1String("file size:")))
        ++shareCycles;
}

} // namespace

BENCHMARK(FileShare)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(PlainSocket)
    ->ArgName("buffer_KiB")
    ->Arg(FileShareExchange::mciReceiveBufferSize / 1024)
    ->Arg(4096)
    ->Arg(128)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);

// The share's debug lines (two per receive cycle) are counted and dropped,
// so that the figures are those of the receive path and the report stays
// readable.
int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    qInstallMessageHandler(countCycles);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
