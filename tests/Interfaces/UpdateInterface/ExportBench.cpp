/*
 * Builds and tears down the rig for data-export tests, and gives them file, wait and tar helpers.
 * The constructor takes over the file-system sync hook and makes the updater instance. It then has
 * the platform record syncs and builds the controller with a spy on its progress signal; the
 * destructor undoes these steps in reverse. Settings reach the parser as one nested map that
 * replaces whatever it held. The wait helpers pump the Qt event loop until the spy's recorded
 * values meet a condition or the time runs out.
 */
#include "tests/Interfaces/UpdateInterface/ExportBench.h"

#include "panel/CoreLinkConfig.h"
#include "panel/CoreLinkTiming.h"
#include "panel/KxUpdater.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QVariantMap>

namespace {

QVariantMap value(const QVariant& value)
{
    // Puts the value under the single key "@"; setSettings wraps every leaf this way except the
    // build date.
    return QVariantMap{{QStringLiteral("@"), value}};
}

QByteArray runTar(const QStringList& arguments)
{
    QProcess tar;
    tar.start(QStringLiteral("tar"), arguments);
    // The wait's result is not checked, so the caller gets whatever tar printed within the 60 s.
    tar.waitForFinished(60000);
    return tar.readAllStandardOutput();
}

} // namespace

ExportBench::ExportBench()
    : mPreviousSync(platform::FileSystemSync::setFunction(nullptr))
{
    KxUpdater::createInstance(CoreLinkConfig{"0", "127.0.0.1"}, CoreLinkTiming());
    platformRoot.platform().recordFileSystemSyncs();
    controller = std::make_unique<DataExportController>(&engine, &parser);
    // Attached straight after the controller is built, so every progress emission from then on is
    // captured.
    progressSpy = std::make_unique<QSignalSpy>(controller.get(), &DataExportController::processProgressChanged);
}

ExportBench::~ExportBench()
{
    // The spy goes first because it watches the controller's signal. The sync function is restored
    // last, after the controller is gone.
    progressSpy.reset();
    controller.reset();
    platform::FileSystemSync::setFunction(mPreviousSync);
}

void ExportBench::setSettings(const PanelSettings& settings)
{
    const QVariantMap current{
        {QStringLiteral("GuiType"), value(settings.guiType)},
        {QStringLiteral("DeviceType"), value(settings.deviceType)},
        {QStringLiteral("PanelSerial"), value(settings.serial)},
        {QStringLiteral("ValueText1"), value(settings.firstCommissioning)},
        {QStringLiteral("SWVersionQLum"), QVariantMap{{QStringLiteral("BuildDate"), settings.buildDate}}},
    };
    // Replaces the whole root, so an earlier call leaves nothing behind. With the defaults,
    // PanelSerial sits at Settings/Current/PanelSerial/"@" = "P-0815".
    parser.setRootSettings(
        QVariantMap{{QStringLiteral("Settings"), QVariantMap{{QStringLiteral("Current"), current}}}});
}

void ExportBench::clearSettings()
{
    parser.setRootSettings(QVariantMap());
}

bool ExportBench::write(const QString& systemPath, const QByteArray& content) const
{
    const QString file = path(systemPath);
    // Creates the missing parent folders below the root first.
    QDir().mkpath(QFileInfo(file).absolutePath());
    QFile out(file);
    // True only if every byte was written. Empty content gives 0 == 0, so an empty file counts as
    // success.
    return out.open(QIODevice::WriteOnly) && out.write(content) == content.size();
}

QByteArray ExportBench::read(const QString& systemPath) const
{
    QFile in(path(systemPath));
    // A missing or unreadable file gives an empty array, which looks the same as an empty file.
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
}

bool ExportBench::processUntil(const std::function<bool()>& condition, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    // The condition is checked before any events run, so a condition that already holds returns
    // true at once.
    while (!condition()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        // Each pass runs for at most 20 ms before the timeout is checked again, so the wait may
        // overrun by about one pass.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

QList<int> ExportBench::progress() const
{
    QList<int> values;
    // Each spy entry holds the arguments of one emission; the first is the progress value.
    for (const QList<QVariant>& arguments : *progressSpy)
        values.append(arguments.at(0).toInt());
    return values;
}

QList<int> ExportBench::waitForProgress(int count, int timeoutMs)
{
    // A timeout is not reported, so the list may hold fewer than count values.
    processUntil([&] { return progressSpy->count() >= count; }, timeoutMs);
    return progress();
}

QList<int> ExportBench::waitForArchive(int timeoutMs)
{
    processUntil(
        [&] {
            const QList<int> values = progress();
            // Stops on a final value: [10, 50, 100] ends the wait, and so does [10, -1]. [10, 50]
            // keeps waiting.
            return !values.isEmpty() && (values.last() == 100 || values.last() == -1);
        },
        timeoutMs);
    return progress();
}

int ExportBench::logCount(const QString& line) const
{
    return platformRoot.logLines().count(line);
}

QStringList tarEntries(const QString& archive)
{
    // Splitting drops the empty part after the trailing newline.
    return QString::fromUtf8(runTar({QStringLiteral("-tf"), archive})).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QByteArray tarEntryBytes(const QString& archive, const QString& entry)
{
    // -O sends the extracted entry to stdout instead of the disk.
    return runTar({QStringLiteral("-xOf"), archive, entry});
}
