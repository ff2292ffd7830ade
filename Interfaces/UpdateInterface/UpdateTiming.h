#pragma once

// The update service's times and its resume limit. The defaults are the
// panel's; tests shrink them.
struct UpdateTiming
{
    // A download without data for this long is aborted and resumed.
    int watchdogMs = 30000;
    // The pause between a failed transfer and its resume.
    int resumePauseMs = 5000;
    // Resumes allowed in one download; the next failure ends it.
    int maxResumes = 100;
    // How long an update script may run before it is killed.
    int scriptWaitMs = 800000;
};
