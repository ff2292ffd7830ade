#pragma once

#include "SystemAccess/FSLib/BaseProtectionObject.h"

#include <QMutex>

// A recursive lock that gives up after 31 attempts of 500 ms each instead of
// waiting for ever. Every owner embeds an instance of its own.
class GlobalProtection : public BaseProtectionObject, public QMutex
{
public:
    GlobalProtection();

    bool Lock() override;
    void Unlock() override;

    static constexpr unsigned kAttempts = 31;
    static constexpr int kDefaultAttemptMs = 500;

    // The time of one attempt; shortened only by tests.
    static void setAttemptTimeout(int ms);
    static int attemptTimeout();
};
