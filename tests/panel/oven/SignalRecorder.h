#pragma once

#include <QObject>
#include <QStringList>

// Records, in order, the names of the signals that one object emits: it is
// connected to every signal the object's class declares (those of QObject
// left out).
class SignalRecorder : public QObject
{
    Q_OBJECT

public:
    explicit SignalRecorder(QObject* watched);

    QStringList names() const { return m_names; }
    void clear() { m_names.clear(); }

private slots:
    void record();

private:
    QStringList m_names;
};
