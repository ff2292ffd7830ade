#pragma once

#include <QObject>
#include <QString>

// One desktop package waiting in the desktop-update folder, as the update
// service lists it for QML: the code of the package's desktop, the package's
// full path, and whether the desktop administration already lists a desktop
// of that code (an import then replaces it). Each setter emits the member's
// change signal only when the value changes. Registered as the uncreatable
// QML type "UpdateHelper" of the module "CustomerDesktopUpdateInfo" 1.0.
class CustomerDesktopUpdateInfo : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString desktopCode READ getDesktopCode NOTIFY desktopCodeChanged)
    Q_PROPERTY(QString importPath READ getImportPath NOTIFY importPathChanged)
    Q_PROPERTY(bool removingOld READ getRemovingOld NOTIFY removingOldChanged)

public:
    explicit CustomerDesktopUpdateInfo(QObject* parent = nullptr);

    Q_INVOKABLE void setDesktopCode(QString newDesktopCode);
    Q_INVOKABLE QString getDesktopCode();
    Q_INVOKABLE void setImportPath(QString newImportPath);
    Q_INVOKABLE QString getImportPath();
    Q_INVOKABLE void setRemovingOld(bool newRemovingOld);
    Q_INVOKABLE bool getRemovingOld();

    static const int mciQmlTypeId;

signals:
    void desktopCodeChanged();
    void importPathChanged();
    void removingOldChanged();

private:
    QString mqsDesktopCode;
    QString mqsImportPath;
    bool mbRemovingOld;
};
