// Round trip of a status request over loopback: request to its 49-byte
// reply, and the gap from the reply to the status push that follows it,
// against the simulated board with TCP_NODELAY on and off and against a
// minimal echo that answers with frames of the same sizes at once; and the
// gap between two requests that the panel's own connection writes back to
// back to a board that answers them (it ends the run with status 1 when its
// median reaches 5 ms).
//
//   roundtrip_bench [--round-trips=N] [--gaps=N] [--pairs=N] [--echo-only]
//
// The boards run at time scale 1, so that the transport's pause between two
// passes of its responder loop lasts its real 50 ms.

#include "bench/BackToBackMeter.h"
#include "bench/BenchBoardProcess.h"
#include "bench/BenchEchoBoard.h"
#include "bench/BenchPanelLink.h"
#include "bench/RoundTripMeter.h"
#include "core_comp/CoreStates.h"
#include "core_comp/CoreStatusRecord.h"

#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

const int mciConnectMs = 30000;
const int mciReadyMs = 180000;
const int mciExitMs = 30000;
// Gaps in this range are pushes held back until the panel's delayed
// acknowledgement of the reply (40 ms on Linux).
const double mcdNearDelayedAckLowMs = 35.0;
const double mcdNearDelayedAckHighMs = 60.0;
// A second request held back until the first one's acknowledgement.
const double mcdBackToBackLimitMs = 5.0;

struct Settings
{
    std::size_t roundTrips = 200;
    std::size_t gaps = 60;
    std::size_t pairs = 30;
    bool echoOnly = false;
};

struct Result
{
    bench::BenchSamples roundTrips;
    bench::BenchSamples gaps;
    std::size_t crossed = 0;
};

bool parse(int argc, char* argv[], Settings& settings)
{
    for (int index = 1; index < argc; ++index) {
        const std::string argument(argv[index]);
        if (argument.rfind("--round-trips=", 0) == 0)
            settings.roundTrips = std::strtoul(argument.c_str() + 14, nullptr, 10);
        else if (argument.rfind("--gaps=", 0) == 0)
            settings.gaps = std::strtoul(argument.c_str() + 7, nullptr, 10);
        else if (argument.rfind("--pairs=", 0) == 0)
            settings.pairs = std::strtoul(argument.c_str() + 8, nullptr, 10);
        else if (argument == "--echo-only")
            settings.echoOnly = true;
        else
            return false;
    }
    return settings.roundTrips > 0 && settings.gaps > 0 && settings.pairs > 0;
}

bool measureEcho(bool noDelay, const Settings& settings, Result& result)
{
    bench::BenchPanelLink link;
    bench::BenchEchoBoard echo(noDelay);
    if (!echo.connectTo(link.port()) || !link.acceptBoard(mciConnectMs))
        return false;
    bench::RoundTripMeter meter(link);
    return meter.measureUnpaced(std::max(settings.roundTrips, settings.gaps), result.roundTrips, result.gaps);
}

bool isReadyPush(const OZR_BRX2::ByteVector& frame)
{
    OZR_BRX2::CoreStatusRecord record;
    if (frame.size() != OZR_BRX2::kStatusFrameLength)
        return false;
    std::memcpy(&record, frame.data() + OZR_BRX2::kFrameHeaderSize, sizeof record);
    return record.coreState == OZR_BRX2::ST_READY && record.muffleTemperature != 0;
}

bool measureBoard(const char* executable, const Settings& settings, Result& result)
{
    QTemporaryDir root;
    bench::BenchPanelLink link;
    bench::BenchBoardProcess::Options options;
    options.executable = QString::fromLatin1(executable);
    bench::BenchBoardProcess board(root.path(), options);
    if (!board.start(link.port()) || !link.acceptBoard(mciConnectMs) ||
        link.waitForFrame(0, isReadyPush, mciReadyMs) < 0) {
        std::fprintf(stderr, "%s did not reach READY:\n%s\n", executable, board.output().right(3000).constData());
        return false;
    }
    bench::RoundTripMeter meter(link);
    const bool measured = meter.calibrate() && meter.measureRoundTrips(settings.roundTrips, result.roundTrips) &&
                          meter.measureGaps(settings.gaps, result.gaps, result.crossed);
    return board.terminate(mciExitMs) == 0 && measured;
}

void printRow(const char* counterpart, const char* noDelay, const Result& result)
{
    std::printf("| %s | %s | %.2f | %.2f | %.2f | %.2f | %.2f | %zu | %zu/%zu |\n", counterpart, noDelay,
                result.roundTrips.median(), result.roundTrips.percentile(99.0), result.gaps.median(),
                result.gaps.percentile(99.0), result.gaps.minimum(),
                result.gaps.countBetween(mcdNearDelayedAckLowMs, mcdNearDelayedAckHighMs), result.gaps.count(),
                result.gaps.count() + result.crossed);
    std::fflush(stdout);
}

// The panel's two requests back to back; false when they could not be
// written or the second one's median gap reaches the limit.
bool measureBackToBack(const Settings& settings)
{
    bench::BenchSamples gaps;
    if (!bench::BackToBackMeter::measure(settings.pairs, gaps))
        return false;
    std::printf("\n| Panel connection | Second request's gap median ms | p99 ms | max ms | pairs |\n"
                "|---|---|---|---|---|\n| two requests back to back | %.2f | %.2f | %.2f | %zu |\n",
                gaps.median(), gaps.percentile(99.0), gaps.maximum(), gaps.count());
    std::fflush(stdout);
    return gaps.median() < mcdBackToBackLimitMs;
}

} // namespace

int main(int argc, char* argv[])
{
    Settings settings;
    if (!parse(argc, argv, settings)) {
        std::fprintf(stderr, "usage: roundtrip_bench [--round-trips=N] [--gaps=N] [--pairs=N] [--echo-only]\n");
        return 2;
    }
    std::printf("| Counterpart | TCP_NODELAY | Round trip median ms | p99 ms | Reply to push median ms | p99 ms "
                "| min ms | gaps of 35-60 ms | gap samples |\n|---|---|---|---|---|---|---|---|---|\n");
    for (const bool noDelay : {true, false}) {
        Result result;
        if (!measureEcho(noDelay, settings, result))
            return 1;
        printRow("echo", noDelay ? "on" : "off", result);
    }
    if (settings.echoOnly)
        return measureBackToBack(settings) ? 0 : 1;
    const char* const boards[] = {KILN_OVENBOARD_SIM, KILN_OVENBOARD_SIM_NAGLE};
    for (const char* executable : boards) {
        Result result;
        if (!measureBoard(executable, settings, result))
            return 1;
        printRow("ovenboard-sim", executable == boards[0] ? "on" : "off", result);
    }
    return measureBackToBack(settings) ? 0 : 1;
}
