// A short walk through the file library: atomic saves, the repair of an
// interrupted save, and packing a folder into a tar archive and back.

#include "SystemAccess/FSLib/ArchiveIn.h"
#include "SystemAccess/FSLib/ArchiveOut.h"
#include "SystemAccess/FSLib/AtomicFileHelpers.h"
#include "SystemAccess/FSLib/IArchiveOwner.h"
#include "SystemAccess/FSLib/PersistentFileLayer.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// Prints each archive entry with a verb, so the packing and extraction steps show which paths they
// touched; text messages are dropped.
class PrintingOwner : public IArchiveOwner
{
public:
    explicit PrintingOwner(const char* verb)
        : m_verb(verb)
    {}
    void onEntry(const char* path) override { std::printf("    %s %s\n", m_verb, path); }
    void onText(const QString&) override {}

private:
    const char* m_verb;
};

// Installed as Qt's message handler: drops debug messages and writes every other kind to stderr.
void quietDebugOutput(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type != QtDebugMsg)
        std::fprintf(stderr, "%s\n", qPrintable(message));
}

void listTree(const QString& root)
{
    // Walks every file below root recursively; the paths are sorted so the listing does not depend
    // on directory order.
    QDirIterator it(root, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    QStringList files;
    while (it.hasNext())
        files << QDir(root).relativeFilePath(it.next());
    files.sort();
    for (const QString& file : files)
        std::printf("    %s (%lld bytes)\n", qPrintable(file), QFileInfo(root + "/" + file).size());
}

bool saveSamples(const QString& data)
{
    QDir().mkpath(data + "/users/admin");
    const char* settings = "<settings><language>en</language><brightness>80</brightness></settings>\n";
    const char* program = "<program><name>Glaze 930</name><phases>6</phases></program>\n";
    std::printf("1. Saving files atomically into %s\n", qPrintable(data));
    // Each save must return 0, and && stops at the first failure, leaving the later files unsaved.
    // The binary curve passes true as its last argument, unlike the two XML files.
    return SaveFileAtomicHelper(data + "/settings.xml", settings, 0, false) == 0 &&
           SaveFileAtomicHelper(data + "/users/admin/program.xml", program, 0, false) == 0 &&
           SaveFileAtomicHelper(data + "/users/admin/curve.bin", program, 0, true) == 0;
}

void repairInterruptedSave(const QString& data)
{
    std::printf("2. An interrupted save leaves settings.xml.tmp behind; the recovery scan removes it\n");
    // Writes a cut-off temp file beside settings.xml to imitate a save that was interrupted.
    QFile leftover(data + "/settings.xml.tmp");
    if (leftover.open(QIODevice::WriteOnly))
        leftover.write("<settings><lang");
    leftover.close();
    {
        // Built and destroyed in its own scope; constructing the layer over data runs the recovery
        // scan that the next line checks.
        PersistentFileLayer scan(data, QLatin1Char('/'), nullptr);
    }
    std::printf("    settings.xml.tmp %s\n", QFile::exists(data + "/settings.xml.tmp") ? "still there" : "removed");
    QByteArray settings;
    // Reads the settings back to show that the saved copy still holds its full text next to the
    // leftover.
    if (RetrieveFileAtomicHelper(settings, data + "/settings.xml", false) == 0)
        std::printf("    settings.xml holds: %s", settings.constData());
}

bool packAndUnpack(const QString& data, const QString& archive, const QString& restore)
{
    std::printf("3. Packing %s into %s\n", qPrintable(data), qPrintable(archive));
    PrintingOwner packer("packed");
    ArchiveOut out(&packer);
    // Stores the data folder under the name data inside the archive, so the extraction below can
    // pick out data/users.
    if (!out.Create(archive.toLocal8Bit().constData()) || !out.AppendAs(data.toLocal8Bit().constData(), "data"))
        return false;
    // The output archive is destroyed before the same file is opened for reading.
    out.Destroy();

    std::printf("4. Extracting the users below %s\n", qPrintable(restore));
    QDir().mkpath(restore);
    PrintingOwner unpacker("extracted");
    ArchiveIn in(&unpacker);
    if (!in.Open(archive.toLocal8Bit().constData()))
        return false;
    // Extracts only the data/users subtree, writing it below restore.
    in.Read("data/users", nullptr, restore.toLocal8Bit().constData());
    in.Destroy();
    listTree(restore);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    // Installed before any library call, so library debug output is filtered from the start.
    qInstallMessageHandler(quietDebugOutput);
    // The temporary directory and everything written in it are removed when work goes out of scope
    // at the end of main.
    QTemporaryDir work;
    const QString data = work.path() + "/data";
    if (!saveSamples(data))
        return 1;
    listTree(data);
    repairInterruptedSave(data);
    if (!packAndUnpack(data, work.path() + "/backup.tar", work.path() + "/restore"))
        return 1;
    std::printf("Done.\n");
    return 0;
}
