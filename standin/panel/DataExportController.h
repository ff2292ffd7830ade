#pragma once

#include <QObject>

class DataStoreParser;
class QQmlEngine;

// Stand-in for the service-data export: the QML context object
// "exportDataInterface". It offers nothing yet.
class DataExportController : public QObject
{
    Q_OBJECT

public:
    DataExportController(QQmlEngine* engine, DataStoreParser* parser, QObject* parent = nullptr);
};
