/*
 * Reads typed values out of the JSON object a data object was built over, by walking a
 * '/'-separated path of member names, and owns at most one sub-object, which it deletes on release
 * or destruction.
 */
#include "standin/panel/AutoGenCommonBase.h"

#include <QJsonValue>
#include <QStringList>

AutoGenCommonBase::AutoGenCommonBase(const QJsonObject& data)
    : mpSubObject(nullptr)
    , m_data(data)
{}

AutoGenCommonBase::~AutoGenCommonBase()
{
    releaseSubObject();
}

void AutoGenCommonBase::releaseSubObject()
{
    // The pointer is cleared before the delete, so code run by the sub-object's destructor never
    // sees a dangling mpSubObject.
    AutoGenCommonBase* subObject = mpSubObject;
    mpSubObject = nullptr;
    delete subObject;
}

QJsonValue AutoGenCommonBase::valueAt(const QString& path) const
{
    // A missing member, or a non-object on the way, yields an undefined value from there on; empty
    // keys are skipped, so "/A//B/" reads like "A/B", and an empty path gives the whole object.
    QJsonValue value(m_data);
    for (const QString& key : path.split(QLatin1Char('/'), Qt::SkipEmptyParts))
        value = value.toObject().value(key);
    return value;
}

int AutoGenCommonBase::intAt(const QString& path, int preset) const
{
    const QJsonValue value = valueAt(path);
    // A fractional number is truncated toward zero (403.9 gives 403); a string such as "403" is no
    // number and gives the preset.
    return value.isDouble() ? static_cast<int>(value.toDouble()) : preset;
}

bool AutoGenCommonBase::boolAt(const QString& path, bool preset) const
{
    return valueAt(path).toBool(preset);
}
