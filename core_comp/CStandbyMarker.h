#pragma once

#include <string>

namespace OZR_BRX2 {

// The marker in the program folder that standby is active: written when the
// core enters standby, so that the board returns to standby after a restart.
class CStandbyMarker
{
public:
    // The marker in the program folder of the settings (see CProgramFiles).
    CStandbyMarker();
    explicit CStandbyMarker(const std::string& folder);

    const std::string csSTANDBY_ACTIVE_FILE;

    // The single character "0"; a failure is logged and nothing else happens.
    void writeStandbyMarker() const;
    void removeStandbyMarker() const;
    bool standbyActiveFileExists() const;
};

} // namespace OZR_BRX2
