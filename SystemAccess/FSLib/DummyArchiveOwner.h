#pragma once

#include "SystemAccess/FSLib/IArchiveOwner.h"

// An owner for archive jobs that need no callbacks.
class DummyArchiveOwner : public IArchiveOwner
{
public:
    void onEntry(const char*) override {}
    void onText(const QString&) override {}
};
