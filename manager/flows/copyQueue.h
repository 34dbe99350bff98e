#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>

class QThread;

// Whatever writes the stick for the manager: the copy workers of packages and job collections,
// one at a time in arrival order behind the stick card's spinner; the Solvik adds beside them;
// the manager's own copies on the stick's lane. It tells when none is left.
class copyQueue : public QObject
{
    Q_OBJECT
public:
    // What the queue asks of the window it copies for.
    class host
    {
    public:
        // The stick card's spinner: shown while the queue holds a copy.
        virtual void showCopySpinner(bool shown) = 0;
        // Quorix chains still unpack on the stick: they count as writes too.
        virtual bool archiveChainsRunning() const = 0;

    protected:
        virtual ~host() = default;
    };

    copyQueue(const QString& stickRoot, host& owner, QObject* parent = nullptr);

    // Starts the worker at once when the queue is empty, else when its turn comes.
    void enqueueCopy(QThread* worker);
    // A queue entry ended (a worker destroyed, a package's chain ended): the next one starts.
    void copyThreadDestroyed(QObject* thread);
    // The package worker that reported its copy; its chain now holds the queue's head.
    void packageCopied(QObject* entry) { pendingQufThread = entry; }
    // A worker that writes the stick outside the queue (a Solvik add), counted until destroyed.
    void trackStickWriter(QObject* worker);
    // A copy of the manager's own (a licence, an export, a shape set) on the stick's lane, never on
    // the GUI thread: copy(stopRequested) returns the path it made, empty when it failed, and asks
    // stopRequested() between its pieces (true once the manager goes); done(path) follows on the
    // GUI thread. It counts as a write until then.
    void copyOnStick(std::function<QString(const std::function<bool()>& stopRequested)> copy,
                     std::function<void(const QString& copied)> done);
    // True while a copy, an archive chain or a Solvik add still reads or writes the stick.
    bool writesPending() const;
    void checkWritesFinished();
    // The manager goes: the copy under way stops and cleans up, those still waiting never start.
    void stopWrites();

    int queuedCount() const { return int(copyThreadList.size()); }

Q_SIGNALS:
    // No copy, archive chain or Solvik add is left that reads or writes the stick.
    void writesFinished();

private:
    const QString root;
    host& window;
    QList<QObject*> copyThreadList;
    // Solvik adds and lane copies that run beside the queue.
    QList<QObject*> stickWriters;
    QObject* pendingQufThread = nullptr;
    // Set when the manager goes: the copies on the stick's lane stop between two pieces.
    const std::shared_ptr<std::atomic_bool> laneCopiesStopped = std::make_shared<std::atomic_bool>(false);
};
