#pragma once

// The verbose-debug switch of the oven model's optional diagnostics: lines
// that are written only while it is on. Process-wide, off at start.
class OvenDebugFlag
{
public:
    static bool isSet();
    static void set(bool on);

private:
    static bool s_on;
};
