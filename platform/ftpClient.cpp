/*
 * Runs FTP commands one at a time for the GUI thread through an ftpWorker session on its own
 * thread. Each call queues a command with a new id, and scheduleNextCommand starts the head from
 * the event loop. Worker results come back as queued signals matched by id. finishCurrent then
 * emits commandFinished, drops what was queued behind a failure and goes on, or emits done when
 * the queue is empty. generation grows on each abort, so code below a slot that aborted or deleted
 * the client stops touching the queue. Uploads either give the worker a duplicated descriptor or
 * feed it chunks from this thread.
 */
#include "platform/ftpClient.h"

#include "app/logCategories.h"
#include "platform/ftpWorker.h"

#include <QFileDevice>

#include <fcntl.h>

// Indexed by the Command value for debug output; value() gives an empty string for an index
// outside the list.
const QStringList ftpCommandNames = {QStringLiteral("None"),      QStringLiteral("SetTransferMode"),
                                     QStringLiteral("SetProxy"),  QStringLiteral("ConnectToHost"),
                                     QStringLiteral("Login"),     QStringLiteral("Close"),
                                     QStringLiteral("List"),      QStringLiteral("Cd"),
                                     QStringLiteral("Get"),       QStringLiteral("Put"),
                                     QStringLiteral("Remove"),    QStringLiteral("Mkdir"),
                                     QStringLiteral("Rmdir"),     QStringLiteral("Rename"),
                                     QStringLiteral("RawCommand")};

namespace {
// One read of the device on this thread per step of the upload: small enough not to hold up the
// event loop, large enough for few steps.
constexpr qint64 uploadChunkSize = 1 << 20;
} // namespace

ftpClient::ftpClient(QObject* parent) : ftpChannel(parent)
{
    qCDebug(lcPlatform) << " \n ftpClient::ftpClient() | CONSTRUCTOR";
}

ftpClient::~ftpClient()
{
    qCDebug(lcPlatform) << " \n ftpClient::~ftpClient() | DESTRUCTOR";
    // The queue is dropped without any commandFinished; endSession then detaches and aborts the
    // worker.
    pending.clear();
    endSession();
}

int ftpClient::connectToHost(const QString& host, quint16 port)
{
    qCDebug(lcPlatform) << " \n ftpClient::connectToHost() | host :" << host << "port :" << port;
    command next;
    next.type = ConnectToHost;
    next.host = host;
    next.port = port;
    return enqueue(next);
}

int ftpClient::login(const QString& user, const QString& password)
{
    qCDebug(lcPlatform) << " \n ftpClient::login() | user :" << user;
    command next;
    next.type = Login;
    next.user = user;
    next.password = password;
    return enqueue(next);
}

int ftpClient::put(QIODevice* device, const QString& remoteName, TransferType type)
{
    qCDebug(lcPlatform) << " \n ftpClient::put() | remote name :" << remoteName;
    command next;
    next.type = Put;
    next.device = device;
    next.remoteName = remoteName;
    next.transferType = type;
    return enqueue(next);
}

int ftpClient::close()
{
    qCDebug(lcPlatform) << " \n ftpClient::close()";
    command next;
    next.type = Close;
    return enqueue(next);
}

void ftpClient::abort()
{
    qCDebug(lcPlatform) << " \n ftpClient::abort() | pending commands :" << pending.size();
    // Raising generation tells a startNextCommand or finishCurrent lower on the stack, whose slot
    // called abort, to return without touching the queue.
    ++generation;
    pending.clear();
    endSession();
}

ftpClient::Command ftpClient::currentCommand() const
{
    // A queued head that has not started is not current, so a worker result cannot match it.
    return !pending.isEmpty() && pending.first().started ? pending.first().type : None;
}

int ftpClient::currentId() const
{
    return !pending.isEmpty() && pending.first().started ? pending.first().id : 0;
}

bool ftpClient::hasPendingCommands() const
{
    // With three commands queued and the head started, 3 > 1 gives true; with one started command
    // alone it gives false.
    return pending.size() > (currentId() != 0 ? 1 : 0);
}

int ftpClient::enqueue(command next)
{
    next.id = nextId++;
    pending.append(next);
    scheduleNextCommand();
    return next.id;
}

