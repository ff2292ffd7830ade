// The QML face of "updateInterface": the meta-object against the table of
// the QML boundary, with the cloned overloads of the apply operations; the
// update results and the update list read by a QML file, and the
// uncreatable enumeration type.

#include "Interfaces/UpdateInterface/UpdateHelper.h"

#include "tests/support/HangBound.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/MetaObjectBoundary.h"
#include "tests/support/PanelPlatformRoot.h"
#include "tests/support/PanelPlatformStore.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QMetaEnum>
#include <QMetaProperty>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QTest>

#include <memory>

namespace {

using testsupport::expectMethods;

// Short names for the three method kinds, so each row of the table below stays on one line.
const QMetaMethod::MethodType kSignal = QMetaMethod::Signal;
const QMetaMethod::MethodType kSlot = QMetaMethod::Slot;
const QMetaMethod::MethodType kInvokable = QMetaMethod::Method;

// The rows name the kind, signature, return type and parameter names of every method the class
// itself declares; only the signals list parameter names, and the slots and invokables list none.
TEST(UpdateHelperQmlTest, MetaObjectFollowsTheBoundaryTable)
{
    expectMethods(UpdateHelper::staticMetaObject,
                  {
                      {kSignal, "customUpdateChangesChanged()", "void", {}},
                      {kSignal, "customDesktopUpdateChangesChanged()", "void", {}},
                      {kSignal, "processProgressChanged(int)", "void", {"progress"}},
                      {kSignal, "updateListDownloaded(QStringList)", "void", {"updateList"}},
                      {kSignal, "downloadFinished(QString)", "void", {"downloadFileName"}},
                      {kSignal, "downloadFailed()", "void", {}},
                      {kSignal, "downloadCanceled()", "void", {}},
                      {kSignal, "notEnoughSpace()", "void", {}},
                      {kSlot, "updateDownloadProgress(qlonglong,qlonglong)", "void", {}},
                      {kSlot, "httpReadyRead()", "void", {}},
                      {kSlot, "httpDownloadFinished()", "void", {}},
                      {kSlot, "cancelDownload()", "void", {}},
                      {kSlot, "resumeDownload()", "void", {}},
                      {kSlot, "downloadTimerTimeout()", "void", {}},
                      {kInvokable, "startQLumUpdate(QString)", "UpdateMessages", {}},
                      {kInvokable, "startQLumUpdateLocal(QString)", "UpdateMessages", {}},
                      {kInvokable, "checkForOnlineUpdate(QString)", "void", {}},
                      {kInvokable, "startUpdateDownload(QString,QString)", "void", {}},
                      {kInvokable, "startDownload(QString,QString)", "void", {}},
                      {kInvokable, "downloadUpdateFile(QString)", "QString", {}},
                      {kInvokable, "shutdownQLum()", "void", {}},
                      {kInvokable, "rebootQLum()", "void", {}},
                      {kInvokable, "checkForDesktopUpdates()", "bool", {}},
                      {kInvokable, "removeDesktopUpdates()", "bool", {}},
                      {kInvokable, "applyNewMaterial(QString,QString)", "bool", {}},
                      {kInvokable, "applyNewMaterial(QString)", "bool", {}},
                      {kInvokable, "applyNewProgram(QString,QString,QString)", "bool", {}},
                      {kInvokable, "applyNewProgram(QString,QString)", "bool", {}},
                      {kInvokable, "replaceNewProgram(QString,QString,QString)", "bool", {}},
                      {kInvokable, "replaceNewProgram(QString,QString)", "bool", {}},
                      {kInvokable, "checkForSuccessfullUpdate()", "bool", {}},
                  });
    // The indices count from the class's first own method in the table's order: 24 and 25 are the
    // two applyNewMaterial overloads, 26 and 27 applyNewProgram, and 28 and 29 replaceNewProgram.
    const QMetaObject& meta = UpdateHelper::staticMetaObject;
    // At 25, 27 and 29 stands the shorter overload of each pair; the Cloned attribute marks an
    // entry that moc makes for a default argument, so QML can leave out the last argument.
    for (int index : {25, 27, 29})
        EXPECT_TRUE(meta.method(meta.methodOffset() + index).attributes() & QMetaMethod::Cloned) << index;
}

TEST(UpdateHelperQmlTest, PropertiesAndEnumFollowTheTables)
{
    const QMetaObject& meta = UpdateHelper::staticMetaObject;
    // Subtracting the offset leaves out the properties inherited from the base classes, so exactly
    // two of the class's own properties are expected.
    ASSERT_EQ(meta.propertyCount() - meta.propertyOffset(), 2);
    const QMetaProperty customer = meta.property(meta.propertyOffset());
    EXPECT_STREQ(customer.name(), "customUpdateChanges");
    EXPECT_STREQ(customer.typeName(), "QQmlListProperty<CustomerUpdateInfo>");
    // Both list properties are read-only from QML and announce changes through their own signals,
    // which are in the method table above.
    EXPECT_FALSE(customer.isWritable());
    EXPECT_EQ(customer.notifySignal().methodSignature(), QByteArray("customUpdateChangesChanged()"));
    const QMetaProperty desktop = meta.property(meta.propertyOffset() + 1);
    EXPECT_STREQ(desktop.name(), "customDesktopUpdateChanges");
    EXPECT_STREQ(desktop.typeName(), "QQmlListProperty<CustomerDesktopUpdateInfo>");
    EXPECT_FALSE(desktop.isWritable());
    EXPECT_EQ(desktop.notifySignal().methodSignature(), QByteArray("customDesktopUpdateChangesChanged()"));

    // Again, only the class's own enumerators are counted, so a second enum in the class would
    // fail here.
    ASSERT_EQ(meta.enumeratorCount() - meta.enumeratorOffset(), 1);
    const QMetaEnum messages = meta.enumerator(meta.enumeratorOffset());
    EXPECT_STREQ(messages.name(), "UpdateMessages");
    ASSERT_EQ(messages.keyCount(), 3);
    // The keys must keep the values 0, 1 and 2, because the QML file below reads them as those
    // numbers.
    EXPECT_EQ(messages.keyToValue("Success"), 0);
    EXPECT_EQ(messages.keyToValue("Update_Failed"), 1);
    EXPECT_EQ(messages.keyToValue("Failed_NoFile"), 2);
    // The enum's metatype id, looked up by its qualified name, must be the id the class keeps, so
    // both name the same registered type.
    EXPECT_EQ(QMetaType::type("UpdateHelper::UpdateMessages"), UpdateHelper::UpdateMessages_QTypeId);
    // Only non-negative is required: it shows that the QML registration produced an id.
    EXPECT_GE(UpdateHelper::UpdateResult_QmlTypeId, 0);
}

// The members are built in their declared order, which SetUp relies on: the engine, then the
// platform root, then the store built over both; the helper is destroyed first, before the store
// it was given.
class UpdateHelperQmlFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // An ASSERT in SetUp ends the test before the helper is made, so no test body runs over a
        // root or store that failed to set up.
        ASSERT_TRUE(m_root.isLaidOut());
        ASSERT_TRUE(m_store.load());
        // mkpath also succeeds when the folder already exists.
        ASSERT_TRUE(QDir().mkpath(m_root.path(QStringLiteral("/data/downloads/zip"))));
        // Creating the helper over the engine also puts it into the engine's root context, which
        // the first test below checks.
        m_helper = std::make_unique<UpdateHelper>(&m_engine, &m_store.store(), m_store.access().getDesktopAdmin());
    }

    // The component is loaded from the QML directory given at build time. A failed create gives a
    // null pointer, and errors is filled in either case. The created object is returned to the
    // caller, so the component can go out of scope.
    std::unique_ptr<QObject> create(const char* file, QString* errors = nullptr)
    {
        QQmlComponent component(&m_engine,
                                QUrl::fromLocalFile(QStringLiteral(KILN_UPDATE_QML_DIR "/") + QLatin1String(file)));
        std::unique_ptr<QObject> object(component.create());
        if (errors)
            *errors = component.errorString();
        return object;
    }

    QQmlEngine m_engine;
    testsupport::PanelPlatformRoot m_root;
    testsupport::PanelPlatformStore m_store{m_root, &m_engine};
    std::unique_ptr<UpdateHelper> m_helper;
};

