#pragma once

#include "demo/BoardConversation.h"
#include "demo/DemoProgram.h"
#include "demo/ProgressPrinter.h"

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

namespace paneldemo {

// One simulated firing as the panel drives it: accepts the board, greets it
// with command 5 (oven type and name), sets its clock (10), waits until it
// is READY, downloads the program (7) and starts it (6), follows the status
// pushes through RUN and COOLING back to READY (answering the board's
// question for the wait time before the program with 0, command 39) and
// reads the newest process-data file (16, 17, 20, 18). Every failure is
// thrown as std::runtime_error.
class FiringScript
{
public:
    struct Settings
    {
        DemoProgram::Kind program = DemoProgram::FULL;
        // The whole run, connection included, in real time.
        std::chrono::seconds timeout{300};
        // Progress lines between changes, in status pushes.
        unsigned printInterval = 60;
    };

    // Folder of the board's process-data files.
    static const char* const mcszProcessDataFolder;

    FiringScript(BoardLink& link, const Settings& settings, std::FILE* out);

    // Runs the whole firing; the last line printed names the process-data
    // file and its row count.
    void run();

private:
    void accept();
    void greet();
    void setClock();
    OZR_BRX2::CoreStatusRecord waitForReady();
    void download(const DemoProgram& program);
    void follow();
    void answerWaitTime(const OZR_BRX2::CoreStatusRecord& status);
    void fetchProcessData();
    void say(const std::string& text);

    BoardLink& mLink;
    const Settings mSettings;
    std::FILE* const mOut;
    const BoardLink::Clock::time_point mDeadline;
    std::unique_ptr<BoardConversation> mConversation;
    ProgressPrinter mPrinter;
    bool mbStartTemperatureReached;
};

} // namespace paneldemo
