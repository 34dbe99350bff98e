#pragma once

#include <functional>
#include <thread>

// Work that start-up hands to a thread of its own while the GUI thread goes on; the step that
// needs its result waits for it, and the task is waited for at the latest when it goes.
class startUpTask
{
public:
    explicit startUpTask(std::function<void()> work);
    ~startUpTask();
    startUpTask(const startUpTask&) = delete;
    startUpTask& operator=(const startUpTask&) = delete;

    void wait();

private:
    std::thread worker;
};
