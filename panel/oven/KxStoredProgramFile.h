#pragma once

#include <QString>

// The stored running program of an oven: the file the data store writes
// when a firing starts and reads back after a panel restart.
class KxStoredProgramFile
{
public:
    // The data store's file of the oven's slot below the system root.
    static QString path(int oven);
    // Removes the file when it exists; a missing file is no error.
    static void remove(int oven);
};
