/*
 * Creates the data store's parser, as a child of this object, and the desktop administration,
 * publishes both to QML, and registers itself as the process's data store until it is destroyed.
 */
#include "standin/panel/DataStoreAccess.h"

#include "standin/panel/DataStoreParser.h"
#include "standin/panel/DesktopAdmin.h"

#include <QDebug>
#include <QQmlContext>
#include <QQmlEngine>

DataStoreAccess* DataStoreAccess::mpMyselfDSA = nullptr;

DataStoreAccess::DataStoreAccess(QQmlEngine* engine)
    : m_parser(new DataStoreParser(this))
    , m_desktopAdmin(new DesktopAdmin(this))
{
    engine->rootContext()->setContextProperty(QStringLiteral("datastoreInterface"), m_parser);
    engine->rootContext()->setContextProperty(QStringLiteral("desktopInterface"), m_desktopAdmin);
    // A later instance replaces an earlier one here; the destructor clears the pointer only while
    // it still points to this instance, so destroying an older instance leaves the newer one
    // registered.
    mpMyselfDSA = this;
}

DataStoreAccess::~DataStoreAccess()
{
    if (mpMyselfDSA == this)
        mpMyselfDSA = nullptr;
}

bool DataStoreAccess::init(const QString& schemaFolder, const QString& first, const QString& second,
                           const QString& settingsFolder, const QString& userFolder, const QString& desktopFolder)
{
    m_initArguments = QStringList{schemaFolder, first, second, settingsFolder, userFolder, desktopFolder};
    // The result of the schema load is not checked, which is why init() gives true even when no
    // schema set is found.
    m_parser->loadSchemas(schemaFolder);
    m_parser->retrieveProgramStores();
    return true;
}

void DataStoreAccess::flushMessages()
{
    EventLog& log = m_parser->eventLog();
    // The dump comes before the clear, so each report is printed once and is not repeated by the
    // next flush.
    log.dump();
    log.clear();
    qDebug().noquote() << "DataStoreAccess: messages flushed";
}
