#pragma once

#include <QList>
#include <QMap>
#include <QObject>
#include <QString>

// The installation's thresholds of program values: per key (such as
// "single/burn/temp") a minimum and a maximum, read once from
// "Thresholds.xml" of the schema folder when the handler is made. They apply
// only in GUI type 1; in every other mode, and for a key the file does not
// name, a lookup answers the caller's default. Every element "RelatedValue"
// of the file, wherever it stands, is one entry: its attributes "Key",
// "Minimum" and "Maximum", the limits as decimal integers (anything else
// counts as 0); a later entry replaces an earlier one of the same key. A
// missing, unreadable or malformed file is not reported: what was read
// before the first fault stays. GUI thread only.
class ThreshholdHandler : public QObject
{
    Q_OBJECT

public:
    // mode: the GUI type; folder: the schema folder.
    ThreshholdHandler(int mode, const QString& folder, QObject* parent = nullptr);
    ~ThreshholdHandler() override;

    // The key's minimum (minimum true) or maximum, else defaultValue.
    int getThreshold(const QString& key, int defaultValue, bool minimum) const;

    static const QString threshholdConfig;

private:
    void readConfig();

    int miMode;
    QString mqsFolder;
    QMap<QString, QList<int>> mqmapThresholds;
};
