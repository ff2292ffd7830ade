#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

namespace standintest {

// The text of a stored running-program file as the data store writes it:
// the owner's user node over one material with one program element
// {kind: curve}.
class StoredProgramDocument
{
public:
    static QByteArray text(const QString& kind, const QJsonObject& curve);
    // A kind object with a few values of every kind's groups.
    static QJsonObject sampleCurve(int startTemperature);
    // The file of a store position below the system root.
    static QString relativePath(int position);
};

} // namespace standintest
