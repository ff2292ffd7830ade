/*
 * Tables and lookups that turn facade figures into the fixed text of the service data. Each oven
 * row pairs a label with a plain function pointer; the number and text templates adapt a KxUpdater
 * getter taking the oven index to that one signature, number passing the int through
 * QString::number and text returning the QString as is. A caller walks mcOvenFigures up to
 * mciOvenFigureCount and calls read with the facade and the oven index. modelName and editionText
 * are linear searches over constant rows with a fallback.
 */
#include "Interfaces/UpdateInterface/ServiceDataTables.h"

#include "panel/KxUpdater.h"

namespace ServiceDataTables {

namespace {

// Each getter gives its own instantiation, so a row can store it as an ordinary function pointer.
template<int (KxUpdater::*getter)(int)>
QString number(KxUpdater& facade, int oven)
{
    return QString::number((facade.*getter)(oven));
}

template<QString (KxUpdater::*getter)(int)>
QString text(KxUpdater& facade, int oven)
{
    return (facade.*getter)(oven);
}

// Reads the oven type number and turns it into a model name through modelName.
QString model(KxUpdater& facade, int oven)
{
    return modelName(facade.getOvenType(oven));
}

struct ModelName
{
    int ovenType;
    const char* name;
};

// Type 5 has no row, so modelName(5) returns "5".
const ModelName mcModelNames[] = {
    {1, "BRENVEX 300 A"}, {2, "BRENVEX 300 AP"}, {3, "PLORINAX 300 AS"}, {4, "TOPAZ.GLOW"}, {6, "PLORINAX 310 AS"},
};

struct Edition
{
    int guiType;
    const char* deviceType;
    const char* edition;
};

// Looked up by the pair of GUI type and device type; a GUI type with no rows, such as 3, always
// yields an empty string.
const Edition mcEditions[] = {
    {0, "Prestiva", "prestiva"},   {0, "Medira", "prestiva"},   {0, "Medira2", "medira"},
    {1, "Prestiva", "TOPAZ.GLOW"}, {1, "Medira", "TOPAZ.GLOW"}, {1, "Medira2", "TOPAZ.GLOW Helmquist"},
    {2, "Prestiva", "prestiva2"},  {2, "Medira", "prestiva2"},
};

} // namespace

const OvenFigure mcOvenFigures[] = {
    {" Revision:                    ", text<&KxUpdater::getOvenSoftwareVersion>},
    {" Name:                        ", text<&KxUpdater::getOvenName>},
    {" Serial:                      ", text<&KxUpdater::getOvenSerialNumber>},
    {" Type:                        ", model},
    {" Operating Hours:             ", number<&KxUpdater::getOvenOpMinutes>},
    {" Burning Hours:               ", number<&KxUpdater::getOvenBurningMinutes>},
    {" Muffel Burning Hours:        ", number<&KxUpdater::getOvenBurningMinutesMuffel>},
    {" Number of Programs:          ", number<&KxUpdater::getOvenNumberOfProgram>},
    {" User Temperature Offset:     ", number<&KxUpdater::getOvenUserTempOffset>},
    {" Factory Temperature Offset:  ", number<&KxUpdater::getOvenFacTempOffset>},
    {" Number of Vacuum Programs:   ", number<&KxUpdater::getOvenNumberOfProgramVac>},
    {" Number of Press Programs:   ", number<&KxUpdater::getOvenNumberOfProgramPress>},
    {" Number of Sinter Programs:   ", number<&KxUpdater::getOvenNumberOfProgramSinter>},
    {" Number of Speed Programs:    ", number<&KxUpdater::getOvenNumberOfProgramSinterSpeed>},
    {" Number of Clean Programs:    ", number<&KxUpdater::getOvenNumberOfProgramCleanFiring>},
    {" Number of Temp. Justage:     ", number<&KxUpdater::getOvenNumberOfProgramTempJustage>},
    {" Date last Clean Firing:      ", text<&KxUpdater::getDateCleanFiring>},
    {" Date last Temp. Justage:     ", text<&KxUpdater::getDateTempJustage>},
    {" Date last Vacuum Justage:    ", text<&KxUpdater::getDateVacJustage>},
    {" Date initial commissioning:  ", text<&KxUpdater::getDateFirstRun>},
    {" Vacuum calibration value:    ", number<&KxUpdater::getOvenVacuumCalibration>},
};

// Derived from the array's size, so adding a row to mcOvenFigures updates the count.
const int mciOvenFigureCount = sizeof(mcOvenFigures) / sizeof(mcOvenFigures[0]);

QString modelName(int ovenType)
{
    for (const ModelName& row : mcModelNames) {
        if (row.ovenType == ovenType)
            return QString::fromLatin1(row.name);
    }
    return QString::number(ovenType);
}

QString editionText(int guiType, const QString& deviceType)
{
    for (const Edition& row : mcEditions) {
        // The device type must match a row's text exactly, case included; the first matching row
        // wins.
        if (row.guiType == guiType && deviceType == QLatin1String(row.deviceType))
            return QString::fromLatin1(row.edition);
    }
    return QString();
}

} // namespace ServiceDataTables
