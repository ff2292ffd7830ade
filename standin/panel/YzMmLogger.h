#pragma once

#include <QObject>

class QQuickView;

// Stand-in for the memory-usage log: the QML context object
// "memoryInfoInterface", set in the context of the window's engine. It logs
// nothing yet.
class YzMmLogger : public QObject
{
    Q_OBJECT

public:
    YzMmLogger(int intervalMs, int rotationFiles, int rotationLines, QQuickView* window, QObject* parent = nullptr);
};
