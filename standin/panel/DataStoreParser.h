#pragma once

#include "DataKeeping/Access/EventLog.h"
#include "Interfaces/DataInterface/Generated/AutoGenIf_Program.h"
#include "Interfaces/DataInterface/OZRIValidator.h"
#include "standin/panel/StoredProgramParser.h"

#include <QJsonObject>
#include <QObject>
#include <QString>

#include <array>

// Stand-in for the data store's parser: the QML context object
// "datastoreInterface". It reads no settings; the device type and GUI type
// it reports are the preset values ("" and 0 unless presetSettings() set
// others before the parser was created). It keeps the stored running
// programs: four store positions, one per oven index, each empty or holding
// the program read back from the position's file: the file's document (the
// owner's user node over one material with one program element), held by
// the position, and a program object over it (user node the document's one
// top key, material 0, program 0, key prefix on, skip level 1), with the
// engine's parser over the schema set that loadSchemas read.
class DataStoreParser : public QObject
{
    Q_OBJECT

public:
    explicit DataStoreParser(QObject* parent = nullptr);
    ~DataStoreParser() override;

    // Registers the program holder and the five kind objects for QML as
    // uncreatable types (module and name the class name, version 1.0).
    static void registerQmlTypes();
    // The values that parsers created from now on report as the settings'
    // device type and GUI type.
    static void presetSettings(const QString& deviceType, int guiType);

    QString getDeviceType() const { return m_deviceType; }
    int getGuiType() const { return m_guiType; }
    void setShowStatus(bool showStatus) { m_showStatus = showStatus; }
    bool getShowStatus() const { return m_showStatus; }

    // Loads the schema set of the folder for the writes of the stored
    // programs; false, with the engine's reports in the log, when it could
    // not. Reading the stored programs needs no schemas.
    bool loadSchemas(const QString& folder);
    // The collector of the data engine's reports.
    EventLog& eventLog() { return m_log; }

    // The stored running programs.
    static const char* const mcszProgramStoreLocationFolder;
    static const char* const mcszProgramStoreFileNameFmt;
    static constexpr int mciProgramStoreSize = 4;
    // Reads the four store positions from their files.
    void retrieveProgramStores();

public slots:
    // Reads store position iStorePos (0 to 3) from its file. A missing or
    // unreadable file or a parse error leaves the position as it was; a
    // document without exactly one top-level member (the owner's user node)
    // empties it. Otherwise the position holds the document and a program
    // object over it, boxed in: true, also when the program element names
    // no kind (the curve name is then a null text).
    bool retrieveProgramStoreAt(int iStorePos);
    // The stored program's curve name: "" for an empty position or one
    // outside 0 to 3, a null text when its curve is not loaded.
    QString getStoreCurveNameAt(int iStorePos) const;
    // The stored program's curve object when its kind is the named one,
    // else null.
    AutoGenIf_Double* getStoreDoubleCurveAt(int iStorePos) const;
    AutoGenIf_Dry* getStoreDryCurveAt(int iStorePos) const;
    AutoGenIf_Press* getStorePressCurveAt(int iStorePos) const;
    AutoGenIf_Single* getStoreSingleCurveAt(int iStorePos) const;
    AutoGenIf_Sinter* getStoreSinterCurveAt(int iStorePos) const;

private:
    // The program of the position; null when it is empty or out of range.
    AutoGenIf_Program* storedProgram(int iStorePos) const;
    void clearProgramStoreAt(int iStorePos);

    static int miRegisterProgram;
    static int miRegisterDry;
    static int miRegisterSinter;
    static int miRegisterSingle;
    static int miRegisterDouble;
    static int miRegisterPress;

    EventLog m_log{false};
    OZRIValidator m_validator{&m_log};
    StoredProgramParser::Documents m_programDocuments;
    StoredProgramParser m_engine{&m_log, &m_validator, &m_programDocuments};
    std::array<QString, mciProgramStoreSize> m_programNodes;
    // Every stored document holds its one program at material 0, program 0.
    int m_programMaterialIndex = 0;
    int m_programIndex = 0;
    std::array<AutoGenIf_Program*, mciProgramStoreSize> mpProgramStore;
    QString m_deviceType;
    int m_guiType;
    bool m_showStatus;
};
