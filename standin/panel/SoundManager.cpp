/*
 * Records sound requests as text lines in the one lazily created player instead of producing any
 * audio.
 */
#include "standin/panel/SoundManager.h"

SoundManager* SoundManager::instance()
{
    static SoundManager s_player;
    return &s_player;
}

void SoundManager::playSound(int ovenIndex, int soundGroup, Oven::SoundModes mode)
{
    // The mode is written as its integer value, so oven 1, group 2 and a mode whose value is 0
    // give "playSound 1 2 0".
    m_calls << QString("playSound %1 %2 %3").arg(ovenIndex).arg(soundGroup).arg(static_cast<int>(mode));
}

void SoundManager::testSound(int soundGroup, Oven::SoundModes mode)
{
    m_calls << QString("testSound %1 %2").arg(soundGroup).arg(static_cast<int>(mode));
}
