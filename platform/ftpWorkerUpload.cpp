// The upload side of ftpWorker: the file or the owner's bytes that libcurl reads, the progress
// reports and the watch for a server that stops taking bytes.
#include "platform/ftpWorker.h"

#include "platform/nativeFileSystem.h"

#include <QMutexLocker>

#include <curl/curl.h>

#include <linux/sockios.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {
// The owner keeps the upload's buffer between these marks, so that a busy GUI thread does not
// starve the transfer and a large file is never held whole in memory.
constexpr qint64 lowWater = 4 << 20;
constexpr qint64 highWater = 8 << 20;
constexpr long uploadBufferSize = 512 * 1024;
constexpr qint64 progressIntervalMs = 20;
} // namespace

// libcurl calls these on the worker's thread, inside curl_multi_perform.
struct ftpWorker::uploadCallbacks
{
    static size_t read(char* buffer, size_t size, size_t count, void* user)
    {
        auto* self = static_cast<ftpWorker*>(user);
        if (self->sourceFd >= 0)
            return self->readSource(buffer, size * count);
        QMutexLocker lock(&self->mutex);
        // Waits here rather than pausing the transfer: the owner answers within milliseconds.
        while (self->buffered == 0 && !self->inputEnded) {
            if (self->aborted || self->inputFailed)
                break;
            self->askForData(0);
            self->wake.wait(&self->mutex);
        }
        if (self->aborted || self->inputFailed) {
            self->resetSockets(); // a part of the file must not pass for all of it
            return CURL_READFUNC_ABORT;
        }
        const qint64 room = qint64(size * count);
        qint64 copied = 0;
        while (copied < room && !self->chunks.empty()) {
            const QByteArray& head = self->chunks.front();
            const qint64 take = qMin(room - copied, qint64(head.size() - self->headOffset));
            std::memcpy(buffer + copied, head.constData() + self->headOffset, size_t(take));
            copied += take;
            self->headOffset += take;
            if (self->headOffset == head.size()) {
                self->chunks.pop_front();
                self->headOffset = 0;
            }
        }
        self->buffered -= copied;
        self->askForData(lowWater);
        return size_t(copied);
    }

    static int progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t sent)
    {
        auto* self = static_cast<ftpWorker*>(user);
        // Called at least once a second, while libcurl waits for a reply too.
        if (self->aborted || self->uploadStalled(sent))
            return 1;
        // The GUI thread gets a report per interval, not one per socket write.
        if (sent > 0 && sent > self->reportedSent &&
            (self->reportedSent < 0 || self->sinceReport.elapsed() >= progressIntervalMs)) {
            self->reportedSent = sent;
            self->sinceReport.restart();
            Q_EMIT self->transferProgress(self->uploadId, sent, self->uploadTotal);
        }
        return 0;
    }
};

qint64 ftpWorker::unacknowledged(int fd)
{
    int waiting = 0;
    return ::ioctl(fd, SIOCOUTQ, &waiting) == 0 ? waiting : 0;
}

bool ftpWorker::supply(const QByteArray& chunk)
{
    QMutexLocker lock(&mutex);
    if (!chunk.isEmpty()) {
        chunks.push_back(chunk);
        buffered += chunk.size();
    }
    wanted = buffered < highWater;
    wake.wakeAll();
    return wanted;
}

// Without the lock: a slow stick must not hold up abort() on the owner's thread. The file goes as
// it was when the upload began, its size given to libcurl: one that shrinks or grows meanwhile
// fails the upload, and the server is not told that what it got is the file.
size_t ftpWorker::readSource(char* buffer, size_t room)
{
    const size_t take = size_t(qMin<qint64>(qint64(room), sourceEnd - sourceOffset));
    ssize_t got = -1;
    int error = 0;
    while (!aborted) {
        got = ::pread(sourceFd, buffer, take, sourceOffset);
        error = errno;
        if (got >= 0 || error != EINTR)
            break;
    }
    QString failure;
    if (got < 0) {
        failure =
            QStringLiteral("Cannot read the file to send: ") + QString::fromLocal8Bit(std::strerror(error));
    } else {
        sourceOffset += got;
        char beyond = 0;
        if (got == 0 && take > 0)
            failure = QStringLiteral("The file to send shrank during the upload");
        else if (sourceOffset == sourceEnd && ::pread(sourceFd, &beyond, 1, sourceEnd) > 0)
            failure = QStringLiteral("The file to send grew during the upload");
        else if (!aborted)
            return size_t(got);
    }
    QMutexLocker lock(&mutex);
    if (!aborted) {
        inputFailed = true;
        inputError = failure;
    }
    resetSockets();
    return CURL_READFUNC_ABORT;
}

