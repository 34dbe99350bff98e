#pragma once

#include <QList>
#include <QString>

// What runs beside the test, read from /proc: the test's child processes, whether one still runs
// (a zombie has ended), and the test's own resident memory and its peak.
namespace processCensus {

// AddressSanitizer keeps freed memory aside (its quarantine, 256 MiB by default) and makes every
// allocation slow: there a peak resident size and an event loop's stall say less.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool underSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool underSanitizer = true;
#else
constexpr bool underSanitizer = false;
#endif
#else
constexpr bool underSanitizer = false;
#endif
// What the sanitizer may add to a peak resident size, and by how much it may lengthen a stall.
constexpr qint64 sanitizerMemoryBytes = underSanitizer ? qint64(256) << 20 : 0;
constexpr int sanitizerSlowdown = underSanitizer ? 4 : 1;

struct process
{
    qint64 pid = 0;
    qint64 startTime = 0; // tells a process from a later one that got its number
    QString name;
};

// The children of this process, in any thread: with those that have ended but that nobody has
// reaped yet, or only those that run.
QList<process> children();
QList<process> liveChildren();
// Those that run under that name (an archiver's stand-in once the launcher has become it).
QList<process> liveChildrenNamed(const QString& name);
// The processes of a process group that have not ended.
QList<process> liveInGroup(qint64 group);
bool isAlive(const process& p);
// Those of the processes that have not ended.
QList<process> stillAlive(const QList<process>& processes);
// "pid name" of each, for messages.
QString describe(const QList<process>& processes);

// Resets the peak resident size to what the process holds now; false where the kernel cannot.
bool resetPeakResident();
qint64 peakResidentBytes();

} // namespace processCensus
