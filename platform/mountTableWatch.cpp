#include "platform/mountTableWatch.h"

#include <libmount/libmount.h>

mountTableWatch::~mountTableWatch()
{
    mnt_unref_monitor(monitor);
}

const mountTable& mountTableWatch::current(bool& changed)
{
    changed = false;
    if (!monitor) {
        // The monitor holds the table open; the kernel flags it once a mount comes or goes.
        monitor = mnt_new_monitor();
        if (!monitor)
            return table;
        if (mnt_monitor_enable_kernel(monitor, 1) != 0 || mnt_monitor_get_fd(monitor) < 0) {
            mnt_unref_monitor(monitor);
            monitor = nullptr;
            return table;
        }
        changed = true;
    } else {
        // Without waiting; the check clears the flag, so one read serves every change since the last.
        const char* file = nullptr;
        int type = 0;
        changed = mnt_monitor_next_change(monitor, &file, &type) == 0;
    }
    if (changed)
        table = mountTable::read(QStringLiteral("/proc/self/mountinfo"));
    return table;
}
