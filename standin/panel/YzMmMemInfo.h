#pragma once

// Stand-in for the memory figures of the process.
class YzMmMemInfo
{
public:
    // Writes one line to the debug log: the time ("MM.dd hh:mm:ss"),
    // "YzMmMemInfo: " and the process's peak resident size.
    static void dump();
};
