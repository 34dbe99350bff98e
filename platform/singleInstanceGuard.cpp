#include "platform/singleInstanceGuard.h"

singleInstanceGuard::singleInstanceGuard(const QString& key) : memory(key) {}

bool singleInstanceGuard::anotherInstanceRuns()
{
    if (memory.attach(QSharedMemory::ReadWrite))
        memory.detach();
    return memory.attach(QSharedMemory::ReadWrite);
}

bool singleInstanceGuard::claim()
{
    return memory.create(1, QSharedMemory::ReadWrite);
}
