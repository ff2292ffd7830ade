#include "panel/QQuickviewController.h"
#include "tests/support/QtMessageCapture.h"

#include <gtest/gtest.h>

#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QUrl>
#include <QVariantList>
#include <QtTest/QTest>

#include <memory>

// The stand-in main view, loaded as the program loads it, with a fake oven
// list in place of "ovenInterface".

namespace {

class FakeOven : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int ovenNumber MEMBER number CONSTANT)
    Q_PROPERTY(int ovenMainState MEMBER state CONSTANT)
    Q_PROPERTY(int ovenCurrentRealTemp MEMBER temperature CONSTANT)

public:
    FakeOven(int number, int state, int temperature)
        : number(number)
        , state(state)
        , temperature(temperature)
    {}

    Q_INVOKABLE void ovenStatusUpdate() { ++updates; }

    int number;
    int state;
    int temperature;
    int updates = 0;
};

class FakeOvenList : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QVariantList installedOvenList READ installedOvenList NOTIFY ovenListChanged)

public:
    QVariantList installedOvenList() const
    {
        QVariantList list;
        for (FakeOven* oven : ovens)
            list.append(QVariant::fromValue<QObject*>(oven));
        return list;
    }

    QList<FakeOven*> ovens;

signals:
    void ovenListChanged();
    void updateStatusOfCurrentOven();
};

class StandinMainViewTest : public ::testing::Test
{
protected:
    // The view is loaded from its file: no compiled copy goes to the user's
    // cache folder.
    static void SetUpTestSuite() { qputenv("QML_DISABLE_DISK_CACHE", "1"); }

    void load()
    {
        view.setSource(QUrl::fromLocalFile(QStringLiteral(KILN_STANDIN_MAIN_VIEW)));
        ASSERT_EQ(view.status(), QQuickView::Ready);
        view.show();
    }

    bool waitForLine(const QString& line)
    {
        return QTest::qWaitFor([&] { return messages.has(line); }, 3000);
    }

    testsupport::QtMessageCapture messages;
    QQuickviewController view;
};

TEST_F(StandinMainViewTest, LogsAnEmptyListWithoutOvenList)
{
    load();
    EXPECT_TRUE(waitForLine(QStringLiteral("ovens: []"))) << messages.messages().join('\n').toStdString();
}

TEST_F(StandinMainViewTest, ListsTheOvensAndRefreshesThemOnRequest)
{
    FakeOven ready(0, 0, 851);
    FakeOven init(2, 9, 20);
    FakeOvenList list;
    list.ovens = {&ready, &init};
    view.engine()->rootContext()->setContextProperty(QStringLiteral("ovenInterface"), &list);
    load();
    EXPECT_TRUE(waitForLine(QStringLiteral("ovens: [oven 0 READY 851 degC, oven 2 INIT 20 degC]")))
        << messages.messages().join('\n').toStdString();

    emit list.updateStatusOfCurrentOven();
    EXPECT_EQ(ready.updates, 1);
    EXPECT_EQ(init.updates, 1);

    list.ovens = {&init};
    emit list.ovenListChanged();
    EXPECT_TRUE(waitForLine(QStringLiteral("ovens: [oven 2 INIT 20 degC]")));
}

} // namespace

#include "StandinMainViewTest.moc"
