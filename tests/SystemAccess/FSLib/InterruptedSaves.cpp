#include "tests/SystemAccess/FSLib/InterruptedSaves.h"

#include "SystemAccess/FSLib/AtomicFileHelpers.h"
#include "tests/support/ChildProcess.h"

#include <QFile>
#include <QtEndian>

#include <algorithm>
#include <array>
#include <chrono>
#include <csignal>
#include <random>
#include <unistd.h>
#include <vector>

namespace interruptedsaves {

namespace {

constexpr char kMagic[4] = {'K', 'S', 'V', '1'};
constexpr int kHeaderSize = 12;
constexpr std::array<int, 8> kPayloadSizes = {0, 17, 4096, 65537, 300000, 1 << 20, 3 << 20, 1000};

char patternByte(quint32 version, int index)
{
    return static_cast<char>((version * 131u + static_cast<quint32>(index) * 7u) & 0xFFu);
}

void discardMessages(QtMsgType, const QMessageLogContext&, const QString&) {}

// The saver tells that it runs by creating the marker file.
int saveForever(const QString& target, const QString& marker, const std::vector<QByteArray>& versions)
{
    qInstallMessageHandler(discardMessages);
    QFile(marker).open(QIODevice::WriteOnly);
    for (std::size_t round = 0;; ++round) {
        const QByteArray& content = versions[round % versions.size()];
        SaveFileAtomicHelper(target, content.constData(), content.size(), false);
    }
}

} // namespace

QByteArray versionContent(quint32 version)
{
    const int length = kPayloadSizes[version % kPayloadSizes.size()];
    QByteArray content(kHeaderSize + length, Qt::Uninitialized);
    std::copy(kMagic, kMagic + 4, content.data());
    qToLittleEndian<quint32>(version, content.data() + 4);
    qToLittleEndian<quint32>(static_cast<quint32>(length), content.data() + 8);
    char* payload = content.data() + kHeaderSize;
    for (int index = 0; index < length; ++index)
        payload[index] = patternByte(version, index);
    return content;
}

bool isCompleteVersion(const QByteArray& content)
{
    if (content.size() < kHeaderSize || !content.startsWith(QByteArray(kMagic, 4)))
        return false;
    const quint32 version = qFromLittleEndian<quint32>(content.constData() + 4);
    const quint32 length = qFromLittleEndian<quint32>(content.constData() + 8);
    if (static_cast<quint32>(content.size() - kHeaderSize) != length)
        return false;
    const char* payload = content.constData() + kHeaderSize;
    for (int index = 0; index < static_cast<int>(length); ++index) {
        if (payload[index] != patternByte(version, index))
            return false;
    }
    return true;
}

KillReport killSavesRepeatedly(const QString& target, int rounds, int maxDelayUs, unsigned seed)
{
    std::mt19937 random(seed);
    // Built before forking, so that the saver starts saving at once.
    std::vector<QByteArray> versions;
    for (quint32 version = 1; version <= kPayloadSizes.size(); ++version)
        versions.push_back(versionContent(version));
    const QString marker = target + ".running";
    // The target holds a complete version before the first kill, however
    // long a save takes on a busy machine.
    SaveFileAtomicHelper(target, versions.front().constData(), versions.front().size(), false);
    KillReport report;
    for (; report.rounds < rounds; ++report.rounds) {
        QFile::remove(marker);
        testsupport::ChildProcess saver(
            [&target, &marker, &versions] { return saveForever(target, marker, versions); });
        // A busy machine may start the child late: the delay counts from
        // the moment it runs.
        const auto forked = std::chrono::steady_clock::now();
        for (int waited = 0; waited < 60000 && !QFile::exists(marker); ++waited)
            ::usleep(1000);
        // A child that waited that long for its turn may wait as long again
        // before its first save: the kill's moment is drawn from a window
        // that covers that wait twice over.
        const auto runUpUs =
            std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - forked).count();
        const long windowUs = std::max<long>(maxDelayUs, 2 * static_cast<long>(runUpUs));
        ::usleep(static_cast<useconds_t>(std::uniform_int_distribution<long>(0, windowUs)(random)));
        saver.kill(SIGKILL);
        QFile file(target);
        if (file.open(QIODevice::ReadOnly)) {
            ++report.targetsSeen;
            if (!isCompleteVersion(file.readAll()))
                ++report.brokenTargets;
        }
        if (QFile::exists(target + GetAtomicTmpSuffix()))
            ++report.leftoverTemps;
    }
    return report;
}

} // namespace interruptedsaves
