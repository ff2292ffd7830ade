/*
 * Implements the recording half of the value-source fake. Every read is logged as "name oven" and
 * answered from the table, which gives 0 when the name is unset. Settings and commands go to the
 * sent log, and a command's argument is appended when it has one. clear empties both logs but
 * keeps the table, the counters and the fields. Brand start and change log the kind and keep the
 * program and the job-data pointer as given.
 */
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
    // An unset name gives QVariant(0), so string getters return "0", not an empty string.
    return m_values.value(name, 0);
}

void FakeOvenValueSource::record(const QString& name, int oven, const QVariant& value)
{
    m_sent << QString("%1 %2 %3").arg(name).arg(oven).arg(value.toString());
}

int FakeOvenValueSource::command(const QString& name, int oven, const QVariant& argument)
{
    // An invalid QVariant means no argument, so the entry is just "name oven".
    if (argument.isValid())
        record(name, oven, argument);
    else
        m_sent << QString("%1 %2").arg(name).arg(oven);
    // Converted with toInt, so an unset or non-numeric value gives 0.
    return m_values.value(name, 0).toInt();
}

void FakeOvenValueSource::setOvenSound(int oven, int group, bool start, bool stop, bool error)
{
    // The bool flags go through QString::arg's integer overload and so appear as 1 or 0, while
    // record's QVariant text gives "true" or "false".
    m_sent << QString("setOvenSound %1 %2 %3 %4 %5").arg(oven).arg(group).arg(start).arg(stop).arg(error);
}

void FakeOvenValueSource::startBrand(int oven, const QVariantMap& program, const QString kind,
                                     OvenBrandAdditionalInfos* jobData)
{
    m_sent << QString("startBrand %1 %2").arg(oven).arg(kind);
    lastProgram = program;
    // The pointer is only stored, not owned, and is replaced by the next start or change.
    lastJobData = jobData;
}

void FakeOvenValueSource::changeBrand(int oven, const QVariantMap& program, const QString kind,
                                      OvenBrandAdditionalInfos* jobData)
{
    m_sent << QString("changeBrand %1 %2").arg(oven).arg(kind);
    lastProgram = program;
    lastJobData = jobData;
}

void FakeOvenValueSource::setIfBoxInitialized(bool initialized)
{
    m_sent << QString("setIfBoxInitialized %1").arg(initialized);
    // Logged and stored, so getIfBoxInitialized reads the new value back without adding a log
    // entry.
    ifBoxInitialized = initialized;
}

QVariantList FakeOvenValueSource::getUpdateProgress(int oven, QString fileName)
{
    // The file name becomes the logged value, so the entry reads "getUpdateProgress oven
    // fileName".
    record("getUpdateProgress", oven, fileName);
    // An unset name gives an empty list.
    return m_values.value("getUpdateProgress").toList();
}
