#pragma once

#include "DevelopmentLog/AnyLogControl.h"

// The file into which the console log is mirrored: console_<startup>_<n>.log.
class ConsoleLogControl : public AnyLogControl
{
public:
    static const char* const mcszConsoleLogFilePrefix;
    static const char* const mcszConsoleLogFileSuffix;

    using AnyLogControl::AnyLogControl;
};
