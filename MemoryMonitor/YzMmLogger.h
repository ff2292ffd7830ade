#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

class QQuickView;

// The memory-usage log, the QML context object "memoryInfoInterface": while
// QML has started it, every tick appends one CSV row of the memory figures
// with its time stamp to "/tmp/mallinfo.csv". A full file moves into
// "/tmp/YzMonitor" under the next numbered name ("%05d_%03d.csv", major and
// minor counter), and the oldest numbered files beyond the kept count go.
class YzMmLogger : public QObject
{
    Q_OBJECT

public:
    // Idle until startMeminfo: the timer is configured but not started.
    YzMmLogger(int interval, int rowsPerFile, int keptCount, QQuickView* view);
    ~YzMmLogger() override;

    Q_INVOKABLE void startMeminfo(int logInterval);
    Q_INVOKABLE void startMeminfo();
    Q_INVOKABLE void stopMeminfo();

    // Moves the log file into the monitor folder under the next name and
    // prunes the folder to the kept count; false when the folder cannot be
    // made or the file cannot be renamed.
    bool rotateLog();
    QString rotatedFileName() const;
    void advanceCounters();
    // Continues the counters after the newest name in the monitor folder.
    void resumeCounters();

    const QTimer& timer() const { return mTimer; }

public slots:
    void writeLogEntry();

private:
    void registerContextProperty();
    bool appendRow();
    bool moveLogTo(const QString& target) const;
    void pruneMonitorFolder() const;

    static const int mciDefaultInterval = 1000;

    QString mLogFilePath;
    QString mMonitorPath;
    int mRowsInFile;
    int mRowsPerFile;
    int mKeptCount;
    int mMajor;
    int mMinor;
    bool mFirstEntry;
    QQuickView* mView;
    QTimer mTimer;
};
