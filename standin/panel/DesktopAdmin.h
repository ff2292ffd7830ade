#pragma once

#include <QObject>

// Stand-in for the desktop administration: the QML context object
// "desktopInterface" that the data store creates. It offers nothing yet.
class DesktopAdmin : public QObject
{
    Q_OBJECT

public:
    explicit DesktopAdmin(QObject* parent = nullptr);

    // Registers the desktop types for QML; there are none yet.
    static void registerQmlTypes();
};
