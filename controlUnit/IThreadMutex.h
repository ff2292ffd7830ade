#pragma once

// The lock that a thread owner shares with its thread and its data.
class IThreadMutex
{
public:
    virtual bool isInitialised() const = 0;
    virtual bool lock() = 0;
    virtual void unlock() = 0;

protected:
    // Owners never delete a lock through this interface.
    ~IThreadMutex() = default;
};
