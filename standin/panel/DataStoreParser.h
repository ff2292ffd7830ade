#pragma once

#include "standin/panel/AutoGenIf_Double.h"
#include "standin/panel/AutoGenIf_Dry.h"
#include "standin/panel/AutoGenIf_Press.h"
#include "standin/panel/AutoGenIf_Program.h"
#include "standin/panel/AutoGenIf_Single.h"
#include "standin/panel/AutoGenIf_Sinter.h"

#include <QObject>
#include <QString>

#include <array>

// Stand-in for the data store's parser: the QML context object
// "datastoreInterface". It reads no settings; the device type and GUI type
// it reports are the preset values ("" and 0 unless presetSettings() set
// others before the parser was created). It keeps the stored running
// programs: four store positions, one per oven index, each empty or holding
// the program read back from the position's file.
class DataStoreParser : public QObject
{
    Q_OBJECT

public:
    explicit DataStoreParser(QObject* parent = nullptr);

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
    // empties it. True when the position now holds the file's program.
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
    template <class Kind> Kind* storeCurveAt(int iStorePos, int kind) const;
    void clearProgramStoreAt(int iStorePos);

    static int miRegisterProgram;
    static int miRegisterDry;
    static int miRegisterSinter;
    static int miRegisterSingle;
    static int miRegisterDouble;
    static int miRegisterPress;

    std::array<AutoGenIf_Program*, mciProgramStoreSize> mpProgramStore;
    QString m_deviceType;
    int m_guiType;
    bool m_showStatus;
};
