#pragma once

#include <QObject>

class DataStoreParser;
class DesktopAdmin;
class QQmlEngine;

// Stand-in for the panel's software update: the QML context object
// "updateInterface". It offers nothing yet.
class UpdateHelper : public QObject
{
    Q_OBJECT

public:
    UpdateHelper(QQmlEngine* engine, DataStoreParser* parser, DesktopAdmin* desktopAdmin, QObject* parent = nullptr);
};