void ftpWorker::askForData(qint64 below)
{
    if (!wanted && !inputEnded && buffered <= below) {
        wanted = true;
        Q_EMIT dataWanted(uploadId); // queued: posting under the lock is safe
    }
}

void ftpWorker::supplyEnd()
{
    QMutexLocker lock(&mutex);
    inputEnded = true;
    wanted = false;
    wake.wakeAll();
}

void ftpWorker::supplyFailed(const QString& why)
{
    QMutexLocker lock(&mutex);
    inputFailed = true;
    inputError = why;
    wake.wakeAll();
}

bool ftpWorker::uploadStalled(qint64 sent)
{
    if (stallLimitMs <= 0)
        return false;
    QMutexLocker lock(&mutex);
    // What the server's side has taken: the bytes handed to the system, less those still waiting
    // there for its acknowledgement. A server that stops reading soon acknowledges nothing more,
    // however much the local buffers took before.
    qint64 taken = sent;
    for (const int fd : std::as_const(sockets))
        taken -= unacknowledged(fd);
    if (taken > lastMoved) {
        lastMoved = taken;
        sinceMoved.restart();
    }
    if (!stalled && sinceMoved.elapsed() >= stallLimitMs) {
        stalled = true;
        // The server must not take the part it got for the whole file, and the session's control
        // connection, still in the upload, is of no further use.
        cutConnections();
    }
    return stalled;
}

ftpWorker::outcome ftpWorker::upload(const ftpJob& current)
{
    const QByteArray name = nativeFileSystem::encodeName(current.remoteName);
    if (name.isEmpty() || name.contains('\r') || name.contains('\n') || name.contains('\0')) {
        if (current.sourceFd >= 0)
            ::close(current.sourceFd);
        return {ftpProtocol::TransferFailed, QStringLiteral("Invalid remote file name")};
    }
    setCommonOptions(session);
    curl_easy_setopt(session, CURLOPT_URL, sessionUrl(current.remoteName).constData());
    curl_easy_setopt(session, CURLOPT_NOBODY, 0L);
    curl_easy_setopt(session, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(session, CURLOPT_TRANSFERTEXT, current.ascii ? 1L : 0L);
    curl_easy_setopt(session, CURLOPT_UPLOAD_BUFFERSIZE, uploadBufferSize);
    curl_easy_setopt(session, CURLOPT_INFILESIZE_LARGE, curl_off_t(current.size));
    curl_easy_setopt(session, CURLOPT_READFUNCTION, &uploadCallbacks::read);
    curl_easy_setopt(session, CURLOPT_READDATA, this);
    curl_easy_setopt(session, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(session, CURLOPT_XFERINFOFUNCTION, &uploadCallbacks::progress);
    curl_easy_setopt(session, CURLOPT_XFERINFODATA, this);
    reportedSent = -1;
    sinceReport.start();
    stallLimitMs = current.transferTimeoutMs;
    lastMoved = 0;
    stalled = false;
    sinceMoved.start();

    sourceFd = current.sourceFd;
    sourceOffset = current.sourceOffset;
    sourceEnd = current.sourceOffset + current.size; // a file's size is always known
    const int code = perform(session);
    stallLimitMs = 0;
    closeDrained();
    closeSource();
    curl_easy_setopt(session, CURLOPT_UPLOAD, 0L);
    curl_easy_setopt(session, CURLOPT_NOPROGRESS, 1L);
    if (code == CURLE_OK) {
        curl_off_t sent = 0;
        curl_easy_getinfo(session, CURLINFO_SIZE_UPLOAD_T, &sent);
        if (sent != reportedSent) // the last report, and the only one for an empty file
            Q_EMIT transferProgress(current.id, sent, uploadTotal);
        return outcome();
    }
    if (stalled) {
        forgetConnections();
        return {ftpProtocol::TransferFailed, QStringLiteral("No byte moved in %1 s: the upload is given up")
                                                 .arg(current.transferTimeoutMs / 1000.0)};
    }
    QMutexLocker lock(&mutex);
    if (inputFailed)
        return {ftpProtocol::TransferFailed, inputError};
    return {ftpProtocol::TransferFailed, QStringLiteral("Sending failed: ") + curlMessage(code)};
}

void ftpWorker::closeDrained()
{
    QMutexLocker lock(&mutex);
    for (const int fd : std::as_const(draining)) {
        sockets.remove(fd);
        ::close(fd);
    }
    draining.clear();
}

void ftpWorker::closeSource()
{
    if (sourceFd >= 0)
        ::close(sourceFd);
    sourceFd = -1;
}
