#pragma once

// The file library's diagnostic output. Everything goes to the Qt message
// logger as debug messages of the default category.

// "DD: <text> at line <line> of <file name>"
void DebugDumpAt(const char* text, unsigned line, const char* source);

// "DD: " followed by the formatted text (at most 500 characters).
void DebugDump(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The formatted text without prefix (at most 500 characters).
void DebugDumpRaw(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Reports a fixed text with the reporting line and source file.
#define DEBUG_DUMP_HERE(text) DebugDumpAt((text), __LINE__, __FILE__)