// Commands start from the event loop, never inside the call that queued them.
void ftpClient::scheduleNextCommand()
{
    // Several enqueues in one turn of the event loop schedule one start. startNextCommand does
    // nothing if the head has already started.
    if (startScheduled)
        return;
    startScheduled = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            startScheduled = false;
            startNextCommand();
        },
        Qt::QueuedConnection);
}

void ftpClient::startNextCommand()
{
    if (pending.isEmpty() || pending.first().started)
        return;
    // Marked started before commandStarted, so slots already see it as current.
    pending.first().started = true;
    lastError = NoError;
    lastErrorString.clear();
    const int id = pending.first().id;
    const quint64 startedIn = generation;
    QPointer<ftpClient> self(this);
    Q_EMIT commandStarted(id);
    if (!self || startedIn != generation)
        return; // a slot aborted or deleted us
    command& current = pending.first();
    switch (current.type) {
    case ConnectToHost:
        startConnect(current);
        break;
    case Login:
        if (session)
            session->submit(jobFor(current));
        else
            finishCurrent(NotConnected, QStringLiteral("Not connected"));
        break;
    case Put:
        startPut(current);
        break;
    case Close:
        if (session)
            session->submit(jobFor(current));
        else
            finishCurrent(NoError, QString()); // nothing to close
        break;
    // Any other command fails at once, which also drops the rest of the queue.
    default:
        finishCurrent(NotConnected, QStringLiteral("Unsupported command"));
        break;
    }
}

ftpJob ftpClient::jobFor(const command& current) const
{
    // The device is not copied; the worker gets either a descriptor or chunks, set by startPut.
    ftpJob work;
    work.id = current.id;
    work.type = current.type;
    work.host = current.host;
    work.port = current.port;
    work.user = current.user;
    work.password = current.password;
    work.remoteName = current.remoteName;
    work.ascii = current.transferType == Ascii;
    work.transferTimeoutMs = transferTimeoutMs;
    return work;
}

void ftpClient::startConnect(const command& current)
{
    // endSession also clears loggedIn, so a Put after a new connect needs a new Login.
    endSession(); // a new connect replaces the session
    // A blank host fails with HostNotFound before any worker is started.
    if (current.host.trimmed().isEmpty()) {
        finishCurrent(HostNotFound, QStringLiteral("No FTP host is set"));
        return;
    }
    // Owns itself: it is deleted once its thread has ended, whether or not we still exist.
    session = new ftpWorker;
    // Queued connections: the worker emits from its own thread, and the handlers run here on the
    // event loop.
    connect(session, &ftpWorker::commandResult, this, &ftpClient::handleWorkerResult, Qt::QueuedConnection);
    connect(session, &ftpWorker::transferProgress, this, &ftpClient::handleWorkerProgress,
            Qt::QueuedConnection);
    connect(session, &ftpWorker::dataWanted, this, &ftpClient::handleDataWanted, Qt::QueuedConnection);
    session->start();
    session->submit(jobFor(current));
}

void ftpClient::startPut(const command& current)
{
    QIODevice* device = current.device;
    if (!session || !loggedIn) {
        finishCurrent(NotConnected, QStringLiteral("Not logged in"));
        return;
    }
    if (!device) {
        finishCurrent(TransferFailed, QStringLiteral("No device to send"));
        return;
    }
    if (!device->isOpen() && !device->open(QIODevice::ReadOnly)) {
        finishCurrent(TransferFailed,
                      QStringLiteral("Cannot open the file to send: ") + device->errorString());
        return;
    }
    if (!device->isReadable()) {
        finishCurrent(TransferFailed, QStringLiteral("The file to send is not readable"));
        return;
    }
    ftpJob work = jobFor(current);
    // Only a random-access device gets a size: what remains from its position, never negative.
    // Size 5000 at position 1000 gives 4000.
    if (!device->isSequential())
        work.size = qMax<qint64>(0, device->size() - device->pos());
    // A local file is read by the worker itself, through a descriptor of its own: the transfer
    // then never waits for this thread. Other devices are read here and handed over.
    auto* file = qobject_cast<QFileDevice*>(device);
    if (file && file->handle() >= 0 && !file->isSequential()) {
        // Buffered writes are flushed first, so the worker's descriptor reads what was written.
        if (file->isWritable())
            file->flush();
        // If fcntl fails it returns -1, so readByWorker stays false and the chunks are fed from
        // here instead.
        work.sourceFd = ::fcntl(file->handle(), F_DUPFD_CLOEXEC, 0);
        work.sourceOffset = file->pos();
    }
    qCDebug(lcPlatform) << " \n ftpClient::startPut() | remote name :" << current.remoteName
                        << "bytes :" << work.size;
    uploadDevice = device;
    // The start position is kept so the device can be moved past what the worker sent once the Put
    // succeeds.
    uploadStart = device->pos();
    uploadSent = 0;
    readByWorker = work.sourceFd >= 0;
    feeding = !readByWorker;
    session->submit(work);
    // Returns at once when the worker reads the file itself.
    feedUpload();
}

