/*
 * Sets a fanotify permission mark on one file and runs a thread that answers every read. Each
 * access-permission event is counted, the action runs on the read whose count equals atRead, and
 * then the read is allowed. When the kernel refuses the group or the mark, the reason is kept for
 * a skip and no thread starts. The destructor wakes the thread through an eventfd, joins it, then
 * closes both descriptors.
 */
#include "fileReadGate.h"

#include "support/testSkips.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/fanotify.h>
#include <unistd.h>

fileReadGate::fileReadGate(const QString& path, int read, std::function<void()> run)
    : atRead(read), action(std::move(run))
{
    // FAN_CLASS_CONTENT is a class that may receive permission events such as FAN_ACCESS_PERM.
    notices = fanotify_init(FAN_CLASS_CONTENT | FAN_CLOEXEC, O_RDONLY | O_LARGEFILE);
    if (notices < 0) {
        why = testSkips::platform(QStringLiteral("fanotify permission events: %1")
                                      .arg(QString::fromLocal8Bit(std::strerror(errno))));
        return;
    }
    if (fanotify_mark(notices, FAN_MARK_ADD, FAN_ACCESS_PERM, AT_FDCWD,
                      QFile::encodeName(path).constData()) != 0) {
        why = testSkips::platform(
            QStringLiteral("fanotify mark: %1").arg(QString::fromLocal8Bit(std::strerror(errno))));
        ::close(notices);
        notices = -1;
        return;
    }
    stop = eventfd(0, EFD_CLOEXEC);
    server = std::thread([this] { serve(); });
}

fileReadGate::~fileReadGate()
{
    if (server.joinable()) {
        const quint64 one = 1;
        (void)!::write(stop, &one, sizeof one);
        server.join();
    }
    // Closing the group lets through whatever it still holds.
    if (notices >= 0)
        ::close(notices);
    if (stop >= 0)
        ::close(stop);
}

void fileReadGate::serve()
{
    alignas(fanotify_event_metadata) char buffer[4096];
    for (;;) {
        pollfd fds[2] = {{notices, POLLIN, 0}, {stop, POLLIN, 0}};
        // An interrupted poll is retried; any other poll error ends the thread, and reads still
        // held are released when the group is closed.
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (fds[1].revents)
            return;
        const ssize_t length = ::read(notices, buffer, sizeof buffer);
        if (length <= 0)
            continue;
        auto* event = reinterpret_cast<fanotify_event_metadata*>(buffer);
        for (ssize_t left = length; FAN_EVENT_OK(event, left); event = FAN_EVENT_NEXT(event, left)) {
            if (event->mask & FAN_ACCESS_PERM) {
                // Counting starts at 1, so atRead 1 acts on the first read; with 0 or a negative
                // atRead the action never runs.
                if (++reads == atRead && action) {
                    action();
                    ran = true;
                }
                // Every permission event must be answered or its reader stays blocked; each one is
                // allowed here, after the action when it ran.
                const fanotify_response answer{event->fd, FAN_ALLOW};
                (void)!::write(notices, &answer, sizeof answer);
            }
            // Each event carries an open descriptor of the file, which has to be closed here.
            if (event->fd >= 0)
                ::close(event->fd);
        }
    }
}
