// The QML face of "updateInterface": the meta-object against the table of
// the QML boundary, with the cloned overloads of the apply operations.

#include "Interfaces/UpdateInterface/UpdateHelper.h"

#include "tests/support/MetaObjectBoundary.h"

#include <gtest/gtest.h>

#include <QMetaEnum>
#include <QMetaProperty>

namespace {

using testsupport::expectMethods;

const QMetaMethod::MethodType kSignal = QMetaMethod::Signal;
const QMetaMethod::MethodType kSlot = QMetaMethod::Slot;
const QMetaMethod::MethodType kInvokable = QMetaMethod::Method;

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
    const QMetaObject& meta = UpdateHelper::staticMetaObject;
    for (int index : {25, 27, 29})
        EXPECT_TRUE(meta.method(meta.methodOffset() + index).attributes() & QMetaMethod::Cloned) << index;
}

TEST(UpdateHelperQmlTest, PropertiesAndEnumFollowTheTables)
{
    const QMetaObject& meta = UpdateHelper::staticMetaObject;
    ASSERT_EQ(meta.propertyCount() - meta.propertyOffset(), 2);
    const QMetaProperty customer = meta.property(meta.propertyOffset());
    EXPECT_STREQ(customer.name(), "customUpdateChanges");
    EXPECT_STREQ(customer.typeName(), "QQmlListProperty<CustomerUpdateInfo>");
    EXPECT_FALSE(customer.isWritable());
    EXPECT_EQ(customer.notifySignal().methodSignature(), QByteArray("customUpdateChangesChanged()"));
    const QMetaProperty desktop = meta.property(meta.propertyOffset() + 1);
    EXPECT_STREQ(desktop.name(), "customDesktopUpdateChanges");
    EXPECT_STREQ(desktop.typeName(), "QQmlListProperty<CustomerDesktopUpdateInfo>");
    EXPECT_FALSE(desktop.isWritable());
    EXPECT_EQ(desktop.notifySignal().methodSignature(), QByteArray("customDesktopUpdateChangesChanged()"));

    ASSERT_EQ(meta.enumeratorCount() - meta.enumeratorOffset(), 1);
    const QMetaEnum messages = meta.enumerator(meta.enumeratorOffset());
    EXPECT_STREQ(messages.name(), "UpdateMessages");
    ASSERT_EQ(messages.keyCount(), 3);
    EXPECT_EQ(messages.keyToValue("Success"), 0);
    EXPECT_EQ(messages.keyToValue("Update_Failed"), 1);
    EXPECT_EQ(messages.keyToValue("Failed_NoFile"), 2);
    EXPECT_EQ(QMetaType::type("UpdateHelper::UpdateMessages"), UpdateHelper::UpdateMessages_QTypeId);
}

} // namespace
