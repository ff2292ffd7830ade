#pragma once

namespace OZR_BRX2 {

// What the process-data logger needs of the translation layer: the traffic
// captures of the bus lines start their next files with a new program.
class ICoreCaptureControl
{
public:
    virtual ~ICoreCaptureControl() = default;

    virtual void reopenCapture() = 0;
};

} // namespace OZR_BRX2
