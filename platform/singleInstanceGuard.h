#pragma once

#include <QSharedMemory>
#include <QString>

// One-instance test on a named shared-memory segment. A System V segment outlives a crashed
// holder, so a stale one is cleared before the test: the last detach destroys a segment that no
// live process holds.
class singleInstanceGuard
{
public:
    explicit singleInstanceGuard(const QString& key);

    bool anotherInstanceRuns();
    // Creates the one-byte segment; false when that fails.
    bool claim();

private:
    QSharedMemory memory;
};
