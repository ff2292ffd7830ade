#include "panel/QQuickviewController.h"
#include "tests/support/HangBound.h"
#include "tests/support/QtMessageCapture.h"

#include <gtest/gtest.h>

#include <QQmlContext>
#include <QQmlEngine>
#include <QList>
#include <QPair>
#include <QQuickItem>
#include <QStringList>
#include <QUrl>
#include <QVariantList>
#include <QtTest/QTest>

#include <memory>

// The stand-in main view, loaded as the program loads it, with a fake oven
// list in place of "ovenInterface".

namespace {

// An oven as the view sees it: three constant properties read straight from plain members, plus
// two invokables whose calls are counted or recorded for the tests to check.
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

    // Counted per call; one updateStatusOfCurrentOven emission is expected to reach each listed
    // oven once.
    Q_INVOKABLE void ovenStatusUpdate() { ++updates; }
    // Records each (group, mode) pair in call order; the tour is expected to play (0, 1) once.
    Q_INVOKABLE void testSound(int group, int mode) { sounds.append({group, mode}); }

    int number;
    int state;
    int temperature;
    int updates = 0;
    QList<QPair<int, int>> sounds;
};

// The tour's context objects: the stick as the media service sees it, the
// export and the language switch.
class FakeMedia : public QObject
{
    Q_OBJECT

public:
    // The test flips stick to drive the tour: an inserted stick starts the export, and a pulled
    // one leads on to the sound and language steps.
    Q_INVOKABLE bool checkMountedUSB() const { return stick; }

    bool stick = false;
};

class FakeExport : public QObject
{
    Q_OBJECT

public:
    // Records the oven asked for and answers 5, which the tour logs as success.
    Q_INVOKABLE int exportAllData(int oven)
    {
        exports.append(oven);
        return 5;
    }

    QList<int> exports;

signals:
    // The test emits it with 100 to finish the export.
    void processProgressChanged(int progress);
};

// emptyString always returns an empty string, and it notifies again through languageChanged each
// time translateTo runs.
class FakeLanguage : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString emptyString READ emptyString NOTIFY languageChanged)

public:
    QString emptyString() const { return QString(); }
    // Offers two codes; the tour is expected to pick de.
    Q_INVOKABLE QStringList getAvailableLanguages() const { return {QStringLiteral("de"), QStringLiteral("en")}; }
    Q_INVOKABLE void translateTo(const QString& code)
    {
        codes.append(code);
        emit languageChanged();
    }

    QStringList codes;

signals:
    void languageChanged();
};

class FakeOvenList : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QVariantList installedOvenList READ installedOvenList NOTIFY ovenListChanged)

public:
    // Builds a fresh list of QObject pointers from ovens on each read; the list owns nothing, so
    // the ovens must outlive its use.
    QVariantList installedOvenList() const
    {
        QVariantList list;
        for (FakeOven* oven : ovens)
            list.append(QVariant::fromValue<QObject*>(oven));
        return list;
    }

    QList<FakeOven*> ovens;

signals:
    // Emitted after ovens changes so the view reads installedOvenList again.
    void ovenListChanged();
    void updateStatusOfCurrentOven();
};

class StandinMainViewTest : public ::testing::Test
{
protected:
    // Loads the QML path the build passes as KILN_STANDIN_MAIN_VIEW; any status other than Ready
    // fails and returns before show.
    void load()
    {
        view.setSource(QUrl::fromLocalFile(QStringLiteral(KILN_STANDIN_MAIN_VIEW)));
        ASSERT_EQ(view.status(), QQuickView::Ready);
        view.show();
    }

    bool waitForLine(const QString& line)
    {
        // QTest::qWaitFor also processes events while it polls, so QML timers and bindings keep
        // running until the line shows up.
        return QTest::qWaitFor([&] { return messages.has(line); }, testsupport::hangBoundMs());
    }

    // Declared before view, so it is built first and destroyed last, capturing messages for the
    // view's whole life.
    testsupport::QtMessageCapture messages;
    QQuickviewController view;
};

TEST_F(StandinMainViewTest, LogsAnEmptyListWithoutOvenList)
{
    load();
    // With no ovenInterface context property, the view logs an empty list.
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
    // States 0 and 9 are expected to read READY and INIT, in list order.
    EXPECT_TRUE(waitForLine(QStringLiteral("ovens: [oven 0 READY 851 degC, oven 2 INIT 20 degC]")))
        << messages.messages().join('\n').toStdString();

    emit list.updateStatusOfCurrentOven();
    EXPECT_EQ(ready.updates, 1);
    EXPECT_EQ(init.updates, 1);

    // Shrinking the list and emitting the change makes the view log the remaining oven alone.
    list.ovens = {&init};
    emit list.ovenListChanged();
    EXPECT_TRUE(waitForLine(QStringLiteral("ovens: [oven 2 INIT 20 degC]")));
}

// The tour after the firing (its step set as the firing leaves it): the
// stick, the export, the stick pulled, the end sound and the language, each
// only after the one before.
TEST_F(StandinMainViewTest, ToursTheSubsystemsAfterTheFiring)
{
    FakeOven oven(0, 0, 25);
    FakeOvenList list;
    list.ovens = {&oven};
    FakeMedia media;
    FakeExport exporter;
    FakeLanguage language;
    QQmlContext* const context = view.engine()->rootContext();
    context->setContextProperty(QStringLiteral("ovenInterface"), &list);
    context->setContextProperty(QStringLiteral("imageInterface"), &media);
    context->setContextProperty(QStringLiteral("exportDataInterface"), &exporter);
    context->setContextProperty(QStringLiteral("languageInterface"), &language);
    load();
    // Setting step to ready starts the tour as if the firing had just ended.
    view.rootObject()->setProperty("step", QStringLiteral("ready"));
    EXPECT_TRUE(waitForLine(QStringLiteral("tour: oven 0 has run the program and is READY again; waiting for the "
                                           "USB stick")))
        << messages.messages().join('\n').toStdString();
    // No export happens before the stick is seen.
    EXPECT_TRUE(exporter.exports.isEmpty());

    media.stick = true;
    ASSERT_TRUE(waitForLine(QStringLiteral("tour: exportAllData(0) answers 5 (success)")))
        << messages.messages().join('\n').toStdString();
    EXPECT_EQ(exporter.exports, QList<int>{0});
    emit exporter.processProgressChanged(100);
    // Checked without waiting, so the line must already be logged when the emit returns.
    EXPECT_TRUE(messages.has(QStringLiteral("tour: the archive is on the USB stick; waiting for the stick to be pulled")));
    // No end sound yet; it is expected only after the stick is pulled.
    EXPECT_TRUE(oven.sounds.isEmpty());

    media.stick = false;
    ASSERT_TRUE(waitForLine(QStringLiteral("tour: the language is de: \"Start\" reads \"Start\"")))
        << messages.messages().join('\n').toStdString();
    // The pulled stick leads to exactly one end sound and one switch to de, with no second export.
    EXPECT_EQ(oven.sounds, (QList<QPair<int, int>>{{0, 1}}));
    EXPECT_EQ(language.codes, QStringList{QStringLiteral("de")});
    EXPECT_EQ(exporter.exports, QList<int>{0});
}

} // namespace

#include "StandinMainViewTest.moc"
