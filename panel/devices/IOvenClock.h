#pragma once

// What the files service needs of the ovens after the panel's clock has
// been set from the network: the new time sent to every connected oven.
// The oven link's side implements it; the assembly installs it.
class IOvenClock
{
public:
    virtual ~IOvenClock() = default;

    virtual void setDateTimeOfAllOvens() = 0;
};
