/*
 * Starts the work on its own thread at construction; wait() and the destructor join it once.
 */
#include "app/startUpTask.h"

startUpTask::startUpTask(std::function<void()> work) : worker(std::move(work)) {}

startUpTask::~startUpTask()
{
    wait();
}

void startUpTask::wait()
{
    if (worker.joinable())
        worker.join();
}
