/*
 * Gives four ovens a single vacuum program and merges frames seen by the fake box with oven calls
 * into one ordered transcript.
 */
#include "tests/panel/oven/StateBoxBench.h"

#include "panel/oven/KxOvenStatemachine.h"

namespace paneltest {

namespace {

QVariantMap singleWithVacuum()
{
    const QVariantMap preDry{
        {"Duration", 300}, {"TempP3", 400}, {"PreVacuum", QVariantMap{{"Duration", 120}, {"Pressure", 50}}}};
    const QVariantMap heat{{"Temp", 700}, {"Gradient", 50.0}, {"Pressure", 80}, {"VacDuration", 240}};
    return QVariantMap{{"Single", QVariantMap{{"Process", QVariantMap{{"PreDry", preDry}, {"Heat", heat}}}}}};
}

} // namespace

StateBoxBench::StateBoxBench()
    : m_framesSeen(0)
{
    for (int oven = 0; oven < 4; ++oven)
        box.ovens.setProgram(oven, singleWithVacuum());
    // Pending frames go in before the call, so frames sent ahead of a call precede it in the
    // transcript.
    ovens.onCall = [this](const QString& call) {
        takeFrames();
        m_transcript.append(call);
    };
}

StateBoxBench::~StateBoxBench()
{
    KxOvenStatemachine::resetAll();
}

QStringList StateBoxBench::take()
{
    takeFrames();
    QStringList transcript;
    // The swap also empties the transcript.
    transcript.swap(m_transcript);
    return transcript;
}

// A frame is recorded before the box replies, so every frame of a finished
// exchange is there.
void StateBoxBench::takeFrames()
{
    const auto frames = box.box.frames();
    // m_framesSeen counts frames already copied, so each appears once; characters 6 and 7 of a
    // frame's text name its type.
    for (; m_framesSeen < frames.size(); ++m_framesSeen)
        m_transcript.append(
            QStringLiteral("box %1").arg(QString::fromStdString(frames[m_framesSeen].text.substr(6, 2))));
}

} // namespace paneltest
