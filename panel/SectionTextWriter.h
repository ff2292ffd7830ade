#pragma once

#include <QByteArray>

// Writes a compiled firing program's section text: one brace-delimited
// section of key=value items per oven phase, written back to back, each
// closed with its running section number and its phase name. Items appear
// in the order they are written; values are decimal integers, flags 0 or 1.
class SectionTextWriter
{
public:
    // Opens a section with the items every section carries.
    SectionTextWriter& open(bool execute, int startTemp, int stopTemp, int time, int lift);
    // Adds one more item to the open section.
    SectionTextWriter& item(const char* key, int value);
    // Closes the section with its number and phase name.
    void close(const char* phase);

    const QByteArray& text() const { return m_text; }

private:
    QByteArray m_text;
    int m_sections = 0;
};
