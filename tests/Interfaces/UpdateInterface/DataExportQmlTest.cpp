// The QML face of "exportDataInterface": the meta-object against the table
// of the QML boundary, the registered result codes, and an all-data export
// started from a QML file on the simulated stick.

#include "Interfaces/UpdateInterface/DataExportController.h"

#include "tests/Interfaces/UpdateInterface/ExportBench.h"

#include <gtest/gtest.h>

#include <QMetaMethod>
#include <QQmlComponent>
#include <QUrl>

#include <memory>

namespace {

// One expected method of the controller's meta-object: its kind, its access, its normalized
// signature and the name of its return type.
struct MethodRow
{
    QMetaMethod::MethodType kind;
    QMetaMethod::Access access;
    const char* signature;
    const char* returnType;
};

// The boundary in its order: signals, private slots, slots, invokables.
const MethodRow kBoundary[] = {
    {QMetaMethod::Signal, QMetaMethod::Public, "processProgressChanged(int)", "void"},
    {QMetaMethod::Signal, QMetaMethod::Public, "exportUploadFileFinished(bool)", "void"},
    {QMetaMethod::Signal, QMetaMethod::Public, "exportUploadProgressChanged(qlonglong,qlonglong)", "void"},
    {QMetaMethod::Slot, QMetaMethod::Private, "informQMLAboutProgress(int)", "void"},
    {QMetaMethod::Slot, QMetaMethod::Private, "informQMLAboutUploadProgress(qlonglong,qlonglong)", "void"},
    {QMetaMethod::Slot, QMetaMethod::Public, "exportUploadFinished(QNetworkReply*)", "void"},
    {QMetaMethod::Slot, QMetaMethod::Public, "exportUploadCanceled()", "void"},
    {QMetaMethod::Method, QMetaMethod::Public, "exportProcessingData()", "ExportDataResult"},
    {QMetaMethod::Method, QMetaMethod::Public, "exportWorkingData(int)", "ExportDataResult"},
    {QMetaMethod::Method, QMetaMethod::Public,
     "exportUserInfo(QString,QString,QString,QString,QString,QString,QString,QString,QString,QString,bool,QString)",
     "bool"},
    {QMetaMethod::Method, QMetaMethod::Public, "exportDeviceData(int)", "ExportDataResult"},
    {QMetaMethod::Method, QMetaMethod::Public, "exportAllData(int)", "ExportDataResult"},
    {QMetaMethod::Method, QMetaMethod::Public, "exportAllDataLocal(int)", "ExportDataResult"},
    {QMetaMethod::Method, QMetaMethod::Public, "exportDataFtpUpload(QString)", "bool"},
    {QMetaMethod::Method, QMetaMethod::Public, "exportQlumSettings(QStringList)", "bool"},
    {QMetaMethod::Method, QMetaMethod::Public, "importQlumSettings()", "QStringList"},
    {QMetaMethod::Method, QMetaMethod::Public, "systemBackupTar(QString)", "bool"},
    {QMetaMethod::Method, QMetaMethod::Public, "isInServiceMode()", "bool"},
    {QMetaMethod::Method, QMetaMethod::Public, "isInAssemblyMode()", "bool"},
    {QMetaMethod::Method, QMetaMethod::Public, "isInDemoMode()", "QStringList"},
    {QMetaMethod::Method, QMetaMethod::Public, "syncScreenshot()", "void"},
    {QMetaMethod::Method, QMetaMethod::Public, "calibrateQLumTouch()", "void"},
};

// Walks the methods the controller declares beyond its base classes, in order, and compares each
// with the row of kBoundary at the same index.
TEST(DataExportQmlTest, MetaObjectFollowsTheBoundaryTable)
{
    const QMetaObject& meta = DataExportController::staticMetaObject;
    // The number of table rows; it is compared with the controller's own method count before the
    // loop, so an added or removed method fails there.
    const int count = int(sizeof kBoundary / sizeof kBoundary[0]);
    // methodOffset counts the methods inherited from the base classes, so the difference is the
    // number DataExportController declares itself.
    ASSERT_EQ(meta.methodCount() - meta.methodOffset(), count);
    for (int i = 0; i < count; ++i) {
        // Row i maps to the controller's i-th own method, so the table must keep moc's order:
        // signals, then slots, then invokables.
        const QMetaMethod method = meta.method(meta.methodOffset() + i);
        EXPECT_EQ(method.methodType(), kBoundary[i].kind) << i;
        EXPECT_EQ(method.access(), kBoundary[i].access) << i;
        // methodSignature is the normalized form, without spaces or parameter names, which is how
        // the table writes it.
        EXPECT_EQ(method.methodSignature(), QByteArray(kBoundary[i].signature)) << i;
        // The index streamed after each check names the row that differs.
        EXPECT_STREQ(method.typeName(), kBoundary[i].returnType) << i;
    }
    // Equal property count and offset mean the controller adds no property of its own.
    EXPECT_EQ(meta.propertyCount(), meta.propertyOffset());
}

// The stored type id must be the one Qt finds by the type's name, and the enum's registration id
// must not be negative.
TEST(DataExportQmlTest, RegistrationsHoldTheirIds)
{
    EXPECT_EQ(DataExportController::ExportDataResult_QTypeId,
              QMetaType::type("DataExportController::ExportDataResult"));
    // A registered user type gets a positive id; 0 would mean Qt does not know the name.
    EXPECT_GT(DataExportController::ExportDataResult_QTypeId, 0);
    EXPECT_GE(DataExportController::DataExportControllerEnumId, 0);
}

// Builds QML files from KILN_EXPORT_QML_DIR with the bench's engine, so the files reach the
// bench's controller.
class DataExportQmlFileTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(bench.platformRoot.isLaidOut()); }

    // Returns the created root object, or null when loading or creating fails; when errors is
    // given it receives the component's error text either way.
    std::unique_ptr<QObject> create(const char* file, QString* errors = nullptr)
    {
        QQmlComponent component(&bench.engine,
                                QUrl::fromLocalFile(QStringLiteral(KILN_EXPORT_QML_DIR "/") + QLatin1String(file)));
        // The test owns the object through the unique_ptr, so it is deleted when the test body
        // ends, before the fixture's bench and engine.
        std::unique_ptr<QObject> object(component.create());
        if (errors)
            *errors = component.errorString();
        return object;
    }

    ExportBench bench;
};

