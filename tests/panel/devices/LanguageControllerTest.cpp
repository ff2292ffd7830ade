/*
 * Tests LanguageController, which looks for compiled Qt catalogues named "ozri.<code>.qm" in a
 * catalogue folder under platform::SystemPaths' root, installs them into the application and tells
 * QML about each switch through its languageChanged signal. The fixture points that root at a
 * temporary folder for each test and clears it afterwards, and tests copy prebuilt catalogues from
 * KILN_TEST_CATALOGUE_DIR into it before they build the controller. A QML Text whose binding
 * appends the controller's emptyString shows whether a switch reaches bound texts. Other tests
 * check the fallback to "ozri.qm", the refusal of codes that are no language codes, the
 * null-application case and exactly what the meta-object shows to QML.
 */
#include "panel/devices/LanguageController.h"

#include "platform/SystemPaths.h"
#include "tests/support/QtMessageCapture.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QMetaMethod>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QSignalSpy>

#include <memory>

namespace {

// Relative to the root that SystemPaths is given, so every catalogue path the tests build lands
// inside a temporary folder.
const QString mcsCatalogueFolder = QStringLiteral("usr/share/ozri/localisation");

class LanguageControllerTest : public ::testing::Test
{
protected:
    // The root is set before any controller exists, since the controller finds the catalogue
    // folder through it; TearDown clears it so no later test reads a removed folder.
    void SetUp() override { platform::SystemPaths::setRoot(mRoot.path()); }
    void TearDown() override { platform::SystemPaths::setRoot(QString()); }

    // Copies a compiled catalogue of the test into the catalogue folder.
    void installCatalogue(const QString& built, const QString& name) const
    {
        // The folder is made on demand, so callers need not create it; an ASSERT here only leaves
        // this helper, and the calling test goes on.
        ASSERT_TRUE(QDir().mkpath(mRoot.filePath(mcsCatalogueFolder)));
        // KILN_TEST_CATALOGUE_DIR is a string literal joined at compile time; the target name may
        // hold "../" to put a copy outside the folder, as the refusal test does.
        ASSERT_TRUE(QFile::copy(QStringLiteral(KILN_TEST_CATALOGUE_DIR "/") + built,
                                mRoot.filePath(mcsCatalogueFolder + QLatin1Char('/') + name)));
    }
    // With the English catalogue installed, "Start" reads "Begin" before any switch, and the
    // German one turns it into "Starten".
    void installBaseAndGerman() const
    {
        installCatalogue(QStringLiteral("ozri.en.qm"), QStringLiteral("ozri.en.qm"));
        installCatalogue(QStringLiteral("ozri.de.qm"), QStringLiteral("ozri.de.qm"));
    }
    // Gives nullptr when no application runs or the running one is no QGuiApplication.
    static QGuiApplication* application() { return qobject_cast<QGuiApplication*>(QCoreApplication::instance()); }

    // A QML text of the context "LanguageView" that adds the controller's
    // empty string, as the panel's views do.
    std::unique_ptr<QObject> createText(QQmlEngine& engine) const
    {
        // The binding reads emptyString, whose notify signal is languageChanged, so each emission
        // re-runs qsTr; on a component error the text is null and the errors go into the failure
        // message.
        const QString file = mRoot.filePath(QStringLiteral("LanguageView.qml"));
        EXPECT_TRUE(mRoot.write(QStringLiteral("LanguageView.qml"),
                                "import QtQuick 2.15\nText { text: qsTr(\"Start\") + languageInterface.emptyString }\n"));
        QQmlComponent component(&engine, QUrl::fromLocalFile(file));
        std::unique_ptr<QObject> text(component.create());
        EXPECT_TRUE(text) << component.errorString().toStdString();
        return text;
    }

