/*
 * Loads the schema set into the data engine and reads up to mciProgramStoreSize stored running
 * programs from numbered JSON files below the mapped "/ovendata/log/". For each position it keeps
 * the document, its top-level member name and a program holder built over them. The getters give a
 * position's curve name and kind objects, and an empty result for an empty or out-of-range
 * position. The device and GUI type presets are function statics, so presetSettings() can run
 * before any parser exists, and each new parser copies them.
 */
#include "standin/panel/DataStoreParser.h"

#include "platform/SystemPaths.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QtQml>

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

// The presets are copied here, so a later presetSettings() changes only parsers created
// afterwards.
DataStoreParser::DataStoreParser(QObject* parent)
    : QObject(parent)
    , m_deviceType(presetDeviceType())
    , m_guiType(presetGuiType())
    , m_showStatus(false)
{
    // Every position starts null, so the destructor and clearProgramStoreAt can delete any slot.
    mpProgramStore.fill(nullptr);
}

DataStoreParser::~DataStoreParser()
{
    // The programs go before the documents, the parser and the log they
    // work on.
    for (int position = 0; position < mciProgramStoreSize; ++position)
        clearProgramStoreAt(position);
}

bool DataStoreParser::loadSchemas(const QString& folder)
{
    return m_engine.loadXsdCollection(folder);
}

void DataStoreParser::presetSettings(const QString& deviceType, int guiType)
{
    presetDeviceType() = deviceType;
    presetGuiType() = guiType;
}

const char* const DataStoreParser::mcszProgramStoreLocationFolder = "/ovendata/log/";
// Example: position 3 gives "/ovendata/log/storedProgram03.json" before the path mapping; %02u
// pads to two digits.
const char* const DataStoreParser::mcszProgramStoreFileNameFmt = "%sstoredProgram%02u.json";

// Each id stays -1 until registerQmlTypes() stores the id that qmlRegisterUncreatableType returns.
int DataStoreParser::miRegisterProgram = -1;
int DataStoreParser::miRegisterDry = -1;
int DataStoreParser::miRegisterSinter = -1;
int DataStoreParser::miRegisterSingle = -1;
int DataStoreParser::miRegisterDouble = -1;
int DataStoreParser::miRegisterPress = -1;

void DataStoreParser::registerQmlTypes()
{
    // QML can use these types as property values but cannot create them; an attempt reports this
    // reason text.
    const QString reason = QStringLiteral("unexpected error");
    miRegisterProgram =
        qmlRegisterUncreatableType<AutoGenIf_Program>("AutoGenIf_Program", 1, 0, "AutoGenIf_Program", reason);
    miRegisterDry = qmlRegisterUncreatableType<AutoGenIf_Dry>("AutoGenIf_Dry", 1, 0, "AutoGenIf_Dry", reason);
    miRegisterSinter =
        qmlRegisterUncreatableType<AutoGenIf_Sinter>("AutoGenIf_Sinter", 1, 0, "AutoGenIf_Sinter", reason);
    miRegisterSingle =
        qmlRegisterUncreatableType<AutoGenIf_Single>("AutoGenIf_Single", 1, 0, "AutoGenIf_Single", reason);
    miRegisterDouble =
        qmlRegisterUncreatableType<AutoGenIf_Double>("AutoGenIf_Double", 1, 0, "AutoGenIf_Double", reason);
    miRegisterPress = qmlRegisterUncreatableType<AutoGenIf_Press>("AutoGenIf_Press", 1, 0, "AutoGenIf_Press", reason);
}

void DataStoreParser::retrieveProgramStores()
{
    // Each position is read on its own; a failure at one position does not stop the others and is
    // not reported.
    for (int position = 0; position < mciProgramStoreSize; ++position)
        retrieveProgramStoreAt(position);
}

