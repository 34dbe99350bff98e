#include "platform/ftpWorker.h"

#include "platform/nativeFileSystem.h"

#include <QDebug>
#include <QMutexLocker>
#include <QUrl>

#include <curl/curl.h>

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>

namespace {
std::atomic<int> liveWorkers{0};

void initCurlOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// "ftp://host:port", or empty for a host that QUrl's strict check refuses, so that the setting
// cannot carry a user, a path or a second host into the URL.
QByteArray serverUrl(const QString& host, quint16 port)
{
    QUrl url;
    url.setScheme(QStringLiteral("ftp"));
    url.setHost(host.trimmed(), QUrl::StrictMode);
    url.setPort(port);
    if (!url.isValid() || url.host().isEmpty())
        return QByteArray();
    return url.toEncoded();
}
} // namespace

// libcurl calls these on the worker's thread, inside curl_multi_perform.
struct ftpWorker::curlCallbacks
{
    static size_t greeting(char* data, size_t size, size_t count, void* user)
    {
        auto* self = static_cast<ftpWorker*>(user);
        self->greetingLine = QString::fromLatin1(data, qsizetype(size * count)).trimmed();
        self->greeted = self->greetingLine.startsWith(QLatin1String("220"));
        return 0; // the connect ends on the first reply: the login is a command of its own
    }

    static curl_socket_t openSocket(void* user, curlsocktype, struct curl_sockaddr* address)
    {
        auto* self = static_cast<ftpWorker*>(user);
        QMutexLocker lock(&self->mutex);
        if (self->aborted)
            return CURL_SOCKET_BAD;
        const int fd = ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
        if (fd >= 0)
            self->sockets.insert(fd);
        return fd;
    }

    static int closeSocket(void* user, curl_socket_t fd)
    {
        auto* self = static_cast<ftpWorker*>(user);
        QMutexLocker lock(&self->mutex);
        // The end of an upload's data may still wait in the system, a whole file where the
        // buffers took it: ended in order now, as the close would, but kept until the upload
        // ends, so that the stall watch sees those bytes reach the server. A connection to be
        // reset closes at once.
        linger closing{};
        socklen_t length = sizeof closing;
        const bool reset = ::getsockopt(fd, SOL_SOCKET, SO_LINGER, &closing, &length) == 0 &&
                           closing.l_onoff && closing.l_linger == 0;
        if (self->stallLimitMs > 0 && !reset && unacknowledged(fd) > 0) {
            ::shutdown(fd, SHUT_WR);
            self->draining.insert(fd);
            return 0;
        }
        self->sockets.remove(fd);
        return ::close(fd);
    }
};

ftpWorker::ftpWorker()
{
    static_assert(sizeof(errorBuffer) >= CURL_ERROR_SIZE, "libcurl's error buffer does not fit");
    ++liveWorkers;
    initCurlOnce();
    multi = curl_multi_init();
    connect(this, &QThread::finished, this, &QObject::deleteLater);
}

ftpWorker::~ftpWorker()
{
    --liveWorkers;
}

int ftpWorker::liveCount()
{
    return liveWorkers.load();
}

void ftpWorker::submit(const ftpJob& next)
{
    QMutexLocker lock(&mutex);
    if (next.type == ftpProtocol::Put) {
        chunks.clear();
        headOffset = 0;
        buffered = 0;
        inputEnded = false;
        inputFailed = false;
        inputError.clear();
        wanted = next.sourceFd < 0; // the owner starts feeding as soon as it has submitted
        uploadId = next.id;
        uploadTotal = qMax<qint64>(0, next.size);
    }
    jobs.push_back(next);
    wake.wakeAll();
}

void ftpWorker::abort()
{
    QMutexLocker lock(&mutex);
    aborted = true;
    cutConnections();
    if (multi)
        curl_multi_wakeup(multi);
    wake.wakeAll();
}

