#pragma once

#include "platform/ftpChannel.h"
#include "platform/platformServices.h"

#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>

#include <memory>

// FTP connections with no server: each queued command is written down and answered, one at a
// time in queue order and each after an event-loop turn, as scripted: it succeeds unless its kind
// or its place is to fail, and a kind held waits until release(). A failed command drops those queued behind
// it, and abort() silences the connection, as the real client does. A put reads its device to the
// end and tells its progress once, whole, before it finishes.
class fakeFtp
{
public:
    using Command = ftpProtocol::Command;

    struct command
    {
        Command kind = ftpProtocol::None;
        QString host;
        quint16 port = 0;
        QString user;
        QString password;
        QString remoteName;
        QByteArray bytes; // what a put sent
        bool answered = false;
        bool failed = false;
    };

    class connection : public ftpChannel
    {
    public:
        connection(const std::shared_ptr<fakeFtp*>& owner, QObject* parent);

        int connectToHost(const QString& host, quint16 port) override;
        int login(const QString& user, const QString& password) override;
        int put(QIODevice* device, const QString& remoteName, TransferType type) override;
        void abort() override;
        Command currentCommand() const override { return current; }

        bool aborted = false;
        // Answers the held command at the head of the queue.
        void release();

    private:
        struct queued
        {
            int id = 0;
            int record = 0; // its index in fakeFtp::commands
            QPointer<QIODevice> device;
        };
        int enqueue(command next, QIODevice* device = nullptr);
        void scheduleNext();
        void runNext();
        void answer(const queued& head);

        std::shared_ptr<fakeFtp*> ftp;
        QList<queued> queue;
        int nextId = 1;
        bool running = false;
        bool holding = false;
        Command current = ftpProtocol::None;
    };

    fakeFtp();
    ~fakeFtp();
    fakeFtp(const fakeFtp&) = delete;
    fakeFtp& operator=(const fakeFtp&) = delete;

    platformServices::ftpMaker maker();

    QSet<Command> failing;
    // By place in commands: 3 fails the fourth command queued.
    QSet<int> failingAt;
    QSet<Command> holding;
    // Every command queued on any of the connections, in order.
    QList<command> commands;
    QList<QPointer<connection>> made;

    QList<Command> kinds() const;

private:
    // Lets the connections find this object while it lives, and nothing after.
    std::shared_ptr<fakeFtp*> self;
};
