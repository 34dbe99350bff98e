#pragma once

#include "manager/archives/archiveChain.h"
#include "platform/fileSizeProbe.h"
#include "platform/freeSpaceGuard.h"
#include "platform/platformServices.h"

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QPointer>

#include <functional>
#include <map>

class QThread;
class workerQueue;

// The Quorix unpacking chains. Each chain gets an extraction folder of its own inside the
// temporary folder (the archive's name when free, else a numbered one), so that no two chains
// share one, and the folder goes with the chain when it ends. A few chains run at a time, the
// others wait their turn in the order they came. Each step unpacks through the platform's tool
// runner with an argument list, in an archiver that never outlives the chains: a step has a time limit, and
// every archiver is stopped when the chains go or the application quits. No archive can fill the
// temporary folder's volume (freeSpaceGuard): the step that has written most is stopped when the
// volume falls below its line, and its chain ends with NoFreeSpace. The step's report goes to the
// slot that the caller gave, as (exit code, command text); inside that slot chainOf(command)
// gives the chain. The chain ends after a slot that starts no further step, however the step
// ended (an exit code other than 0, an archiver that could not start or that was stopped), and
// chainEnded follows.
class archiveChains : public QObject
{
    Q_OBJECT
public:
    // Exit codes of a step whose archiver did not run to its end.
    enum : int
    {
        CannotStart = -1, // no sound launcher in the temporary folder, or it could not be run
        NoFolder = -2,    // the temporary folder cannot be used
        NoFreeSpace = -3, // the temporary volume had no free space, or the step was stopped for free space
        Crashed = -4,     // the archiver ended by a signal
        TimedOut = -5,    // the step ran past its time limit
        Stopped = -6,     // stopAll: an eject, or the application's end
    };

    explicit archiveChains(QObject* parent = nullptr);
    // The archivers start through the set's tool runner.
    explicit archiveChains(const platformServices& services, QObject* parent = nullptr);
    ~archiveChains() override;

    // The temporary folder, ending in "/"; by default tillvaneTempPath at the time of each step.
    void setTempPath(const QString& path);
    QString tempPath() const;

    using nextStep = std::function<void(int exitCode, const QString& command)>;

    // Starts a chain on the archive; its first step's report goes to the slot. Returns the command
    // text that the slot will receive. The queue entry travels with the chain.
    template <typename Receiver>
    QString startUnpack(const QString& archivePath, quorixArchive::ArchiveKind kind, Receiver* receiver,
                        void (Receiver::*slot)(int, QString), QObject* queueEntry = nullptr)
    {
        return startUnpack(archivePath, kind, receiver, bindSlot(receiver, slot), queueEntry);
    }
    // A null context calls next whatever happens; otherwise only while the context lives.
    QString startUnpack(const QString& archivePath, quorixArchive::ArchiveKind kind, QObject* context,
                        nextStep next, QObject* queueEntry = nullptr);

    // From the slot of a package's first step: unpacks the inner archive that the step left in the
    // chain's folder into the same folder. Returns the new command text; empty when no chain has
    // that command or its step still runs.
    template <typename Receiver>
    QString startInnerUnpack(const QString& command, Receiver* receiver, void (Receiver::*slot)(int, QString))
    {
        return startInnerUnpack(command, receiver, bindSlot(receiver, slot));
    }
    QString startInnerUnpack(const QString& command, QObject* context, nextStep next);

    // Stops every chain at once, running or waiting its turn, and each chain started from now on:
    // each ends as Stopped through its slot, once its archiver has gone.
    void stopAll();

    // The running chain whose current (or just reported) step has this command text; null when none.
    const archiveChain* chainOf(const QString& command) const;
    // True while a chain of the archive runs or waits; "E://upd.quf" and "E:/upd.quf" are the same.
    bool isRunning(const QString& archivePath) const;
    // The chains that run or wait their turn.
    int count() const;
    // How many chains run at once: twice the cores, at least 4.
    int runningLimit() const;

    // True when the chain made its extraction folder inside the temporary folder: the folder
    // goes with its content when the chain ends (never following a link). False otherwise.
    bool emptyExtractionFolder(const QString& command);

    // How long a step may run: a minute, and a second for every 128 KiB of the archive it reads
    // (for the inner layer, of what the first step left in the folder), so that a large archive
    // read from a slow stick shared with other archivers still ends in time. Unknown bytes: the
    // minute alone.
    static qint64 stepLimitMs(qint64 archiveBytes);
    // Scales every time limit set from now on.
    static void setStepLimitScale(double scale);

Q_SIGNALS:
    void chainEnded(const archiveChain& chain);

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    struct running
    {
        archiveChain chain;
        QPointer<QObject> context;
        bool guarded = false;
        nextStep next;
        QString archiveArgument; // the stick's archive, or the folder for the inner layer
        QString runArgument;     // what the archiver is given for it
        QString sourceLink;      // our link to an archive whose name is not UTF-8
        bool ownsFolder = false;
        int serial = 0; // one per step; reports of an earlier step are dropped
        bool stepPending = false;
        bool continued = false;
        QStringList endedCommands;
        QObject* turn = nullptr;     // its place among the chains that run at once
        QPointer<toolRunner> runner; // the archiver while it runs
        fileSizeProbe archiveBytes;
        QElapsedTimer sizeClock; // since its archive's size was asked
        QElapsedTimer stepClock;
        int limitTimer = 0;
        int stoppedAs = 0; // TimedOut or Stopped, once the chains stopped the step
        bool ending = false;
        QThread* removal = nullptr; // removes the folder once the chain has ended
    };

    template <typename Receiver>
    static nextStep bindSlot(Receiver* receiver, void (Receiver::*slot)(int, QString))
    {
        return
            [receiver, slot](int exitCode, const QString& command) { (receiver->*slot)(exitCode, command); };
    }

    QString allocateFolder(const QString& archivePath, quorixArchive::ArchiveKind kind) const;
    QObject* takeTurn(int id);
    void beginStep(running& r);
    void dropSourceLink(running& r);
    void reportLater(int id, int serial, int exitCode);
    void archiverEnded(int id, int serial, int exitCode);
    void stepEnded(int id, int serial, int exitCode);
    void stopStep(running& r, int stoppedAs);
    bool isRemovable(const running& r) const;
    void endChain(running& r);
    void finishChain(int id);
    // At the application's end: every archiver stopped and gone before the temporary folder is
    // cleared.
    void stopBeforeQuit();

    platformServices::toolStarter startTool;
    QString temp;
    std::map<int, running> chains; // node-based: entries stay put while slots start new chains
    QHash<QString, int> byCommand;
    int lastId = 0;
    bool stopping = false;
    workerQueue* turns;
    freeSpaceGuard guard;
};
