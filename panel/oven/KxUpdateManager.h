#pragma once

#include <QObject>
#include <QString>

// Finds the software-update file that fits a connected oven, on the USB
// stick or in the panel's download folder, and tells the oven's state
// machine that an update has begun. Which file fits depends on the oven
// type that the facade reports (the oven objects' value source). The one
// instance is created on first use and lives as long as the process.
class KxUpdateManager : public QObject
{
    Q_OBJECT

public:
    // The mount folder of the USB stick (below the system root).
    static const QString USB_PATH;

    static KxUpdateManager* instance();

    // The name (without folder) of the update file on the USB stick that
    // fits the oven; empty when there is none.
    QString findUpdateFile(int oven);
    // The same in the download folder.
    QString findUpdateFileLocal(int oven);
    // Sends the start-update event synchronously to the oven's state
    // machine; nothing for an oven number outside 0 to 3.
    void sendUpdateEvent(int oven);

private:
    KxUpdateManager();

    static KxUpdateManager* s_instance;
};
