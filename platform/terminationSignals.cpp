/*
 * Uses a self-pipe to get SIGTERM and SIGHUP into the event loop. The handler writes the signal
 * number as one byte to the write end, and a QSocketNotifier on the read end calls readPipe(),
 * which emits received() once per byte. The pipe ends and the saved handlers are file-scope, so a
 * second object finds the read end open and stays inactive. The destructor puts the old handlers
 * back before it closes the pipe.
 */
#include "platform/terminationSignals.h"

#include "app/logCategories.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <iterator>

#include <fcntl.h>
#include <unistd.h>

namespace {
constexpr int caught[] = {SIGTERM, SIGHUP};

int pipeEnds[2] = {-1, -1};
struct sigaction previous[std::size(caught)];

// Only what is safe in a signal handler: one write, errno kept for the code it interrupted.
void onSignal(int signalNumber)
{
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(signalNumber);
    (void)!::write(pipeEnds[1], &byte, 1);
    errno = saved;
}
} // namespace

terminationSignals::terminationSignals(QObject* parent) : QObject(parent)
{
    if (pipeEnds[0] >= 0) {
        qCDebug(lcPlatform) << " \n terminationSignals | already watched by another object";
        return;
    }
    // Non-blocking so that a full pipe drops the byte instead of stalling the handler, and so that
    // readPipe()'s loop ends once the pipe is empty.
    if (::pipe2(pipeEnds, O_CLOEXEC | O_NONBLOCK) != 0) {
        qCDebug(lcPlatform) << " \n terminationSignals | no pipe :" << qt_error_string(errno);
        pipeEnds[0] = pipeEnds[1] = -1;
        return;
    }
    notifier = new QSocketNotifier(pipeEnds[0], QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, &terminationSignals::readPipe);

    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    // Interrupted system calls go on: the program's own code never sees an EINTR for this.
    action.sa_flags = SA_RESTART;
    for (size_t i = 0; i < std::size(caught); ++i)
        ::sigaction(caught[i], &action, &previous[i]);
    active = true;
}

terminationSignals::~terminationSignals()
{
    if (!active)
        return;
    for (size_t i = 0; i < std::size(caught); ++i)
        ::sigaction(caught[i], &previous[i], nullptr);
    delete notifier;
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
    pipeEnds[0] = pipeEnds[1] = -1;
}

void terminationSignals::readPipe()
{
    unsigned char byte = 0;
    while (::read(pipeEnds[0], &byte, 1) == 1) {
        qCDebug(lcPlatform) << " \n terminationSignals::readPipe() | signal :" << int(byte);
        Q_EMIT received(int(byte));
    }
}