void ftpWorker::cutConnections()
{
    resetSockets();
    // libcurl still owns the descriptors. With reading shut, its waits on them end at once; then
    // each descriptor is swapped for an unconnected socket, so that the connections close with a
    // reset now and nothing libcurl still writes (the QUIT of its clean-up) ever leaves: a server
    // with an upload under way would wait for its end before it took the QUIT.
    for (const int fd : std::as_const(sockets)) {
        ::shutdown(fd, SHUT_RD);
        const int standIn = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (standIn >= 0) {
            ::dup2(standIn, fd);
            ::close(standIn);
        }
    }
}

void ftpWorker::resetSockets()
{
    // Closed with a reset rather than an orderly end, which the server would take for the end of
    // a whole file.
    const linger immediately{1, 0};
    for (const int fd : std::as_const(sockets))
        ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &immediately, sizeof immediately);
}

void ftpWorker::run()
{
    for (;;) {
        ftpJob next;
        {
            QMutexLocker lock(&mutex);
            while (jobs.empty() && !aborted)
                wake.wait(&mutex);
            if (aborted)
                break;
            next = jobs.front();
            jobs.pop_front();
        }
        const outcome result = execute(next);
        if (aborted)
            break;
        Q_EMIT commandResult(next.id, int(result.error), result.message);
        const bool sessionOver =
            next.type == ftpProtocol::Close ||
            (next.type == ftpProtocol::ConnectToHost && result.error != ftpProtocol::NoError);
        if (sessionOver)
            break;
    }
    {
        // An upload that never ran still holds its file.
        QMutexLocker lock(&mutex);
        for (const ftpJob& left : jobs) {
            if (left.sourceFd >= 0)
                ::close(left.sourceFd);
        }
        jobs.clear();
    }
    cleanUp();
}

ftpWorker::outcome ftpWorker::execute(const ftpJob& current)
{
    switch (current.type) {
    case ftpProtocol::ConnectToHost:
        return connectToServer(current);
    case ftpProtocol::Login:
        return logIn(current);
    case ftpProtocol::Put:
        return upload(current);
    case ftpProtocol::Close:
        cleanUp(); // sends QUIT on the control connection
        return outcome();
    default:
        return {ftpProtocol::NotConnected, QStringLiteral("Unsupported command")};
    }
}

void ftpWorker::setCommonOptions(void* easy)
{
    errorBuffer[0] = '\0';
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(easy, CURLOPT_VERBOSE, 0L); // its trace would show the password
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "ftp");
    curl_easy_setopt(easy, CURLOPT_FTPPORT, nullptr); // passive
    curl_easy_setopt(easy, CURLOPT_QUICK_EXIT, 1L);   // an abandoned host lookup is not waited for
    curl_easy_setopt(easy, CURLOPT_OPENSOCKETFUNCTION, &curlCallbacks::openSocket);
    curl_easy_setopt(easy, CURLOPT_OPENSOCKETDATA, this);
    curl_easy_setopt(easy, CURLOPT_CLOSESOCKETFUNCTION, &curlCallbacks::closeSocket);
    curl_easy_setopt(easy, CURLOPT_CLOSESOCKETDATA, this);
}

QString ftpWorker::curlMessage(int code) const
{
    if (errorBuffer[0] != '\0')
        return QString::fromUtf8(errorBuffer);
    return QString::fromUtf8(curl_easy_strerror(CURLcode(code)));
}

int ftpWorker::perform(void* easy)
{
    if (!multi || !easy)
        return CURLE_OUT_OF_MEMORY;
    CURLcode result = CURLE_ABORTED_BY_CALLBACK;
    curl_multi_add_handle(multi, easy);
    bool finished = false;
    while (!finished && !aborted) {
        int running = 0;
        if (curl_multi_perform(multi, &running) != CURLM_OK)
            break;
        int queued = 0;
        while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
            if (message->msg == CURLMSG_DONE && message->easy_handle == easy) {
                result = message->data.result;
                finished = true;
            }
        }
        if (!finished)
            curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
    }
    curl_multi_remove_handle(multi, easy);
    return result;
}

