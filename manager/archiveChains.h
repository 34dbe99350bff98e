#pragma once

#include "manager/archiveChain.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QProcess>
#include <QTimer>

#include <functional>
#include <map>

class customProcess;
class roomGuard;

// The Quorix unpacking chains that are running. Each chain gets an extraction folder of its own
// inside the temporary folder (the archive's name when free, else a numbered one), so that no two
// chains share one, and the folder goes with the chain when it ends. Each step unpacks through
// customProcess with an argument list. No archive can fill the temporary folder's volume: a step
// starts only when more than twice the reserve is free, no file it writes may grow past what is
// free beyond that, and while archivers run the volume's free space is watched: when it falls
// below that line, the step that has written most is stopped (its chain ends with NoRoom). The
// step's report goes to the slot that the caller gave, as (exit code, command text); inside that
// slot chainOf(command) gives the chain. The chain ends after a slot that starts no further step,
// however the step ended (an exit code other than 0, an archiver that could not start or that was
// stopped), and chainEnded follows.
class archiveChains : public QObject
{
    Q_OBJECT
public:
    // Exit codes of a step whose archiver did not run to its end.
    enum : int
    {
        CannotStart = -1, // no sound launcher in the temporary folder, or it could not be run
        NoFolder = -2,    // the temporary folder cannot be used
        NoRoom = -3,      // the temporary volume had no room, or the step was stopped for room
        Crashed = -4,     // the archiver ended by a signal
    };

    explicit archiveChains(QObject* parent = nullptr);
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

    // The running chain whose current (or just reported) step has this command text; null when none.
    const archiveChain* chainOf(const QString& command) const;
    // True while a chain of the archive runs; "E://upd.quf" and "E:/upd.quf" are the same archive.
    bool isRunning(const QString& archivePath) const;
    int count() const;

    // Removes the extraction folder of the chain with its content (never following a link). Only
    // a folder that the chain made inside the temporary folder; false otherwise.
    bool emptyExtractionFolder(const QString& command);

    // What the chains leave free of the temporary folder's volume: a twentieth, at least 1 MiB and
    // at most 256 MiB (a twentieth of a large disk would refuse every archive on a fairly full one).
    static qint64 reserveOf(qint64 totalBytes);
    // How often the free space is read while archivers run.
    static constexpr int roomCheckMs = 5;

Q_SIGNALS:
    void chainEnded(const archiveChain& chain);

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
        QPointer<QProcess> process; // the archiver while it runs
        bool stoppedForRoom = false;
    };

    template <typename Receiver>
    static nextStep bindSlot(Receiver* receiver, void (Receiver::*slot)(int, QString))
    {
        return
            [receiver, slot](int exitCode, const QString& command) { (receiver->*slot)(exitCode, command); };
    }

    // The free bytes below which archivers are frozen and stopped: twice the reserve.
    qint64 lineBytes() const;
    QString allocateFolder(const QString& archivePath, quorixArchive::ArchiveKind kind) const;
    void beginStep(running& r);
    void dropSourceLink(running& r);
    void reportLater(int id, int serial, int exitCode);
    void stepEnded(int id, int serial, int exitCode);
    bool removeFolder(const running& r);
    // Free bytes beyond twice the reserve; negative below.
    qint64 roomBytes() const;
    void checkRoom();

    QString temp;
    std::map<int, running> chains; // node-based: entries stay put while slots start new chains
    QHash<QString, int> byCommand;
    int lastId = 0;
    QTimer* roomCheck;
    // Freezes the archivers at once when the volume falls below the line, whatever the GUI does.
    roomGuard* guard;
};
