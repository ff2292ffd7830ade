#pragma once

#include <QObject>

class QGuiApplication;
class QQmlEngine;

// Stand-in for the language switch: the QML context object
// "languageInterface". It offers nothing yet.
class LanguageController : public QObject
{
    Q_OBJECT

public:
    LanguageController(QGuiApplication* application, QQmlEngine* engine, QObject* parent = nullptr);
};
