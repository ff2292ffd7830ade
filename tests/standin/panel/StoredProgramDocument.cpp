/*
 * Builds the text of a stored running-program file for tests. text() nests the kind's curve as the
 * only program element of one material under a user node and renders it as indented JSON.
 * sampleCurve() fills the PreDry and Heat groups with the start temperature, and relativePath()
 * names a position's file.
 */
#include "tests/standin/panel/StoredProgramDocument.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace standintest {

QByteArray StoredProgramDocument::text(const QString& kind, const QJsonObject& curve)
{
    const QJsonObject program{{kind, curve}};
    const QJsonObject material{{"Code", "M-17"}, {"List", QJsonObject{{"Program", QJsonArray{program}}}}};
    const QJsonObject user{{"_MaterialCollection", QJsonArray{material}}};
    return QJsonDocument(QJsonObject{{"User/Users/3", user}}).toJson(QJsonDocument::Indented);
}

QJsonObject StoredProgramDocument::sampleCurve(int startTemperature)
{
    const QJsonObject preDry{{"TempP1", startTemperature}, {"Temp", startTemperature}, {"StartTemp", startTemperature}};
    const QJsonObject heat{{"StartTemp", startTemperature}, {"Temp", 900}, {"Gradient", 55.5}};
    const QJsonObject phase1{{"Heat", heat}};
    const QJsonObject process{
        {"PreDry", preDry}, {"Heat", heat}, {"Phase1", phase1}, {"PreDryEnabled", true}, {"PressureLevel1", "Level2"}};
    return QJsonObject{{"NightBurn", false}, {"Process", process}};
}

QString StoredProgramDocument::relativePath(int position)
{
    // The position is padded to two digits with '0', so position 3 gives
    // ovendata/log/storedProgram03.json.
    return QStringLiteral("ovendata/log/storedProgram%1.json").arg(position, 2, 10, QChar('0'));
}

} // namespace standintest
