#pragma once

#include <QObject>
#include <QString>

class QQmlEngine;

// Stand-in for the picture and PDF viewer: the QML context objects
// "imageInterface" and "pdfReader" (both this object). It keeps the main
// view's path and the desktop folder and offers nothing yet.
class ImageTransfer : public QObject
{
    Q_OBJECT

public:
    ImageTransfer(QQmlEngine* engine, const QString& mainViewPath, const QString& desktopFolder,
                  QObject* parent = nullptr);

    QString getMainViewPath() const { return m_mainViewPath; }
    QString getDesktopFolder() const { return m_desktopFolder; }

private:
    QString m_mainViewPath;
    QString m_desktopFolder;
};
