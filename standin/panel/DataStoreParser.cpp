#include "standin/panel/DataStoreParser.h"

namespace {

QString& presetDeviceType()
{
    static QString deviceType;
    return deviceType;
}

int& presetGuiType()
{
    static int guiType = 0;
    return guiType;
}

} // namespace

DataStoreParser::DataStoreParser(QObject* parent)
    : QObject(parent)
    , m_deviceType(presetDeviceType())
    , m_guiType(presetGuiType())
    , m_showStatus(false)
{}

void DataStoreParser::registerQmlTypes() {}

void DataStoreParser::presetSettings(const QString& deviceType, int guiType)
{
    presetDeviceType() = deviceType;
    presetGuiType() = guiType;
}
