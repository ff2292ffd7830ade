/*
 * Helpers behind the Wi-Fi service tests. Boot files are written under the temporary root, and the
 * service is made and torn down here. Switching is tracked by counting the lines in the captured
 * log that end a switching sequence. Counts cover the whole capture, so waiting for n ends means n
 * sequences since the test began, not n more.
 */
#include "tests/panel/network/WLanServiceBench.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QTest>

namespace {
// Wlan0 is switched on at boot by the "auto wlan0" line. kDisabled is the same text without that
// line.
const char* const kEnabled = "auto lo\n"
                             "iface lo inet loopback\n"
                             "\n"
                             "auto wlan0\n"
                             "iface wlan0 inet dhcp\n";
const char* const kDisabled = "auto lo\n"
                              "iface lo inet loopback\n"
                              "\n"
                              "iface wlan0 inet dhcp\n";

// The lines that end a switching sequence.
const char* const kSequenceEnds[] = {"Wlan deactivated", "Wlan successfully activated", "No wpa_supplicant found!"};
} // namespace

void WLanServiceBench::SetUp()
{
    ASSERT_TRUE(mRoot.isLaidOut());
}

void WLanServiceBench::TearDown()
{
    // Objects the service released with deleteLater are deleted here, before the next test builds
    // its own.
    mService.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void WLanServiceBench::writeBootFile(bool enabledAtBoot)
{
    QFile file(mRoot.path(QStringLiteral("/data/interfaces.custom")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(enabledAtBoot ? kEnabled : kDisabled);
}

QByteArray WLanServiceBench::bootFile() const
{
    QFile file(mRoot.path(QStringLiteral("/data/interfaces.custom")));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool WLanServiceBench::makeService()
{
    mService = std::make_unique<WLanInterface>(&mEngine);
    return waitForSequenceEnd(1);
}

// Sums the counts of every end line. For example, one "Wlan deactivated" plus one "Wlan
// successfully activated" gives 2.
static int sequenceEnds(const testsupport::QtMessageCapture& log)
{
    int ends = 0;
    for (const char* end : kSequenceEnds)
        ends += log.count(QString::fromLatin1(end));
    return ends;
}

bool WLanServiceBench::waitForSequenceEnd(int sequences)
{
    // Polls until the total reaches the given count, or gives up after kWaitMs.
    return QTest::qWaitFor([&] { return sequenceEnds(mLog) >= sequences; }, kWaitMs);
}

bool WLanServiceBench::waitForLog(const QString& fragment, int count) const
{
    return QTest::qWaitFor([&] { return mLog.count(fragment) >= count; }, kWaitMs);
}

QStringList WLanServiceBench::platformLog(int from) const
{
    return mRoot.logLines().mid(from);
}
