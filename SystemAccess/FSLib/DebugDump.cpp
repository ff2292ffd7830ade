/*
 * Formats diagnostics into a fixed buffer and sends them to the Qt debug log, with or without the
 * "DD: " prefix. DebugDumpAt shows only the last path part of the source file.
 */
#include "SystemAccess/FSLib/DebugDump.h"

#include <QMessageLogger>

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

constexpr std::size_t kBufferSize = 512;

void print(const char* prefix, const char* format, va_list arguments)
{
    // vsnprintf cuts a longer text to 511 bytes, and "%.500s" below shortens it to 500 characters.
    char buffer[kBufferSize];
    std::vsnprintf(buffer, sizeof buffer, format, arguments);
    buffer[kBufferSize - 1] = '\0';
    QMessageLogger().debug("%s%.500s", prefix, buffer);
}

} // namespace

void DebugDumpAt(const char* text, unsigned line, const char* source)
{
    const char* file = source ? source : "";
    // "/src/a/b.cpp" is shown as "b.cpp"; a name without a slash is shown whole.
    if (const char* slash = std::strrchr(file, '/'))
        file = slash + 1;
    QMessageLogger().debug("DD: %.128s at line %u of %.64s", text ? text : "", line, file);
}

void DebugDump(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    print("DD: ", format, arguments);
    va_end(arguments);
}

void DebugDumpRaw(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    print("", format, arguments);
    va_end(arguments);
}