// ExportView.qml reads the result codes into properties; the test pins the numbers QML sees: 0, 4
// and 5.
TEST_F(DataExportQmlFileTest, QmlReadsTheResultCodes)
{
    QString errors;
    const std::unique_ptr<QObject> view = create("ExportView.qml", &errors);
    ASSERT_TRUE(view) << errors.toStdString();
    EXPECT_EQ(view->property("noStick").toInt(), 0);
    EXPECT_EQ(view->property("minOneFailed").toInt(), 4);
    EXPECT_EQ(view->property("success").toInt(), 5);
}

// Creating the result type from QML must fail, and the component's error text must carry the
// message checked below.
TEST_F(DataExportQmlFileTest, QmlCannotCreateTheType)
{
    QString errors;
    const std::unique_ptr<QObject> object = create("CreateExportDataResult.qml", &errors);
    EXPECT_FALSE(object);
    EXPECT_TRUE(errors.contains(QStringLiteral("something went wrong"))) << errors.toStdString();
}

// Plugs the stick and puts one process-data file in place, then starts exportAll from QML; the
// view keeps the returned code and each progress value it receives.
TEST_F(DataExportQmlFileTest, QmlExportsAllDataToTheStick)
{
    bench.setSettings(ExportBench::PanelSettings());
    ASSERT_TRUE(bench.platformRoot.platform().plugStick());
    ASSERT_TRUE(bench.write(QStringLiteral("/ovendata/processdata/p.dat"), "process data"));
    QString errors;
    const std::unique_ptr<QObject> view = create("ExportView.qml", &errors);
    ASSERT_TRUE(view) << errors.toStdString();
    QVariant started;
    // invokeMethod calls the QML function directly here, and its return value comes back in the
    // QVariant.
    ASSERT_TRUE(QMetaObject::invokeMethod(view.get(), "exportAll", Q_RETURN_ARG(QVariant, started)));
    EXPECT_TRUE(started.toBool());
    EXPECT_EQ(view->property("result").toInt(), 5);
    // The archive is written off the GUI thread, so the event loop is turned until the view has
    // recorded a final 100.
    ASSERT_TRUE(ExportBench::processUntil([&] {
        const QVariantList progress = view->property("progress").toList();
        return !progress.isEmpty() && progress.last().toInt() == 100;
    }));
    // With two entries in the archive the view records 33, 66 and 100, in that order.
    EXPECT_EQ(view->property("progress").toList(), (QVariantList{33, 66, 100}));
    EXPECT_EQ(tarEntries(bench.path(QStringLiteral("/media/sda1/qLumAllData.tar"))),
              (QStringList{"DeviceData.txt", "processdata/p.dat"}));
}

} // namespace
