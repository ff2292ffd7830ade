/*
 * Connects one recorder slot to each signal of the watched object's class and logs each emitted
 * signal's name.
 */
#include "SignalRecorder.h"

#include <QMetaMethod>

SignalRecorder::SignalRecorder(QObject* watched)
{
    const QMetaObject* meta = watched->metaObject();
    const QMetaMethod slot = metaObject()->method(metaObject()->indexOfSlot("record()"));
    // Indices below QObject's own method count are skipped.
    for (int i = QObject::staticMetaObject.methodCount(); i < meta->methodCount(); ++i) {
        if (meta->method(i).methodType() == QMetaMethod::Signal)
            connect(watched, meta->method(i), this, slot);
    }
}

void SignalRecorder::record()
{
    m_names << QString::fromLatin1(sender()->metaObject()->method(senderSignalIndex()).name());
}
