#pragma once

#include "platform/mountTable.h"

struct libmnt_monitor;

// This process's mount table, read again only once the kernel reports that a mount came or went.
// Not safe across threads: the caller serialises its calls.
class mountTableWatch
{
public:
    mountTableWatch() = default;
    ~mountTableWatch();
    mountTableWatch(const mountTableWatch&) = delete;
    mountTableWatch& operator=(const mountTableWatch&) = delete;

    // The table as it stands; changed tells whether it was read anew by this call.
    const mountTable& current(bool& changed);

private:
    libmnt_monitor* monitor = nullptr;
    mountTable table;
};
