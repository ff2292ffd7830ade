#pragma once

#include "core_comp/ByteVector.h"
#include "core_comp/CoreProgramDownload.h"

#include <cstdint>
#include <functional>

namespace OZR_BRX2 {

// The program runner as the core application uses it.
class ICoreProgramRunner
{
public:
    // Takes the frame that reports the end of the program to the core.
    using FinishedCallback = std::function<void(const ByteVector& frame)>;

    // What the status record shows of the running program.
    struct Status
    {
        std::uint8_t phaseType = 0;
        std::uint16_t phaseNumber = 0;
        std::uint16_t programTimeRemaining = 0;
        std::uint16_t programTimeElapsed = 0;
        std::uint16_t phaseTimeRemaining = 0;
        std::uint16_t phaseTimeElapsed = 0;
        std::uint16_t vacuumTimeRemaining = 0;
        std::uint16_t vacuumTimeElapsed = 0;
        std::int32_t setTemperature = 0; // tenths of a degree Celsius
        std::uint8_t pellets = 0;
        std::uint8_t startTemperatureReached = 0;
        std::uint8_t pressureDesired = 0;
    };

    virtual ~ICoreProgramRunner() = default;

    virtual bool isRunning() = 0;
    // A new program from the download.
    virtual void configureProgram(const CoreProgramDownload& download, const ByteVector& finishedCommand,
                                  FinishedCallback finished) = 0;
    // Resumes the program of the program files after a power failure.
    virtual void configureProgramFromDisk(int outageSeconds, const ByteVector& finishedCommand,
                                          FinishedCallback finished, bool recoveryCheck, int allowedLoss) = 0;
    // Replaces the phases of the program whose thread has been interrupted
    // and waited for; the clocks and the program files are kept, and the
    // program goes on in its current phase when the core starts it again.
    virtual void reconfigureProgram(const CoreProgramDownload& download, FinishedCallback finished) = 0;
    // The next end of the thread comes from a replacement of the program:
    // it leaves the vacuum alone.
    virtual void setProgramReplaced() = 0;
    // Interrupts the thread without a stop request: the program files stay.
    virtual void interruptProgram() = 0;
    // Returns when the thread has ended.
    virtual void waitForProgramEnd() = 0;
    // Throws CBrx2Exception when the restored files do not fit together.
    virtual void checkRestoredPhases() = 0;
    virtual void start() = 0;
    // Seconds to wait before the next program starts.
    virtual void setWaitTime(std::int32_t seconds) = 0;
    // Asks the program to stop and interrupts the thread without waiting.
    virtual void stop() = 0;
    virtual Status getStatus() = 0;
};

} // namespace OZR_BRX2