    testsupport::TempDir mRoot;
};

TEST_F(LanguageControllerTest, AvailableLanguagesAreTheSecondPartsOfTheCatalogueNames)
{
    // Each case lists the files put into a fresh catalogue folder and the expected codes, the
    // second dot-separated part of each ".qm" name: "ozri.it.ts" is left out, "x.qm" gives "qm",
    // "ozri..qm" gives an empty code, and an empty folder gives an empty list; the first case
    // expects "DE", "en", "fr" in that order, whatever the order of writing.
    const struct
    {
        QStringList files;
        QStringList codes;
    } cases[] = {
        {{QStringLiteral("ozri.fr.qm"), QStringLiteral("ozri.DE.qm"), QStringLiteral("ozri.en.qm"),
          QStringLiteral("ozri.it.ts")},
         {QStringLiteral("DE"), QStringLiteral("en"), QStringLiteral("fr")}},
        {{QStringLiteral("x.qm")}, {QStringLiteral("qm")}},
        {{QStringLiteral("ozri..qm")}, {QString()}},
        {{}, {}},
    };
    for (const auto& c : cases) {
        // Each case uses its own folder and root, so files of one case never show in the next.
        testsupport::TempDir root;
        platform::SystemPaths::setRoot(root.path());
        for (const QString& file : c.files)
            ASSERT_TRUE(root.write(mcsCatalogueFolder + QLatin1Char('/') + file, "catalogue"));
        QQmlEngine engine;
        LanguageController controller(application(), &engine);
        EXPECT_EQ(c.codes, controller.getAvailableLanguages()) << c.files.join(QLatin1Char(' ')).toStdString();
    }
}

TEST_F(LanguageControllerTest, SwitchEmitsOnceAndBoundTextsShowTheLanguage)
{
    installBaseAndGerman();
    QQmlEngine engine;
    LanguageController controller(application(), &engine);
    // The constructor itself publishes the controller as the root context property
    // "languageInterface", which the QML text reads.
    EXPECT_EQ(&controller, engine.rootContext()->contextProperty(QStringLiteral("languageInterface")).value<QObject*>());
    const std::unique_ptr<QObject> text = createText(engine);
    ASSERT_TRUE(text);
    // The base catalogue is already in place before any switch, so the text shows "Begin" rather
    // than the source "Start".
    EXPECT_EQ(QStringLiteral("Begin"), text->property("text").toString());

    QSignalSpy changed(&controller, &LanguageController::languageChanged);
    controller.translateTo(QStringLiteral("de"));
    EXPECT_EQ(1, changed.count());
    EXPECT_EQ(QStringLiteral("Starten"), text->property("text").toString());

    // Switching to the current code again still emits, so listeners may see languageChanged with
    // no change of text.
    controller.translateTo(QStringLiteral("de"));
    EXPECT_EQ(2, changed.count());
    EXPECT_EQ(QStringLiteral("Starten"), text->property("text").toString());
}

TEST_F(LanguageControllerTest, UnknownCodeFallsBackToTheCatalogueWithoutCode)
{
    installCatalogue(QStringLiteral("ozri.en.qm"), QStringLiteral("ozri.en.qm"));
    // "ozri.qm" holds the German catalogue here, so a German text proves that the fallback was
    // used.
    installCatalogue(QStringLiteral("ozri.de.qm"), QStringLiteral("ozri.qm"));
    QQmlEngine engine;
    LanguageController controller(application(), &engine);
    const std::unique_ptr<QObject> text = createText(engine);
    ASSERT_TRUE(text);

    QSignalSpy changed(&controller, &LanguageController::languageChanged);
    // No "ozri.fr_CA.qm" exists, so the controller takes "ozri.qm"; this counts as a success and
    // emits once.
    controller.translateTo(QStringLiteral("fr_CA"));
    EXPECT_EQ(1, changed.count());
    EXPECT_EQ(QStringLiteral("Starten"), text->property("text").toString());
}

// The failed switch leaves the language catalogue out: the base catalogue
// answers again, though bindings are not evaluated anew.
TEST_F(LanguageControllerTest, MissingCatalogueIsReportedAndLeavesTheBaseCatalogue)
{
    installBaseAndGerman();
    QQmlEngine engine;
    LanguageController controller(application(), &engine);
    const std::unique_ptr<QObject> text = createText(engine);
    ASSERT_TRUE(text);
    controller.translateTo(QStringLiteral("de"));
    // Guarding the German text first makes the later "Begin" show a real change back to the base
    // catalogue.
    ASSERT_EQ(QStringLiteral("Starten"), QCoreApplication::translate("LanguageView", "Start"));

    QSignalSpy changed(&controller, &LanguageController::languageChanged);
    testsupport::QtMessageCapture messages;
    controller.translateTo(QStringLiteral("fr"));
    EXPECT_EQ(0, changed.count());
    EXPECT_TRUE(messages.has(QStringLiteral("Language Interface: translation file could not be found!")));
    EXPECT_EQ(QStringLiteral("Begin"), QCoreApplication::translate("LanguageView", "Start"));
    // The failed switch does not emit, so the bound text would keep "Starten" until retranslate
    // makes QML evaluate it again.
    engine.retranslate();
    EXPECT_EQ(QStringLiteral("Begin"), text->property("text").toString());
}

// A code from QML that is no language code is refused before the current
// catalogue is taken out, and no catalogue outside the folder is read (a
// folder "ozri.x" in the catalogue folder would let "x/../../outside/de"
// name one); nor does such a code fall back to "ozri.qm".
TEST_F(LanguageControllerTest, CodesThatAreNoLanguageCodesAreRefusedAndTheLanguageStays)
{
    installBaseAndGerman();
    ASSERT_TRUE(QDir().mkpath(mRoot.filePath(QStringLiteral("usr/share/ozri/outside"))));
    // The German catalogue is copied to usr/share/ozri/outside/de.qm, which can only be reached by
    // leaving the catalogue folder.
    installCatalogue(QStringLiteral("ozri.de.qm"), QStringLiteral("../outside/de.qm"));
    ASSERT_TRUE(QDir().mkpath(mRoot.filePath(mcsCatalogueFolder + QStringLiteral("/ozri.x"))));
    // The fallback holds the English catalogue, so any fallback taken for a refused code would
    // turn the text into "Begin".
    installCatalogue(QStringLiteral("ozri.en.qm"), QStringLiteral("ozri.qm"));
    QQmlEngine engine;
    LanguageController controller(application(), &engine);
    controller.translateTo(QStringLiteral("de"));
    ASSERT_EQ(QStringLiteral("Starten"), QCoreApplication::translate("LanguageView", "Start"));
    // With its file deleted, "Starten" can only come from the German catalogue still installed,
    // which each refused code must leave in place.
    ASSERT_TRUE(QFile::remove(mRoot.filePath(mcsCatalogueFolder + QStringLiteral("/ozri.de.qm"))));

    QSignalSpy changed(&controller, &LanguageController::languageChanged);
    // Null, path escapes, trailing and inner separators, a backslash, a space, a newline, an
    // embedded NUL, a non-ASCII letter and 33 characters; the last check shows that 32 characters
    // are still accepted.
    const QString hostile[] = {
        QString(),
        QStringLiteral("x/../../outside/de"),
        QStringLiteral("/../up"),
        QStringLiteral("x/.."),
        QStringLiteral(".."),
        QStringLiteral("de/"),
        QStringLiteral("d\\e"),
        QStringLiteral("de e"),
        QStringLiteral("de\n"),
        QString(QStringLiteral("de")) + QChar(0) + QStringLiteral("x"),
        QStringLiteral("d\u00e9"),
        QStringLiteral("d").repeated(33),
    };
    for (const QString& code : hostile) {
        testsupport::QtMessageCapture messages;
        // A refused code returns false and logs the same message as a missing catalogue.
        EXPECT_FALSE(controller.loadTranslation(code)) << code.toStdString();
        EXPECT_TRUE(messages.has(QStringLiteral("Language Interface: translation file could not be found!")));
        controller.translateTo(code);
        EXPECT_EQ(0, changed.count()) << code.toStdString();
        EXPECT_EQ(QStringLiteral("Starten"), QCoreApplication::translate("LanguageView", "Start")) << code.toStdString();
    }
    // Neither code has a catalogue of its own, so both are accepted through "ozri.qm"; they come
    // after every check that needs the German text.
    EXPECT_TRUE(controller.loadTranslation(QStringLiteral("fr_CA")));
    EXPECT_TRUE(controller.loadTranslation(QStringLiteral("d").repeated(32)));
}

TEST_F(LanguageControllerTest, WithoutApplicationNothingIsLoaded)
{
    installBaseAndGerman();
    QQmlEngine engine;
    LanguageController controller(nullptr, &engine);
    EXPECT_EQ(&controller, engine.rootContext()->contextProperty(QStringLiteral("languageInterface")).value<QObject*>());
    const std::unique_ptr<QObject> text = createText(engine);
    ASSERT_TRUE(text);
    // With no application, no catalogue is installed: the text keeps the source "Start", and a
    // switch neither loads nor emits.
    EXPECT_EQ(QStringLiteral("Start"), text->property("text").toString());

    QSignalSpy changed(&controller, &LanguageController::languageChanged);
    controller.translateTo(QStringLiteral("de"));
    EXPECT_FALSE(controller.loadTranslation(QStringLiteral("de")));
    EXPECT_EQ(0, changed.count());
    EXPECT_EQ(QStringLiteral("Start"), text->property("text").toString());
}

TEST_F(LanguageControllerTest, QmlSeesTheEmptyStringTheSignalAndTwoInvokables)
{
    QQmlEngine engine;
    LanguageController controller(application(), &engine);
    const QMetaObject* meta = controller.metaObject();

    // propertyOffset skips the properties QObject declares, so this checks that the class declares
    // exactly one of its own.
    ASSERT_EQ(meta->propertyOffset() + 1, meta->propertyCount());
    const QMetaProperty emptyString = meta->property(meta->propertyOffset());
    EXPECT_STREQ("emptyString", emptyString.name());
    EXPECT_FALSE(emptyString.isWritable());
    // The notify signal is what lets QML bindings that read emptyString re-run on a switch.
    EXPECT_EQ(QByteArray("languageChanged()"), emptyString.notifySignal().methodSignature());
    EXPECT_EQ(QString(), emptyString.read(&controller).toString());

    const struct
    {
        const char* signature;
        QMetaMethod::MethodType type;
    } methods[] = {{"languageChanged()", QMetaMethod::Signal},
                   {"getAvailableLanguages()", QMetaMethod::Method},
                   {"translateTo(QString)", QMetaMethod::Method}};
    for (const auto& m : methods) {
        const int index = meta->indexOfMethod(m.signature);
        ASSERT_GE(index, 0) << m.signature;
        EXPECT_EQ(m.type, meta->method(index).methodType()) << m.signature;
    }
    // Beyond the three listed, the class declares no signals, slots or invokables, and no
    // enumerators either.
    EXPECT_EQ(meta->methodOffset() + 3, meta->methodCount());
    EXPECT_EQ(meta->enumeratorOffset(), meta->enumeratorCount());
}

} // namespace
