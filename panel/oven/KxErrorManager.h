#pragma once

#include <array>

// The panel's error registry: per oven index 0 to 3 the first error code
// recorded. Oven codes are the oven's last-error byte (-1 for a lost oven);
// codes from 1000 up are the panel's own and do not count as oven errors.
// One process-wide instance, used from the GUI thread only.
class KxErrorManager
{
public:
    static constexpr int mciOvenCount = 4;
    static constexpr int mciPanelCodes = 1000;

    static KxErrorManager* instance();

    // Records the code for the oven; indexes outside 0 to 3 are ignored.
    void setError(int oven, int code);
    // True when the oven has a recorded code other than 0 below 1000.
    bool hasOvenError(int oven) const;
    // The recorded code of the oven; 0 when none was recorded.
    int getError(int oven) const;
    // Forgets the codes of all ovens (tests start each from none).
    void clear();

private:
    KxErrorManager();

    static bool isOvenIndex(int oven);

    static KxErrorManager* m_ptr;

    std::array<bool, mciOvenCount> m_present;
    std::array<int, mciOvenCount> m_code;
};
