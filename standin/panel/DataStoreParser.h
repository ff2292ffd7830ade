#pragma once

#include <QObject>
#include <QString>

// Stand-in for the data store's parser: the QML context object
// "datastoreInterface". It reads no settings; the device type and GUI type
// it reports are the preset values ("" and 0 unless presetSettings() set
// others before the parser was created).
class DataStoreParser : public QObject
{
    Q_OBJECT

public:
    explicit DataStoreParser(QObject* parent = nullptr);

    // Registers the data store's types for QML; there are none yet.
    static void registerQmlTypes();
    // The values that parsers created from now on report as the settings'
    // device type and GUI type.
    static void presetSettings(const QString& deviceType, int guiType);

    QString getDeviceType() const { return m_deviceType; }
    int getGuiType() const { return m_guiType; }
    void setShowStatus(bool showStatus) { m_showStatus = showStatus; }
    bool getShowStatus() const { return m_showStatus; }

private:
    QString m_deviceType;
    int m_guiType;
    bool m_showStatus;
};
