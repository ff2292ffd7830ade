#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

class QGuiApplication;
class QQmlEngine;
class QTranslator;

// Switches the language of the user interface while the panel runs, the QML
// context object "languageInterface". At start-up it installs the English
// base catalogue "ozri.en"; on request the catalogue "ozri.<code>" of the
// language QML chooses goes on top of it, so a text missing there comes from
// the base catalogue. Catalogues are the .qm files of QMFILEPATH.
class LanguageController : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString emptyString READ emptyString NOTIFY languageChanged)

public:
    // The catalogue folder, "/usr/share/ozri/localisation".
    static const QString QMFILEPATH;

    // Without an application nothing is ever loaded or installed; the
    // context property is set all the same.
    LanguageController(QGuiApplication* app, QQmlEngine* engine, QObject* parent = nullptr);
    ~LanguageController() override;

    // Loads "ozri.<code>" into the language translator and installs it;
    // false, with the translator left out, when no catalogue is found. A
    // code of anything but ASCII letters, digits and '_' is refused, and
    // the current language stays.
    bool loadTranslation(QString code);

    // Always empty: bindings that add it are evaluated again after a switch.
    QString emptyString() const { return QString(); }

    // The codes of the catalogues present: the second "."-separated part of
    // each "*.qm" file name, in name order ignoring letter case.
    Q_INVOKABLE QStringList getAvailableLanguages();
    Q_INVOKABLE void translateTo(QString languageIsoCode);

signals:
    void languageChanged();

private:
    void init();
    static bool loadCatalogue(QTranslator* translator, const QString& name);

    QGuiApplication* mApplication;
    QQmlEngine* mEngine;
    QTranslator* mLanguageTranslator;
    QTranslator* mBaseTranslator;
};
