/*
 * Builds all sections in one growing text, and close numbers each section from 0.
 */
#include "panel/SectionTextWriter.h"

SectionTextWriter& SectionTextWriter::open(bool execute, int startTemp, int stopTemp, int time, int lift)
{
    m_text += "{execute=";
    m_text += execute ? '1' : '0';
    // For example, open(true, 500, 900, 360, 25) followed by close("heat") first gives
    // {execute=1,start_temp=500,stop_temp=900,time=360,lift=25,section=0,phase=heat}.
    return item("start_temp", startTemp).item("stop_temp", stopTemp).item("time", time).item("lift", lift);
}

SectionTextWriter& SectionTextWriter::item(const char* key, int value)
{
    m_text += ',';
    m_text += key;
    m_text += '=';
    m_text += QByteArray::number(value);
    return *this;
}

void SectionTextWriter::close(const char* phase)
{
    item("section", m_sections++);
    m_text += ",phase=";
    m_text += phase;
    m_text += '}';
}
