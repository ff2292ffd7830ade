/*
 * Defines the name parts of the console log file that ConsolePrintOut creates.
 */
#include "DevelopmentLog/ConsoleLogControl.h"

const char* const ConsoleLogControl::mcszConsoleLogFilePrefix = "console";
const char* const ConsoleLogControl::mcszConsoleLogFileSuffix = ".log";
