#pragma once

#include <QString>

class KxUpdater;

// The fixed parts of the service-data texts as tables.
namespace ServiceDataTables {

// One line of an available oven's block in DeviceData.txt: its label and
// the figure from the facade, as written.
struct OvenFigure
{
    const char* label;
    QString (*read)(KxUpdater& facade, int oven);
};

// The 21 lines in their order.
extern const OvenFigure mcOvenFigures[];
extern const int mciOvenFigureCount;

// The model name for the facade's oven type; the number itself for a type
// without one.
QString modelName(int ovenType);

// The edition text for the GUI type and the device type; empty when the
// panel block names both instead.
QString editionText(int guiType, const QString& deviceType);

} // namespace ServiceDataTables