bool DataStoreParser::retrieveProgramStoreAt(int iStorePos)
{
    // Out-of-range positions are rejected before any file access.
    if (iStorePos < 0 || iStorePos >= mciProgramStoreSize)
        return false;
    const QString fileName = platform::SystemPaths::map(
        QString::asprintf(mcszProgramStoreFileNameFmt, mcszProgramStoreLocationFolder, unsigned(iStorePos)));
    QFile file(fileName);
    // A missing or unreadable file gives false and leaves whatever the position held before.
    if (!file.exists() || !file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    QByteArray bytes = file.readAll();
    file.close();
    // Everything from the first NUL byte on is cut off, so a file that is padded with zeros after
    // its JSON still parses.
    const int zero = bytes.indexOf('\0');
    if (zero >= 0)
        bytes.truncate(zero);
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    // A parse error also keeps the earlier program of this position.
    if (error.error != QJsonParseError::NoError)
        return false;

    // From here on the old program is gone: a document that is not an object with exactly one
    // member (an array gives an empty object) leaves the position empty and gives false.
    clearProgramStoreAt(iStorePos);
    const QJsonObject top = document.object();
    if (top.size() != 1)
        return false;
    // The owner's user node holds one material with the one program.
    m_programDocuments[iStorePos] = top;
    // The holder is given the addresses of this position's document and node name, so these
    // members must outlive it.
    m_programNodes[iStorePos] = top.begin().key();
    mpProgramStore[iStorePos] =
        new AutoGenIf_Program(&m_programDocuments[iStorePos], &m_engine, &m_log, &m_programNodes[iStorePos],
                              &m_programMaterialIndex, &m_programIndex, this, true, 1);
    mpProgramStore[iStorePos]->boxIntoClassMemberFromDataObject();
    return true;
}

void DataStoreParser::clearProgramStoreAt(int iStorePos)
{
    // Deleting null does nothing, so an empty position is cleared the same way, and resetting the
    // pointer makes a second clear harmless.
    delete mpProgramStore[iStorePos];
    mpProgramStore[iStorePos] = nullptr;
    m_programDocuments[iStorePos] = QJsonObject();
    m_programNodes[iStorePos].clear();
}

AutoGenIf_Program* DataStoreParser::storedProgram(int iStorePos) const
{
    // An out-of-range position gives null, just as an empty one does; every getter below relies on
    // this.
    if (iStorePos < 0 || iStorePos >= mciProgramStoreSize)
        return nullptr;
    return mpProgramStore[iStorePos];
}

QString DataStoreParser::getStoreCurveNameAt(int iStorePos) const
{
    const AutoGenIf_Program* program = storedProgram(iStorePos);
    // An empty or out-of-range position gives an empty, not a null, string.
    return program ? program->getCurveName() : QStringLiteral("");
}

// This getter and the four after it give null for an empty or out-of-range position.
AutoGenIf_Double* DataStoreParser::getStoreDoubleCurveAt(int iStorePos) const
{
    const AutoGenIf_Program* program = storedProgram(iStorePos);
    return program ? program->curveDouble() : nullptr;
}

AutoGenIf_Dry* DataStoreParser::getStoreDryCurveAt(int iStorePos) const
{
    const AutoGenIf_Program* program = storedProgram(iStorePos);
    return program ? program->curveDry() : nullptr;
}

AutoGenIf_Press* DataStoreParser::getStorePressCurveAt(int iStorePos) const
{
    const AutoGenIf_Program* program = storedProgram(iStorePos);
    return program ? program->curvePress() : nullptr;
}

AutoGenIf_Single* DataStoreParser::getStoreSingleCurveAt(int iStorePos) const
{
    const AutoGenIf_Program* program = storedProgram(iStorePos);
    return program ? program->curveSingle() : nullptr;
}

AutoGenIf_Sinter* DataStoreParser::getStoreSinterCurveAt(int iStorePos) const
{
    const AutoGenIf_Program* program = storedProgram(iStorePos);
    return program ? program->curveSinter() : nullptr;
}
