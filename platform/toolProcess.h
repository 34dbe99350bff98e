#pragma once

#include <QtGlobal>

class QProcess;

// The processes of the outside tools that must never outlive the program: each runs in a process
// group of its own, so that a stop reaches whatever it started too, and is killed by the kernel
// when the program dies, however it dies.
namespace toolProcess {

// Set on the process before it starts.
void tieToProgram(QProcess& process);
// Kills the process's group at once; false when nothing of it was there.
bool stopGroup(qint64 pid);
// Waits up to the time for the process to have ended, without reaping it (that stays the owner's
// QProcess's); true once it has ended or is not our child.
bool waitUntilEnded(qint64 pid, int timeoutMs);

} // namespace toolProcess
