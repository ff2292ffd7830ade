#pragma once

#include <QJsonObject>
#include <QString>

// Stand-in for the common base of the generated data objects: the JSON
// object that an object is over (supplied by its creator, a test or a
// fixture) and the sub-object it owns.
class AutoGenCommonBase
{
public:
    explicit AutoGenCommonBase(const QJsonObject& data);
    virtual ~AutoGenCommonBase();

    AutoGenCommonBase(const AutoGenCommonBase&) = delete;
    AutoGenCommonBase& operator=(const AutoGenCommonBase&) = delete;

    // Clears the sub-object pointer, then deletes what it held.
    void releaseSubObject();

    // The owned sub-object, or null.
    AutoGenCommonBase* mpSubObject;

protected:
    const QJsonObject& data() const { return m_data; }
    // The value at a '/'-separated path below the object; the preset when
    // the path is missing or holds no number (no yes/no value).
    int intAt(const QString& path, int preset) const;
    bool boolAt(const QString& path, bool preset) const;

private:
    QJsonValue valueAt(const QString& path) const;

    QJsonObject m_data;
};
