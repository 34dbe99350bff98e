/*
 * Reads Linux /proc to list this process's children and the members of a process group, to check
 * whether a recorded process still runs, and to read and reset the process's peak resident size.
 * Each listing parses /proc/<pid>/stat into a status for every numeric directory, then filters on
 * parent pid, group and state. A process is identified by its pid together with its start time, so
 * a reused pid does not pass as the old process.
 */
#include "support/processCensus.h"

#include <QDir>
#include <QFile>

#include <unistd.h>

namespace processCensus {

namespace {
// Holds one parsed stat line: the public process fields plus the parent pid, the process group and
// the one-letter state.
struct status
{
    process p;
    qint64 parent = 0;
    qint64 group = 0;
    char state = '?';
};

// /proc/<pid>/stat: the name stands in parentheses and may hold blanks and parentheses itself.
bool readStatus(qint64 pid, status* out)
{
    QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = file.readAll();
    // The name is cut between the first '(' and the last ')', so a name such as "a) (b" stays
    // whole.
    const qsizetype open = line.indexOf('(');
    const qsizetype close = line.lastIndexOf(')');
    if (open < 0 || close < open)
        return false;
    // Adding 2 to close skips the ')' and the blank after it, so field 0 is the state. For
    // example, "12 (sh) S 1 12 ..." gives the fields S, 1 and 12.
    const QList<QByteArray> fields = line.mid(close + 2).split(' ');
    // After the name: state, parent, ... start time is the 20th.
    if (fields.size() < 20)
        return false;
    out->p.pid = pid;
    out->p.name = QString::fromLocal8Bit(line.mid(open + 1, close - open - 1));
    out->state = fields.at(0).isEmpty() ? '?' : fields.at(0).at(0);
    out->parent = fields.at(1).toLongLong();
    out->group = fields.at(2).toLongLong();
    // Index 19 after the name is the start time, which is stat's 22nd field when counted from the
    // pid.
    out->p.startTime = fields.at(19).toLongLong();
    return true;
}

bool hasEnded(char state)
{
    // Z is a zombie not yet reaped, and X or x is a dead process; every other state counts as
    // running.
    return state == 'Z' || state == 'X' || state == 'x';
}

// Reads a field of /proc/self/status given in kB and returns it in bytes. For example, "VmHWM:
// 2048 kB" gives 2048 * 1024 = 2097152. The result is -1 when the file or the key is missing.
qint64 statusField(const char* name)
{
    QFile file(QStringLiteral("/proc/self/status"));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray key = QByteArray(name) + ':';
    for (const QByteArray& line : file.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').value(0).toLongLong() * 1024;
    return -1;
}

QList<status> everyProcess()
{
    QList<status> all;
    // Only directories whose names parse as numbers are processes. A process that ends between the
    // listing and the read is skipped, because readStatus then fails.
    for (const QString& name : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        const qint64 pid = name.toLongLong(&number);
        status st;
        if (number && readStatus(pid, &st))
            all << st;
    }
    return all;
}
} // namespace

QList<process> children()
{
    QList<process> found;
    for (const status& st : everyProcess())
        if (st.parent == ::getpid())
            found << st.p;
    return found;
}

QList<process> liveChildren()
{
    QList<process> found;
    for (const status& st : everyProcess())
        if (st.parent == ::getpid() && !hasEnded(st.state))
            found << st.p;
    return found;
}

QList<process> liveChildrenNamed(const QString& name)
{
    QList<process> found;
    for (const process& p : liveChildren())
        if (p.name == name)
            found << p;
    return found;
}

// The group is the process group id, so its members need not be children of the test.
QList<process> liveInGroup(qint64 group)
{
    QList<process> found;
    for (const status& st : everyProcess())
        if (st.group == group && !hasEnded(st.state))
            found << st.p;
    return found;
}

bool isAlive(const process& p)
{
    status st;
    // A process counts as alive only when its pid still exists, carries the same start time and
    // has not ended. A pid reused by a later process fails the start-time check.
    return readStatus(p.pid, &st) && st.p.startTime == p.startTime && !hasEnded(st.state);
}

QList<process> stillAlive(const QList<process>& processes)
{
    QList<process> alive;
    for (const process& p : processes)
        if (isAlive(p))
            alive << p;
    return alive;
}

QString describe(const QList<process>& processes)
{
    QStringList parts;
    for (const process& p : processes)
        parts << QStringLiteral("%1 %2").arg(p.pid).arg(p.name);
    return parts.join(QStringLiteral(", "));
}

bool resetPeakResident()
{
    QFile file(QStringLiteral("/proc/self/clear_refs"));
    // Writing "5" to clear_refs makes the kernel reset the peak resident size (VmHWM) to the
    // current size. The result is false when the file cannot be opened or the write is short.
    return file.open(QIODevice::WriteOnly) && file.write("5") == 1;
}

qint64 peakResidentBytes()
{
    // Returns -1 when the field cannot be read.
    return statusField("VmHWM");
}

} // namespace processCensus
