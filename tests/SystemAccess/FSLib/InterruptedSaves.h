#pragma once

#include <QByteArray>
#include <QString>

// Saves of one file that are killed at random moments.
namespace interruptedsaves {

// The content of one save: a header (magic, version, payload length) and a
// payload pattern derived from the version. Versions differ in size.
QByteArray versionContent(quint32 version);

// True when content is exactly one version as versionContent builds it.
bool isCompleteVersion(const QByteArray& content);

struct KillReport
{
    int rounds = 0;
    int targetsSeen = 0;   // kills after which the target existed
    int brokenTargets = 0; // targets that held no complete version
    int leftoverTemps = 0; // kills that left <target>.tmp behind
};

// Saves a complete version of target, then runs a child process that saves
// target atomically in an endless loop and kills it with SIGKILL after a
// random delay of up to maxDelayUs, or up to twice the time the child took to
// start running when that is longer; repeats that rounds times and checks the
// target after every kill.
KillReport killSavesRepeatedly(const QString& target, int rounds, int maxDelayUs, unsigned seed);

} // namespace interruptedsaves
