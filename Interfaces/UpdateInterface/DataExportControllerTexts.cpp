// The service-data texts: DeviceData.txt, WorkData.txt and UserInfo.txt.
// Every line ends with CR LF; the files are written in UTF-8.

#include "Interfaces/UpdateInterface/DataExportController.h"

#include "Interfaces/UpdateInterface/PlatformTools.h"
#include "Interfaces/UpdateInterface/ServiceDataTables.h"
#include "SystemAccess/FSLib/AtomicFileHelpers.h"
#include "panel/KxUpdater.h"
#include "platform/SystemPaths.h"

#include <QDebug>
#include <QFile>
#include <QTextStream>

namespace {

// Written after every line and alone for the blank lines that separate blocks.
const char* const mcszLineEnd = "\r\n";
// Slots 0 to 3 each get a block, connected or not, so every file has four blocks.
const int mciOvenSlots = 4;
// This must match the path in the stick file, where startAllDataArchive archives it as
// UserInfo.txt when it exists.
const char* const mcszUserInfoFile = "/tmp/UserInfo.txt";

// These are key paths for setting(). With no parser or no key, the value reads as an empty string
// or 0.
const QStringList mcqslRevisionKeys{"Settings", "Current", "SWVersionQLum", "BuildDate"};
const QStringList mcqslSerialKeys{"Settings", "Current", "PanelSerial", "@"};
const QStringList mcqslGuiTypeKeys{"Settings", "Current", "GuiType", "@"};
const QStringList mcqslDeviceTypeKeys{"Settings", "Current", "DeviceType", "@"};
const QStringList mcqslFirstCommissioningKeys{"Settings", "Current", "ValueText1", "@"};

// Opens a new file at the file's name with a UTF-8 stream on it. The names
// are on the stick and in /tmp: whatever stands there (an earlier file, a
// link, a FIFO) is replaced, never written through; a folder fails.
bool openText(QFile& file, QTextStream& out)
{
    // On failure no stream is bound; the callers return EDR_FileError or false.
    if (!OpenFreshFile(file))
        return false;
    out.setDevice(&file);
    out.setCodec("UTF-8");
    return true;
}

// False, with the file removed, when a write, the flush or the close
// failed, as on a full stick.
bool closeText(QFile& file, QTextStream& out)
{
    out.flush();
    const bool closed = CloseFreshFile(file, out.status() == QTextStream::Ok);
    // The sync runs whether or not the close succeeded.
    PlatformTools::runSync();
    return closed;
}

QString slotText(int oven)
{
    // Slots are zero-based as written: slot 0 prints "Oven 0".
    return QStringLiteral("Oven ") + QString::number(oven);
}

} // namespace

DataExportController::ExportDataResult DataExportController::writeDeviceData(QString path)
{
    QFile file(path);
    QTextStream out;
    if (!openText(file, out))
        return EDR_FileError;
    // Read once here and handed to writePanelBlock after the four oven blocks.
    const QString revision = setting(mcqslRevisionKeys).toString();
    for (int oven = 0; oven < mciOvenSlots; ++oven)
        writeOvenBlock(out, oven);
    writePanelBlock(out, revision);
    // On failure, startAllDataArchive leaves DeviceData.txt out of the archive and reports
    // EDR_MinOneFailed.
    return closeText(file, out) ? EDR_Success : EDR_FileError;
}

// The figures the panel last received from the oven; the configuration is
// not asked for again.
void DataExportController::writeOvenBlock(QTextStream& out, int oven)
{
    KxUpdater* const facade = KxUpdater::instance();
    if (!facade->isOvenAvailable(oven)) {
        // An absent slot gives "Oven 1", thirty spaces and "Not connected", then a blank line.
        out << slotText(oven) << QString(30, QLatin1Char(' ')) << "Not connected" << mcszLineEnd << mcszLineEnd;
        return;
    }
    // There is one line per table entry, in table order: the slot text, the entry's label, then
    // the value its read function takes from the facade.
    for (int line = 0; line < ServiceDataTables::mciOvenFigureCount; ++line) {
        const ServiceDataTables::OvenFigure& figure = ServiceDataTables::mcOvenFigures[line];
        out << slotText(oven) << figure.label << figure.read(*facade, oven) << mcszLineEnd;
    }
    out << mcszLineEnd;
}

void DataExportController::writePanelBlock(QTextStream& out, const QString& revision)
{
    out << "qLum Revision:                      " << revision << mcszLineEnd;
    out << "qLum Serial:                        " << setting(mcqslSerialKeys).toString() << mcszLineEnd;
    writeEditionLines(out);
    out << "qLum initial commissioning:         " << setting(mcqslFirstCommissioningKeys).toString() << mcszLineEnd;
}

