#include "panel/oven/KxUpdateManager.h"

#include "panel/DownloadFolder.h"
#include "panel/UpdateFilePatterns.h"
#include "panel/oven/KxOvenEvent.h"
#include "panel/oven/KxOvenStatemachine.h"
#include "panel/oven/OvenValueSource.h"
#include "platform/SystemPaths.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QStringList>

namespace {

// The facade's oven types that choose their own update files.
constexpr int ciQuadrell = 4;
constexpr int ciQuadrellBrenvex = 5;
constexpr int ciQuadrellPlorinax = 6;


int ovenTypeOf(int oven)
{
    OvenValueSource* source = OvenValueSource::instance();
    return source ? source->getOvenType(oven) : 0;
}

// The executable update files of the folder, the greatest name first.
QStringList listUpdateFiles(const QString& folder)
{
    // Wildcards, matched without regard to case. A "??" before a '-' is split
    // from it, as it would otherwise read as a trigraph.
    const QStringList filters = {QStringLiteral("update-??????.vac"),
                                 QStringLiteral("update-mainboard-v?????"
                                                "-*.bin"),
                                 QStringLiteral("update-mainboard-v??????"
                                                "-*.bin"),
                                 QStringLiteral("update-??????"
                                                "-user.furnace")};
    const QDir dir(platform::SystemPaths::map(folder));
    return dir.entryList(filters, QDir::Files | QDir::Executable, QDir::Name | QDir::Reversed);
}

// Whether the name is an update file for an oven of that facade type.
bool fitsOvenType(int ovenType, const QString& name)
{
    switch (ovenType) {
    case ciQuadrell:
        return UpdateFilePatterns::matches(UpdateFilePatterns::MainBoard, name) ||
               UpdateFilePatterns::matches(UpdateFilePatterns::VacuumFactory, name) ||
               UpdateFilePatterns::matches(UpdateFilePatterns::SinteringFactory, name);
    case ciQuadrellBrenvex:
        return UpdateFilePatterns::matches(UpdateFilePatterns::User, name) ||
               UpdateFilePatterns::matches(UpdateFilePatterns::VacuumFactory, name);
    case ciQuadrellPlorinax:
        return UpdateFilePatterns::matches(UpdateFilePatterns::User, name) ||
               UpdateFilePatterns::matches(UpdateFilePatterns::SinteringFactory, name);
    default:
        return UpdateFilePatterns::matches(UpdateFilePatterns::VacuumOven, name);
    }
}

// The first listed name that fits the oven; the search of the USB stick for
// a sintering oven of the new line logs what it tests and takes.
QString findIn(const QString& folder, int oven, bool logSinteringSearch)
{
    const QStringList names = listUpdateFiles(folder);
    for (const QString& name : names) {
        const int ovenType = ovenTypeOf(oven);
        const bool logged = logSinteringSearch && ovenType == ciQuadrellPlorinax;
        if (logged)
            qDebug().noquote() << QStringLiteral("list: ") + names.join(QStringLiteral(", "));
        if (fitsOvenType(ovenType, name)) {
            if (logged)
                qDebug().noquote() << QStringLiteral("file! ") + name;
            return name;
        }
    }
    return QString();
}

} // namespace

const QString KxUpdateManager::USB_PATH = QStringLiteral("/media/sda1/");

KxUpdateManager* KxUpdateManager::s_instance = nullptr;

KxUpdateManager* KxUpdateManager::instance()
{
    if (!s_instance)
        s_instance = new KxUpdateManager();
    return s_instance;
}

KxUpdateManager::KxUpdateManager() = default;

QString KxUpdateManager::findUpdateFile(int oven)
{
    return findIn(USB_PATH, oven, true);
}

QString KxUpdateManager::findUpdateFileLocal(int oven)
{
    return findIn(QString::fromLatin1(DownloadFolder::path), oven, false);
}

void KxUpdateManager::sendUpdateEvent(int oven)
{
    KxOvenStatemachine* machine = KxOvenStatemachine::getInstance(oven);
    if (!machine)
        return;
    KxOvenEvent event(KxOvenEvent::StartUpdate);
    QCoreApplication::sendEvent(machine, &event);
}
