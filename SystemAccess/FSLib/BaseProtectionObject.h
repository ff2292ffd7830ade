#pragma once

// A lock that locks nothing: the base of the file library's locks.
class BaseProtectionObject
{
public:
    virtual ~BaseProtectionObject() = default;
    virtual bool Lock() { return true; }
    virtual void Unlock() {}
};
