#pragma once

#include <QByteArray>
#include <QString>

// Runs one test function of the running test program again in a child process of its own, inside a
// private mount namespace, with a time limit: for tests whose fault would hang the process in the
// kernel, and whose mounts must stay out of sight of every other process on the machine.
namespace isolatedRun {

struct result
{
    QString unavailable;   // why no child could be run, as a skip's reason; empty when it ran
    bool finished = false; // false: killed at the time limit
    int exitCode = -1;
    QByteArray output; // its standard output and error
};

// True inside such a child.
bool isChild();
result testFunction(const QString& function, int timeoutMs);
// The parent's side, for the running test function: runs it in a child and passes, fails or skips
// as the child did. hang says what the fault is should the child reach the time limit.
void checkChild(const char* hang, int timeoutMs = 60000);

} // namespace isolatedRun
