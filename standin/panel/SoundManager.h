#pragma once

#include "panel/oven/Oven.h"

#include <QStringList>

// Stand-in for the panel's sound player: it plays nothing and records each
// call as one entry, "playSound <oven> <group> <mode>" or
// "testSound <group> <mode>", in order.
class SoundManager
{
public:
    // The one player, created on first use.
    static SoundManager* instance();

    void playSound(int ovenIndex, int soundGroup, Oven::SoundModes mode);
    void testSound(int soundGroup, Oven::SoundModes mode);

    QStringList calls() const { return m_calls; }
    void clearCalls() { m_calls.clear(); }

private:
    SoundManager() = default;

    QStringList m_calls;
};
