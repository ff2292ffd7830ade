#include "tests/support/FakeSoundOutput.h"

#include <QMutexLocker>

namespace testsupport {

void FakeSoundOutput::play(const QString& file)
{
    QMutexLocker locker(&m_mutex);
    m_played << file;
    m_playing = true;
}

bool FakeSoundOutput::isPlaying() const
{
    QMutexLocker locker(&m_mutex);
    return m_playing;
}

void FakeSoundOutput::stop()
{
    QMutexLocker locker(&m_mutex);
    m_playing = false;
}

void FakeSoundOutput::finish()
{
    QMutexLocker locker(&m_mutex);
    m_playing = false;
}

QStringList FakeSoundOutput::played() const
{
    QMutexLocker locker(&m_mutex);
    return m_played;
}

} // namespace testsupport