// Reads one chunk of the device into the worker's buffer, and goes on from the event loop while
// the worker wants more.
void ftpClient::feedUpload()
{
    if (!feeding || !session)
        return;
    // A null uploadDevice during feeding ends the transfer as a failed supply.
    if (!uploadDevice) {
        feeding = false;
        session->supplyFailed(QStringLiteral("The file to send was closed during the upload"));
        return;
    }
    QByteArray chunk(uploadChunkSize, Qt::Uninitialized);
    const qint64 got = uploadDevice->read(chunk.data(), uploadChunkSize);
    if (got < 0) {
        feeding = false;
        session->supplyFailed(QStringLiteral("Cannot read the file to send: ") + uploadDevice->errorString());
        return;
    }
    // Zero bytes read tells the worker the data is complete.
    if (got == 0) {
        feeding = false;
        session->supplyEnd();
        return;
    }
    chunk.truncate(got);
    // Reading goes on from the event loop only while supply accepts more; otherwise the next chunk
    // waits for dataWanted.
    if (session->supply(chunk))
        QMetaObject::invokeMethod(this, &ftpClient::feedUpload, Qt::QueuedConnection);
}

void ftpClient::handleDataWanted(int id)
{
    // Requests for anything but the current Put are stale and ignored.
    if (id == currentId() && currentCommand() == Put)
        feedUpload();
}

void ftpClient::handleWorkerProgress(int id, qint64 sent, qint64 total)
{
    if (id != currentId() || currentCommand() != Put)
        return;
    uploadSent = sent;
    Q_EMIT dataTransferProgress(sent, total);
}

void ftpClient::handleWorkerResult(int id, int error, const QString& message)
{
    if (id != currentId())
        return; // from a session that was aborted
    const Command type = currentCommand();
    const auto result = Error(error);
    // Only a successful Login sets loggedIn, which startPut requires.
    if (type == Login)
        loggedIn = result == NoError;
    // The worker has read the file through its own descriptor: the device is read to its end too.
    if (type == Put && result == NoError && readByWorker && uploadDevice)
        uploadDevice->seek(uploadStart + uploadSent);
    // The worker has ended its session itself after these.
    if (type == Close || (type == ConnectToHost && result != NoError))
        endSession();
    finishCurrent(result, message);
}

void ftpClient::finishCurrent(Error error, const QString& message)
{
    // The head of the queue is always the command being finished.
    const int id = pending.first().id;
    const Command type = pending.first().type;
    const bool failed = error != NoError;
    lastError = error;
    lastErrorString = message;
    if (type == Put) {
        feeding = false;
        uploadDevice = nullptr;
    }
    // Erasing from index 1 keeps the head, which is removed only after commandFinished.
    if (failed) // as Qt's FTP client did: what was queued behind a failure is dropped
        pending.erase(pending.begin() + 1, pending.end());
    qCDebug(lcPlatform) << " \n ftpClient::finishCurrent() | command :" << ftpCommandNames.value(type)
                        << "error :" << failed << message;

    const quint64 finishedIn = generation;
    QPointer<ftpClient> self(this);
    Q_EMIT commandFinished(id, failed);
    // A slot may have aborted or deleted the client; then the queue is no longer ours to change.
    if (!self || finishedIn != generation)
        return;
    pending.removeFirst();
    // done(failed) comes only after the last queued command.
    if (pending.isEmpty())
        Q_EMIT done(failed);
    else
        scheduleNextCommand();
}

void ftpClient::endSession()
{
    feeding = false;
    uploadDevice = nullptr;
    loggedIn = false;
    if (!session)
        return;
    // Results the worker still sends no longer reach this client; any already posted fail the id
    // check, since the queue has moved on.
    disconnect(session, nullptr, this, nullptr);
    session->abort();
    session = nullptr;
}
