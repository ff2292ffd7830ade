#include "FakeOvenValueSource.h"

FakeOvenValueSource::FakeOvenValueSource()
{
    OvenValueSource::setInstance(this);
}

FakeOvenValueSource::~FakeOvenValueSource()
{
    OvenValueSource::setInstance(nullptr);
}

void FakeOvenValueSource::clear()
{
    m_reads.clear();
    m_sent.clear();
}

bool FakeOvenValueSource::isOvenConnected(int oven)
{
    m_reads << QString("isOvenConnected %1").arg(oven);
    return connected;
}

bool FakeOvenValueSource::loadActualConfig(int oven)
{
    m_reads << QString("loadActualConfig %1").arg(oven);
    ++configRequests;
    return configRequestResult;
}

QVariant FakeOvenValueSource::read(const QString& name, int oven)
{
    m_reads << QString("%1 %2").arg(name).arg(oven);
    return m_values.value(name, 0);
}

void FakeOvenValueSource::record(const QString& name, int oven, const QVariant& value)
{
    m_sent << QString("%1 %2 %3").arg(name).arg(oven).arg(value.toString());
}
