// The QML face of "imageInterface" and of its listing items: the
// meta-objects against the tables of the QML boundary, the registered
// storage areas read from a QML file, the uncreatable types, and a listing
// read through the list property.

#include "panel/devices/FileCluster.h"
#include "panel/devices/ImageTransfer.h"

#include "platform/SystemPaths.h"
#include "tests/support/MetaObjectBoundary.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QMetaEnum>
#include <QMetaProperty>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QUrl>

#include <memory>
#include <vector>

namespace {

using testsupport::expectMethods;

// Short aliases for the method kind column of the boundary tables below.
const QMetaMethod::MethodType kSignal = QMetaMethod::Signal;
const QMetaMethod::MethodType kSlot = QMetaMethod::Slot;
const QMetaMethod::MethodType kInvokable = QMetaMethod::Method;

// The table gives, for every method ImageTransfer exposes to the meta-object system, its kind,
// normalized signature, return type and parameter names. copyFile appears twice because the
// overload without a new name is exposed separately from the three-argument one.
TEST(ImageTransferQmlTest, MetaObjectFollowsTheBoundaryTable)
{
    expectMethods(
        ImageTransfer::staticMetaObject,
        {
            {kSignal, "possiblePathsChanged()", "void", {}},
            {kSignal, "clockSetResultChanged(bool)", "void", {"result"}},
            {kSignal, "jffsFixDone(bool)", "void", {"result"}},
            {kSignal, "startJffs2Fix()", "void", {}},
            {kSlot, "setRemoteTimeFinished(int,QProcess::ExitStatus)", "void", {}},
            {kSlot, "setJffs2FixFinished(int,QProcess::ExitStatus)", "void", {}},
            {kSlot, "setJffs2FixErrorOccured(QProcess::ProcessError)", "void", {}},
            {kSlot, "setJffs2FixCopyBackupFinished(int,QProcess::ExitStatus)", "void", {}},
            {kInvokable, "getPathToStorageArea(ImageTransfer::PathToStorageArea)", "QString", {}},
            {kInvokable, "collectAllFilesAndDir(QString,QStringList,bool)", "void", {}},
            {kInvokable, "copyFile(QString,QString,QString)", "bool", {}},
            {kInvokable, "copyFile(QString,QString)", "bool", {}},
            {kInvokable, "copyAllFiles(QString,QString)", "bool", {}},
            {kInvokable, "deleteFile(QString)", "bool", {}},
            {kInvokable, "deleteFolder(QString)", "bool", {}},
            {kInvokable, "createFolder(QString)", "bool", {}},
            {kInvokable, "changeFilePermissions(QString)", "bool", {}},
            {kInvokable, "checkMountedUSB()", "bool", {}},
            {kInvokable, "checkMountedUSB_2()", "bool", {}},
            {kInvokable, "checkSizeOfData()", "QString", {}},
            {kInvokable, "checkSizeOfDataBytes(QString)", "QString", {}},
            {kInvokable, "checkSizeOfOvendata()", "QString", {}},
            {kInvokable, "ejectUSBStick()", "void", {}},
            {kInvokable, "ejectUSB_2_Stick()", "void", {}},
            {kInvokable, "checkMountedSDCard()", "bool", {}},
            {kInvokable, "checkFileMpxSize(QString)", "bool", {}},
            {kInvokable, "getFileMpxSize(QString)", "QSize", {}},
            {kInvokable, "saveScanModuls(QString,QString,QString)", "bool", {}},
            {kInvokable, "writeLog(QString)", "bool", {}},
            {kInvokable, "downloadFile(QString,QString)", "bool", {}},
            {kInvokable, "unzipFile(QString)", "bool", {}},
            {kInvokable, "getHostAddress()", "QString", {}},
            {kInvokable, "listAvailableTimeZones()", "QStringList", {}},
            {kInvokable, "getTime(int,QString)", "QString", {}},
            {kInvokable, "setRemoteTime()", "void", {}},
            {kInvokable, "checkForJffs2Errors()", "bool", {}},
            {kInvokable, "checkForOldJffs2FixBackup()", "void", {}},
            {kInvokable, "fixJffs2()", "bool", {}},
            {kInvokable, "getPossiblePaths()", "QList<FileCluster*>", {}},
        });

    const QMetaObject& meta = ImageTransfer::staticMetaObject;
    // Subtracting propertyOffset counts only properties ImageTransfer declares itself, leaving out
    // those inherited from QObject. Exactly one is expected.
    ASSERT_EQ(meta.propertyCount() - meta.propertyOffset(), 1);
    const QMetaProperty list = meta.property(meta.propertyOffset());
    EXPECT_STREQ(list.name(), "possibleFilePaths");
    EXPECT_STREQ(list.typeName(), "QQmlListProperty<FileCluster>");
    // QML gets the listing as a read-only list that is refreshed through possiblePathsChanged, the
    // same signal named in the table above.
    EXPECT_FALSE(list.isWritable());
    EXPECT_EQ(list.notifySignal().methodSignature(), QByteArray("possiblePathsChanged()"));

    // One enum of its own. Its keys must appear in declaration order with values equal to their
    // index, so USB is 0 and WIFI is 10. The QML file test reads exactly these two values back.
    ASSERT_EQ(meta.enumeratorCount() - meta.enumeratorOffset(), 1);
    const QMetaEnum areas = meta.enumerator(meta.enumeratorOffset());
    EXPECT_STREQ(areas.name(), "PathToStorageArea");
    const std::vector<const char*> keys = {"USB",        "SDCard",  "Screensaver", "Background", "Fotos", "PDFUser",
                                           "PDFProcess", "OzriApp", "Desktop",     "USB_2",      "WIFI"};
    ASSERT_EQ(areas.keyCount(), int(keys.size()));
    for (int i = 0; i < areas.keyCount(); ++i) {
        EXPECT_STREQ(areas.key(i), keys[i]);
        EXPECT_EQ(areas.value(i), i);
    }
}

TEST(ImageTransferQmlTest, FileClusterFollowsItsTable)
{
    expectMethods(FileCluster::staticMetaObject, {
                                                      {kSignal, "isDirectoryChanged()", "void", {}},
                                                      {kSignal, "pathChanged()", "void", {}},
                                                      {kInvokable, "getIsDirectory()", "bool", {}},
                                                      {kInvokable, "getPath()", "QString", {}},
                                                      {kInvokable, "setIsDirectory(bool)", "void", {}},
                                                      {kInvokable, "setPath(QString)", "void", {}},
                                                  });
    // FileCluster exposes two properties. Both are read-only from QML and each has its own notify
    // signal.
    const QMetaObject& meta = FileCluster::staticMetaObject;
    ASSERT_EQ(meta.propertyCount() - meta.propertyOffset(), 2);
    const std::vector<std::vector<const char*>> properties = {{"isDirectory", "bool", "isDirectoryChanged()"},
                                                              {"path", "QString", "pathChanged()"}};
    // The bound 2 matches the property count asserted just above, so indexing the table cannot run
    // past it.
    for (int i = 0; i < 2; ++i) {
        const QMetaProperty property = meta.property(meta.propertyOffset() + i);
        EXPECT_STREQ(property.name(), properties[i][0]);
        EXPECT_STREQ(property.typeName(), properties[i][1]);
        EXPECT_FALSE(property.isWritable());
        EXPECT_EQ(property.notifySignal().methodSignature(), QByteArray(properties[i][2]));
    }
}

// The stored meta-type id must equal the one QMetaType finds by the type's name, and it must be
// positive like any registered type id. The two QML registration ids are only required to be
// non-negative.
TEST(ImageTransferQmlTest, RegistrationsHoldTheirIds)
{
    EXPECT_EQ(ImageTransfer::PathToStorageArea_QTypeId, QMetaType::type("ImageTransfer::PathToStorageArea"));
    EXPECT_GT(ImageTransfer::PathToStorageArea_QTypeId, 0);
    EXPECT_GE(ImageTransfer::QmlImageTransferEnumId, 0);
    EXPECT_GE(ImageTransfer::FileCluster_TypeId, 0);
}

// Gives each test its own temporary SystemPaths root and an engine with the service attached.
// TearDown resets the root before m_root, and with it the temporary folder, is destroyed.
class ImageTransferQmlFileTest : public ::testing::Test
{
protected:
    void SetUp() override { platform::SystemPaths::setRoot(m_root.path()); }
    void TearDown() override { platform::SystemPaths::setRoot(QString()); }