void DataExportController::writeEditionLines(QTextStream& out)
{
    // A non-empty edition text replaces both raw lines with a single DeviceType line. With no
    // parser, editionText receives 0 and an empty string.
    const QString edition =
        ServiceDataTables::editionText(setting(mcqslGuiTypeKeys).toInt(), setting(mcqslDeviceTypeKeys).toString());
    if (!edition.isEmpty()) {
        out << "qLum DeviceType:                    " << edition << mcszLineEnd;
        return;
    }
    // The fallback writes GuiType as its raw string and not as the number passed to editionText.
    out << "qLum GuiType:                       " << setting(mcqslGuiTypeKeys).toString() << mcszLineEnd;
    out << "qLum DeviceType:                    " << setting(mcqslDeviceTypeKeys).toString() << mcszLineEnd;
}

DataExportController::ExportDataResult DataExportController::writeWorkData(QString path)
{
    QFile file(path);
    QTextStream out;
    if (!openText(file, out))
        return EDR_FileError;
    for (int oven = 0; oven < mciOvenSlots; ++oven)
        writeWorkBlock(out, oven);
    return closeText(file, out) ? EDR_Success : EDR_FileError;
}

// The figures held when the request for the oven's configuration is sent;
// its reply updates them afterwards.
void DataExportController::writeWorkBlock(QTextStream& out, int oven)
{
    KxUpdater* const facade = KxUpdater::instance();
    if (!facade->isOvenAvailable(oven)) {
        out << slotText(oven) << ":    Not connected" << mcszLineEnd << mcszLineEnd;
        return;
    }
    // A false answer gives a "Not Data" block for the slot instead of its figures.
    if (!facade->loadActualConfig(oven)) {
        out << slotText(oven) << ":    Not Data" << mcszLineEnd << mcszLineEnd;
        return;
    }
    out << slotText(oven) << ":" << mcszLineEnd;
    // The four figures are written as the facade returns them, each on its own CR LF line.
    out << "Operating Hours:      " << facade->getOvenOpMinutes(oven) << mcszLineEnd;
    out << "Burning Hours:        " << facade->getOvenBurningMinutes(oven) << mcszLineEnd;
    out << "Muffel Burning Hours: " << facade->getOvenBurningMinutesMuffel(oven) << mcszLineEnd;
    out << "Number of Programs:   " << facade->getOvenNumberOfProgram(oven) << mcszLineEnd;
    out << mcszLineEnd;
}

// The oven argument is ignored; all four slots are always written.
DataExportController::ExportDataResult DataExportController::exportDeviceData(int /*oven*/)
{
    if (!hasStick())
        return EDR_NoStick;
    // The stick check comes first; after that, writeDeviceData's result is returned unchanged.
    return writeDeviceData(platform::SystemPaths::map(DEVICE_DATA_FILE));
}

DataExportController::ExportDataResult DataExportController::exportWorkingData(int /*oven*/)
{
    if (!hasStick())
        return EDR_NoStick;
    return writeWorkData(platform::SystemPaths::map(WORK_DATA_FILE));
}

bool DataExportController::exportUserInfo(QString company, QString street, QString houseNumber, QString postalCode,
                                          QString city, QString country, QString contactPerson, QString phone,
                                          QString email, QString fax, bool receiveOffers, QString additionalInfo)
{
    qDebug() << "Export user info...";
    // The file goes to the panel's temporary folder, not to the stick; exportAllData and
    // exportAllDataLocal pick it up from there.
    QFile file(platform::SystemPaths::map(QLatin1String(mcszUserInfoFile)));
    QTextStream out;
    if (!openText(file, out))
        return false;
    // Empty QString entries become blank lines. Street and house number share one line, joined by
    // a space. The additional info goes on its own line below its label.
    const QStringList lines{QStringLiteral("Company:  ") + company,
                            QStringLiteral("Street:  ") + street + QLatin1Char(' ') + houseNumber,
                            QStringLiteral("Postal Code:  ") + postalCode,
                            QStringLiteral("City:  ") + city,
                            QStringLiteral("Country:  ") + country,
                            QString(),
                            QStringLiteral("Contact Person:  ") + contactPerson,
                            QStringLiteral("Phone:  ") + phone,
                            QStringLiteral("Email:  ") + email,
                            QStringLiteral("Fax:  ") + fax,
                            QString(),
                            QStringLiteral("Additonal info:  "),
                            additionalInfo,
                            QString(),
                            QStringLiteral("Receive OZRI offers and news: ") +
                                QLatin1String(receiveOffers ? "Yes" : "No")};
    for (const QString& line : lines)
        out << line << mcszLineEnd;
    // False when any write, the flush or the close failed; the file is then gone.
    return closeText(file, out);
}
