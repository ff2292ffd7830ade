#pragma once

// Checks, in debug builds, the lock order of the oven link: the slot-table
// lock may be taken while no connection lock (record lock or socket mutex)
// is held by the same thread; a thread that holds a connection lock must
// never take the table lock. Every build counts the connection locks a
// thread holds; debug builds report a violation and abort the process.
class LinkLockOrder
{
public:
    enum Kind
    {
        Table,
        Connection,
    };

    static void acquiring(Kind kind);
    static void released(Kind kind);
    // Connection locks the calling thread holds.
    static int connectionDepth();
};