    // Loads a QML file from the devices QML folder and hands back ownership of the created object,
    // which is null when creation fails. The component's error text is copied out so a failing
    // assertion can print it.
    std::unique_ptr<QObject> create(const char* file, QString* errors)
    {
        QQmlComponent component(&m_engine,
                                QUrl::fromLocalFile(QStringLiteral(KILN_DEVICES_QML_DIR "/") + QLatin1String(file)));
        std::unique_ptr<QObject> object(component.create());
        *errors = component.errorString();
        return object;
    }

    testsupport::TempDir m_root;
    QQmlEngine m_engine;
    // Declared after m_engine, so the service is built after the engine and destroyed before it.
    ImageTransfer m_service{&m_engine, QStringLiteral("/views/MainView.qml"), QStringLiteral("/data/desktop")};
};

// The QML file exposes the USB and WIFI enum values and the WIFI area's path. Its list function
// turns the listing of a folder with one file and one subfolder into strings: the folder comes
// first, each prefixed by its kind.
TEST_F(ImageTransferQmlFileTest, QmlReadsTheStorageAreasAndAListing)
{
    ASSERT_TRUE(m_root.write(QStringLiteral("list/b.png"), "b"));
    ASSERT_TRUE(QDir().mkpath(m_root.filePath(QStringLiteral("list/zeta"))));
    QString errors;
    const std::unique_ptr<QObject> view = create("StorageAreas.qml", &errors);
    ASSERT_TRUE(view) << errors.toStdString();
    EXPECT_EQ(view->property("usb").toInt(), 0);
    EXPECT_EQ(view->property("wifi").toInt(), 10);
    EXPECT_EQ(view->property("wifiPath").toString(), QStringLiteral("wifi"));

    QVariant entries;
    // Functions declared in QML take and return QVariant, so both the argument and the return
    // value are passed that way.
    ASSERT_TRUE(QMetaObject::invokeMethod(view.get(), "list", Q_RETURN_ARG(QVariant, entries),
                                          Q_ARG(QVariant, m_root.filePath(QStringLiteral("list")))));
    EXPECT_EQ(entries.toStringList(), (QStringList{"folder " + m_root.filePath(QStringLiteral("list/zeta")),
                                                   "file " + m_root.filePath(QStringLiteral("list/b.png"))}));
}

// One QML file that tries to instantiate an uncreatable type, together with the text its creation
// error must contain.
struct UncreatableCase
{
    const char* file;
    const char* reason;
};

class ImageTransferUncreatable : public ImageTransferQmlFileTest, public ::testing::WithParamInterface<UncreatableCase>
{
};

// Creation must yield no object, and the component's error string must carry the type's registered
// refusal text.
TEST_P(ImageTransferUncreatable, CreatingFailsWithItsReason)
{
    QString errors;
    const std::unique_ptr<QObject> object = create(GetParam().file, &errors);
    EXPECT_FALSE(object);
    EXPECT_TRUE(errors.contains(QLatin1String(GetParam().reason))) << errors.toStdString();
}

// One case each for the storage path enum holder and for FileCluster.
INSTANTIATE_TEST_SUITE_P(Types, ImageTransferUncreatable,
                         ::testing::Values(UncreatableCase{"CreateStoragePath.qml", "something went wrong"},
                                           UncreatableCase{"CreateFileCluster.qml", "unexpected error"}));

} // namespace
