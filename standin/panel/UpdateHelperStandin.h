#pragma once

#include <QObject>

class DataStoreParser;
class DesktopAdmin;
class QQmlEngine;

// Stand-in for the panel's software update: the QML context object
// "updateInterface". It offers nothing yet.
class UpdateHelperStandin : public QObject
{
    Q_OBJECT

public:
    UpdateHelperStandin(QQmlEngine* engine, DataStoreParser* parser, DesktopAdmin* desktopAdmin,
                        QObject* parent = nullptr);
};
