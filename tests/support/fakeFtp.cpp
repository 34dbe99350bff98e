/*
 * Each connection keeps its own queue pointing into the owner's shared command list and answers
 * one command at a time: enqueue records and schedules, runNext holds or answers the head after an
 * event-loop turn, and answer sets the outcome, emits and schedules the next. The owner's
 * destructor clears the shared pointer, so connections that outlive it answer nothing.
 */
#include "support/fakeFtp.h"

#include <QIODevice>
#include <QTimer>

fakeFtp::fakeFtp() : self(std::make_shared<fakeFtp*>(this)) {}

fakeFtp::~fakeFtp()
{
    *self = nullptr;
}

platformServices::ftpMaker fakeFtp::maker()
{
    return [this](QObject* parent) -> ftpChannel* {
        auto* next = new connection(self, parent);
        made << next;
        return next;
    };
}

QList<fakeFtp::Command> fakeFtp::kinds() const
{
    QList<Command> all;
    for (const command& c : commands)
        all << c.kind;
    return all;
}

fakeFtp::connection::connection(const std::shared_ptr<fakeFtp*>& owner, QObject* parent)
    : ftpChannel(parent), ftp(owner)
{
}

int fakeFtp::connection::connectToHost(const QString& host, quint16 port)
{
    command next;
    next.kind = ConnectToHost;
    next.host = host;
    next.port = port;
    return enqueue(next);
}

int fakeFtp::connection::login(const QString& user, const QString& password)
{
    command next;
    next.kind = Login;
    next.user = user;
    next.password = password;
    return enqueue(next);
}

int fakeFtp::connection::put(QIODevice* device, const QString& remoteName, TransferType)
{
    command next;
    next.kind = Put;
    next.remoteName = remoteName;
    return enqueue(next, device);
}

void fakeFtp::connection::abort()
{
    aborted = true;
    queue.clear();
}

void fakeFtp::connection::release()
{
    // Acts only when runNext stopped at a held head; answer checks again after the event-loop turn
    // that this head is still first, so an abort in between silences it.
    if (!holding || queue.isEmpty())
        return;
    holding = false;
    const queued head = queue.first();
    QTimer::singleShot(0, this, [this, head] { answer(head); });
}

int fakeFtp::connection::enqueue(command next, QIODevice* device)
{
    fakeFtp* owner = *ftp;
    // After abort, or once the fakeFtp is gone, nothing is recorded and the id is 0, never a real
    // one, since ids start at 1.
    if (aborted || !owner)
        return 0;
    owner->commands << next;
    // record is the index of the command just appended, counted over all connections: with three
    // already queued it is 3, which failingAt matches.
    queue << queued{nextId, int(owner->commands.size()) - 1, device};
    scheduleNext();
    return nextId++;
}

void fakeFtp::connection::scheduleNext()
{
    // running keeps one command in flight; it stays set while the head is held, so later commands
    // wait until answer clears it.
    if (running || queue.isEmpty())
        return;
    running = true;
    QTimer::singleShot(0, this, [this] { runNext(); });
}

void fakeFtp::connection::runNext()
{
    fakeFtp* owner = *ftp;
    if (aborted || !owner || queue.isEmpty()) {
        running = false;
        return;
    }
    const queued head = queue.first();
    if (owner->holding.contains(owner->commands.at(head.record).kind)) {
        holding = true;
        return;
    }
    answer(head);
}

void fakeFtp::connection::answer(const queued& head)
{
    fakeFtp* owner = *ftp;
    if (aborted || !owner || queue.isEmpty() || queue.first().id != head.id)
        return;
    const Command kind = owner->commands.at(head.record).kind;
    bool failed = owner->failing.contains(kind) || owner->failingAt.contains(head.record);
    if (kind == Put) {
        QIODevice* device = head.device;
        // A missing or unreadable device fails the put.
        if (device && !device->isOpen())
            device->open(QIODevice::ReadOnly);
        if (!device || !device->isReadable())
            failed = true;
        else
            owner->commands[head.record].bytes = device->readAll();
        const qint64 sent = owner->commands.at(head.record).bytes.size();
        // The receiver may abort, or queue more commands.
        QPointer<connection> alive(this);
        if (!failed)
            Q_EMIT dataTransferProgress(sent, sent);
        if (!alive || aborted)
            return;
    }
    command& record = owner->commands[head.record];
    record.answered = true;
    record.failed = failed;
    queue.removeFirst();
    // Commands behind a failure stay recorded but never answered.
    if (failed)
        queue.clear();
    running = false;
    // currentCommand reports the finished kind only while commandFinished is being emitted.
    current = kind;
    // The receiver may delete this connection: nothing of it is touched afterwards.
    QPointer<connection> alive(this);
    Q_EMIT commandFinished(head.id, failed);
    if (alive) {
        current = ftpProtocol::None;
        scheduleNext();
    }
}
