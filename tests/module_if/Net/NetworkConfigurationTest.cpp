/*
 * Tests of the two network reports, run with standard output and standard error captured so that
 * the printed lines can be checked. The fixture points the platform's system root at a temporary
 * folder, so RetrieveIf reads proc/net/dev from a file the test writes, or finds no file there.
 * The address report test has no fixture and lists the host's real interfaces.
 */
#include "module_if/Net/NetworkConfiguration.h"

#include "platform/SystemPaths.h"
#include "tests/support/StdStreamCapture.h"
#include "tests/support/TempDir.h"

#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <functional>

namespace {

// What one report printed: output from standard output, errors from standard error.
struct Report
{
    QString output;
    QString errors;
};

// Runs the report between two captures, opened on file descriptors 2 and 1, so each holds only
// what that call printed.
Report capture(const std::function<void()>& report)
{
    testsupport::StdStreamCapture errors(2);
    testsupport::StdStreamCapture output(1);
    report();
    const QString printed = QString::fromUtf8(output.text());
    return {printed, QString::fromUtf8(errors.text())};
}

class NetworkConfigurationTest : public ::testing::Test
{
protected:
    // Each test's root is set before it runs and replaced after it, so a later test does not keep
    // a path into a removed folder.
    void SetUp() override { platform::SystemPaths::setRoot(dir.path()); }
    void TearDown() override { platform::SystemPaths::setRoot(QString()); }

    testsupport::TempDir dir;
};

// One line per interface: a tab, a two-digit index in brackets, a 16-character name field, a tab,
// "MAC", a tab, then six upper-case hex pairs joined by colons, e.g. "\t[02] eth0" plus 12 spaces,
// then "\tMAC\t00:1A:2B:3C:4D:5E".
const QRegularExpression kMacLine(QStringLiteral("^\\t\\[\\d\\d\\] .{16}\\tMAC\\t([0-9A-F]{2}:){5}[0-9A-F]{2}$"));

// The loopback interface has no Ethernet hardware address and gets no line;
// an interface that does not exist is reported and skipped.
TEST_F(NetworkConfigurationTest, InterfaceListGivesLinesForEthernetInterfacesOnly)
{
    // Two header lines, the loopback, an empty line, a line of only a carriage return, a device
    // that does not exist, and a name longer than 16 characters, whose report shows it cut to its
    // first 16 ("an-interface-nam").
    ASSERT_TRUE(dir.write("proc/net/dev", "Inter-|   Receive                            |  Transmit\n"
                                          " face |bytes    packets errs drop fifo frame |bytes    packets\n"
                                          "    lo: 13647907   90986    0    0    0     0 13647907   90986\n"
                                          "\n"
                                          "\r\n"
                                          "  nosuch0:       0       0    0    0    0     0        0       0\n"
                                          "an-interface-name-too-long:  0  0\n"));
    const Report report = capture(NetworkConfiguration::RetrieveIf);
    // Only the heading is printed, because none of these interfaces yields a hardware address
    // line.
    EXPECT_EQ(report.output, "Ethernet\n");
    EXPECT_TRUE(report.errors.contains(
        QStringLiteral("Error: ioctl( SIOCGIFHWADDR, 'nosuch0' ), -1 errno 19 ('No such device') @ RetrieveIf()\n")))
        << report.errors.toStdString();
    // Only the start of the long name's error is fixed; its errno text is not checked.
    EXPECT_TRUE(report.errors.contains(QStringLiteral("Error: ioctl( SIOCGIFHWADDR, 'an-interface-nam' ), -1 errno ")))
        << report.errors.toStdString();
    EXPECT_FALSE(report.errors.contains(QStringLiteral("'lo'")));
    // Exactly two errors: the header, empty and carriage-return lines report nothing, and lo is
    // skipped silently.
    EXPECT_EQ(report.errors.count(QStringLiteral("Error:")), 2);
}

// With no proc/net/dev the fopen failure (errno 2) is reported, and the host's interfaces are
// still printed.
TEST_F(NetworkConfigurationTest, WithoutTheInterfaceListTheAssignedInterfacesAreListed)
{
    const Report report = capture(NetworkConfiguration::RetrieveIf);
    EXPECT_TRUE(report.errors.startsWith(QStringLiteral("Error: fopen(), ")));
    EXPECT_TRUE(report.errors.contains(QStringLiteral(" errno 2 ('No such file or directory') @ RetrieveIf()\n")));
    QStringList lines = report.output.split(QLatin1Char('\n'));
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines.takeFirst(), QStringLiteral("Ethernet"));
    // The output ends in a newline, so the split leaves an empty last entry; everything between
    // the heading and it must be a MAC line.
    EXPECT_EQ(lines.takeLast(), QString());
    for (const QString& line : lines) {
        EXPECT_TRUE(kMacLine.match(line).hasMatch()) << line.toStdString();
        EXPECT_FALSE(line.contains(QStringLiteral("] lo ")));
    }
}

// Uses the host's real interfaces, so only the shape of the lines and the loopback entry are
// fixed.
TEST(NetworkAddresses, ListTheLoopbackAddressesWithNumbersAndSummary)
{
    const Report report = capture(NetworkConfiguration::RetrieveIfConfig);
    EXPECT_TRUE(report.errors.isEmpty()) << report.errors.toStdString();
    QStringList lines = report.output.split(QLatin1Char('\n'));
    ASSERT_GE(lines.size(), 3);
    EXPECT_EQ(lines.takeFirst(), QStringLiteral("Network"));
    EXPECT_EQ(lines.takeLast(), QString());
    const QString summary = lines.takeLast();

    // "lo" padded with 14 spaces fills the 16-character name field.
    const QRegularExpression loopback(
        QStringLiteral("^\\t\\[\\d\\d\\] lo {14}\\tIPv4\\t127\\.0\\.0\\.1\\t255\\.0\\.0\\.0$"));
    EXPECT_GE(lines.indexOf(loopback), 0) << report.output.toStdString();
    const QRegularExpression addressLine(QStringLiteral("^\\t\\[(\\d\\d)\\] .{16}\\tIPv[46]\\t\\S+\\t.*$"));
    for (int index = 0; index < lines.size(); ++index) {
        const QRegularExpressionMatch match = addressLine.match(lines[index]);
        ASSERT_TRUE(match.hasMatch()) << lines[index].toStdString();
        // Indexes count the printed address lines from 1, so the first line carries [01].
        EXPECT_EQ(match.captured(1).toInt(), index + 1);
    }
    const QRegularExpressionMatch counts =
        QRegularExpression(QStringLiteral("^(\\d+) of (\\d+) interfaces listed$")).match(summary);
    ASSERT_TRUE(counts.hasMatch()) << summary.toStdString();
    // The summary reads "N of M interfaces listed": N equals the printed lines, and M may be
    // larger.
    EXPECT_EQ(counts.captured(1).toInt(), lines.size());
    EXPECT_GE(counts.captured(2).toInt(), lines.size());
}

} // namespace
