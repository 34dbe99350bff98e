#pragma once

#include <QString>

#include <atomic>
#include <functional>
#include <thread>

// Holds every read of one file inside the kernel until the gate lets it through (fanotify's
// permission events), so that a test can change the file at a chosen read of a copy, as another
// program would, at exactly that point. The action runs on the gate's own thread before the read
// it was set for proceeds; every read proceeds after it. Needs root and a kernel with fanotify's
// permission events.
class fileReadGate
{
public:
    fileReadGate(const QString& path, int atRead, std::function<void()> action);
    ~fileReadGate();
    fileReadGate(const fileReadGate&) = delete;
    fileReadGate& operator=(const fileReadGate&) = delete;

    // Why the gate could not be set, as a skip's reason (the kernel's refusal); empty when it holds
    // the file.
    QString unavailable() const { return why; }
    int readsSeen() const { return reads.load(); }
    bool actionRan() const { return ran.load(); }

private:
    void serve();

    int notices = -1;
    int stop = -1;
    int atRead;
    std::function<void()> action;
    std::atomic<int> reads{0};
    std::atomic<bool> ran{false};
    QString why;
    std::thread server;
};