QByteArray ftpWorker::sessionUrl(const QString& remoteName) const
{
    // The name's own bytes, every one but the unreserved percent-encoded: blanks, quotes and
    // slashes stay part of the name.
    return baseUrl + '/' + nativeFileSystem::encodeName(remoteName).toPercentEncoding();
}

ftpWorker::outcome ftpWorker::connectToServer(const ftpJob& current)
{
    baseUrl = serverUrl(current.host, current.port);
    if (baseUrl.isEmpty())
        return {ftpProtocol::HostNotFound, QStringLiteral("Invalid host name")};
    const QByteArray url = sessionUrl(QString());
    CURL* probe = curl_easy_init();
    setCommonOptions(probe);
    curl_easy_setopt(probe, CURLOPT_URL, url.constData());
    curl_easy_setopt(probe, CURLOPT_CONNECT_ONLY, 1L);
    curl_easy_setopt(probe, CURLOPT_HEADERFUNCTION, &curlCallbacks::greeting);
    curl_easy_setopt(probe, CURLOPT_HEADERDATA, this);
    greeted = false;
    greetingLine.clear();
    const int code = perform(probe);
    long osError = 0;
    curl_easy_getinfo(probe, CURLINFO_OS_ERRNO, &osError);
    const QString message = curlMessage(code);
    curl_easy_cleanup(probe);

    if (greeted)
        return outcome();
    if (code == CURLE_COULDNT_RESOLVE_HOST)
        return {ftpProtocol::HostNotFound, message};
    if (code == CURLE_COULDNT_CONNECT && osError == ECONNREFUSED)
        return {ftpProtocol::ConnectionRefused, message};
    if (!greetingLine.isEmpty())
        return {ftpProtocol::ConnectFailed, QStringLiteral("The server answered: ") + greetingLine};
    return {ftpProtocol::ConnectFailed, message};
}

ftpWorker::outcome ftpWorker::logIn(const ftpJob& current)
{
    if (!session)
        session = curl_easy_init();
    setCommonOptions(session);
    const QByteArray user = current.user.isEmpty() ? QByteArray("anonymous") : current.user.toUtf8();
    const QByteArray password = current.password.toUtf8();
    curl_easy_setopt(session, CURLOPT_URL, sessionUrl(QString()).constData());
    curl_easy_setopt(session, CURLOPT_USERNAME, user.constData());
    curl_easy_setopt(session, CURLOPT_PASSWORD, password.constData());
    // Nothing to fetch: greeting, USER, PASS and PWD, and the connection stays for the uploads.
    curl_easy_setopt(session, CURLOPT_NOBODY, 1L);
    curl_easy_setopt(session, CURLOPT_UPLOAD, 0L);
    const int code = perform(session);
    if (code == CURLE_OK)
        return outcome();
    return {ftpProtocol::LoginFailed, QStringLiteral("Login failed: ") + curlMessage(code)};
}

// The connections that a stall has cut may still stand in libcurl's cache, the control one still
// in its upload: a new cache makes the next command connect and log in anew.
void ftpWorker::forgetConnections()
{
    void* ending = nullptr;
    {
        QMutexLocker lock(&mutex);
        ending = multi;
        multi = curl_multi_init();
    }
    if (ending)
        curl_multi_cleanup(ending);
}

void ftpWorker::cleanUp()
{
    if (session) {
        curl_easy_cleanup(session);
        session = nullptr;
    }
    void* ending = nullptr;
    {
        QMutexLocker lock(&mutex);
        ending = multi;
        multi = nullptr;
    }
    // Closes the cached control connection, with QUIT unless abort() has cut it.
    if (ending)
        curl_multi_cleanup(ending);
}