TEST_F(UpdateHelperQmlFileTest, ServiceIsTheContextObjectUpdateInterface)
{
    // The context property must be this very helper, not a copy or a second instance.
    EXPECT_EQ(m_engine.rootContext()->contextProperty(QStringLiteral("updateInterface")).value<QObject*>(),
              m_helper.get());
}

TEST_F(UpdateHelperQmlFileTest, QmlReadsTheUpdateResults)
{
    QString errors;
    const std::unique_ptr<QObject> view = create("UpdateView.qml", &errors);
    ASSERT_TRUE(view) << errors.toStdString();
    // UpdateView.qml exposes the three enum values as ints: Success is 0, Update_Failed is 1 and
    // Failed_NoFile is 2, matching the meta-enum keys above.
    EXPECT_EQ(view->property("success").toInt(), 0);
    EXPECT_EQ(view->property("updateFailed").toInt(), 1);
    EXPECT_EQ(view->property("failedNoFile").toInt(), 2);
}

TEST_F(UpdateHelperQmlFileTest, QmlCannotCreateTheEnumerationType)
{
    QString errors;
    // Creating the enumeration type from QML must fail: the object is null and the component's
    // error string carries the message checked below.
    const std::unique_ptr<QObject> object = create("CreateUpdateResult.qml", &errors);
    EXPECT_FALSE(object);
    EXPECT_TRUE(errors.contains(QStringLiteral("something went wrong"))) << errors.toStdString();
}

TEST_F(UpdateHelperQmlFileTest, QmlDownloadsTheUpdateList)
{
    // The served list has an empty middle line and a final newline, so splitting and the handling
    // of blank lines both show in the result.
    testsupport::LoopbackHttpServer server;
    server.setFile("/list.txt", "pkg-1.tar\n\npkg-2.tar\n");
    QString errors;
    const std::unique_ptr<QObject> view = create("UpdateView.qml", &errors);
    ASSERT_TRUE(view) << errors.toStdString();
    // checkForUpdates in the QML file takes the URL as a QVariant, which is why the argument is
    // wrapped that way.
    ASSERT_TRUE(QMetaObject::invokeMethod(view.get(), "checkForUpdates",
                                          Q_ARG(QVariant, server.url(QStringLiteral("/list.txt")))));
    // The download is asynchronous. The wait ends once the list is non-empty or the hang bound
    // runs out; in the second case the assertion fails.
    ASSERT_TRUE(QTest::qWaitFor([&view] { return !view->property("updateList").toStringList().isEmpty(); },
                                testsupport::hangBoundMs()));
    // For example "pkg-1.tar\n\npkg-2.tar\n" gives three entries: the blank line stays as an empty
    // string, and the final newline adds no entry.
    EXPECT_EQ(view->property("updateList").toStringList(), QStringList({"pkg-1.tar", "", "pkg-2.tar"}));
    EXPECT_FALSE(view->property("failed").toBool());
}

} // namespace
