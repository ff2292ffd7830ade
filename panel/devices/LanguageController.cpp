#include "panel/devices/LanguageController.h"

#include "platform/SystemPaths.h"

#include <QDebug>
#include <QDir>
#include <QGuiApplication>
#include <QQmlContext>
#include <QQmlEngine>
#include <QTranslator>

const QString LanguageController::QMFILEPATH = QStringLiteral("/usr/share/ozri/localisation");

namespace {
const char* const mcszBaseCatalogue = "ozri.en";
const char* const mcszCataloguePrefix = "ozri.";
const int mciMaxCodeLength = 32;

// A language code as the catalogue names carry it ("de", "de_AT"): ASCII
// letters, digits and '_' only, so that the catalogue name it makes stays
// a plain name inside the catalogue folder.
bool isLanguageCode(const QString& code)
{
    if (code.isEmpty() || code.size() > mciMaxCodeLength)
        return false;
    for (const QChar c : code) {
        if (c.unicode() > 0x7f || !(c.isLetterOrNumber() || c == QLatin1Char('_')))
            return false;
    }
    return true;
}
} // namespace

LanguageController::LanguageController(QGuiApplication* app, QQmlEngine* engine, QObject* parent)
    : QObject(parent)
    , mApplication(app)
    , mEngine(engine)
    , mLanguageTranslator(nullptr)
    , mBaseTranslator(nullptr)
{
    try {
        mLanguageTranslator = new QTranslator(this);
        mBaseTranslator = new QTranslator(this);
    } catch (...) {
        delete mLanguageTranslator;
        mLanguageTranslator = nullptr;
        mBaseTranslator = nullptr;
    }
    init();
}

LanguageController::~LanguageController()
{
    delete mLanguageTranslator;
    delete mBaseTranslator;
}

void LanguageController::init()
{
    mEngine->rootContext()->setContextProperty(QStringLiteral("languageInterface"), this);
    if (!mApplication || !mBaseTranslator)
        return;
    QCoreApplication::removeTranslator(mBaseTranslator);
    loadCatalogue(mBaseTranslator, QLatin1String(mcszBaseCatalogue));
    QCoreApplication::installTranslator(mBaseTranslator);
}

// Qt's catalogue search: name.qm and name in the folder, then the name cut
// at its last '_' or '.', and so on.
bool LanguageController::loadCatalogue(QTranslator* translator, const QString& name)
{
    return translator->load(name, platform::SystemPaths::map(QMFILEPATH), QStringLiteral("_."), QStringLiteral(".qm"));
}

bool LanguageController::loadTranslation(QString code)
{
    if (!mApplication || !mLanguageTranslator)
        return false;
    // A code from QML that is none names no catalogue; the language stays.
    if (!isLanguageCode(code)) {
        qDebug() << "Language Interface: translation file could not be found!";
        return false;
    }
    QCoreApplication::removeTranslator(mLanguageTranslator);
    if (!loadCatalogue(mLanguageTranslator, QLatin1String(mcszCataloguePrefix) + code)) {
        qDebug() << "Language Interface: translation file could not be found!";
        return false;
    }
    QCoreApplication::installTranslator(mLanguageTranslator);
    return true;
}

void LanguageController::translateTo(QString languageIsoCode)
{
    if (loadTranslation(languageIsoCode))
        emit languageChanged();
}

QStringList LanguageController::getAvailableLanguages()
{
    const QStringList files = QDir(platform::SystemPaths::map(QMFILEPATH))
                                  .entryList({QStringLiteral("*.qm")}, QDir::Files | QDir::Hidden | QDir::NoSymLinks,
                                             QDir::Name | QDir::IgnoreCase);
    QStringList codes;
    for (const QString& file : files)
        codes << file.split(QLatin1Char('.')).value(1);
    return codes;
}
