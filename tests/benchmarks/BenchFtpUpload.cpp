// Prints the throughput of a 100 MiB upload to the loopback FTP server through ftpClient beside
// the curl command line uploading the same file to the same server, in one run, and their ratio
// (goal: at least 0.9); and the longest gap of a 2 ms timer on the client's thread while it
// uploads (the event loop's worst stall). Each side runs connect, login and upload; the median of
// a few rounds counts. Debug output is dropped so that the terminal does not set the pace.
#include "platform/ftpClient.h"

#include "support/ftpTestServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {
constexpr qint64 fileSize = qint64(100) << 20;
constexpr int rounds = 3;

void silent(QtMsgType, const QMessageLogContext&, const QString&) {}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

bool writeFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray block(1 << 20, Qt::Uninitialized);
    for (qint64 written = 0; written < fileSize; written += block.size()) {
        for (qsizetype i = 0; i < block.size(); ++i)
            block[i] = char((written / block.size() + i * 13) & 0xff);
        if (file.write(block) != block.size())
            return false;
    }
    return true;
}

// Seconds from connect to the upload's end as curl itself counts them, or -1.
double curlUpload(const ftpTestServer& server, const QString& path, const QString& remoteName)
{
    QProcess curl;
    curl.start(QStringLiteral("curl"),
               {QStringLiteral("-sS"), QStringLiteral("--user"),
                ftpTestServer::user() + QLatin1Char(':') + ftpTestServer::password(), QStringLiteral("-T"),
                path, QStringLiteral("-w"), QStringLiteral("%{time_total}"),
                QStringLiteral("ftp://127.0.0.1:%1/%2").arg(server.port()).arg(remoteName)});
    if (!curl.waitForFinished(300000) || curl.exitCode() != 0) {
        std::fprintf(stderr, "curl failed: %s\n", curl.readAllStandardError().constData());
        return -1;
    }
    return curl.readAllStandardOutput().trimmed().toDouble();
}

// Seconds from connectToHost to the put's end, or -1; the longest timer gap goes to stallMs.
double clientUpload(const ftpTestServer& server, const QString& path, const QString& remoteName,
                    double& stallMs)
{
    QFile file(path);
    ftpClient client;
    QSignalSpy done(&client, &ftpClient::done);
    bool failed = false;
    QObject::connect(&client, &ftpClient::commandFinished, &client,
                     [&failed](int, bool error) { failed |= error; });

    QElapsedTimer sinceTick;
    qint64 longestGapNs = 0;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(2);
    QObject::connect(&ticker, &QTimer::timeout, &ticker, [&] {
        longestGapNs = std::max(longestGapNs, sinceTick.nsecsElapsed());
        sinceTick.restart();
    });

    QElapsedTimer clock;
    clock.start();
    sinceTick.start();
    ticker.start();
    client.connectToHost(QStringLiteral("127.0.0.1"), server.port());
    client.login(ftpTestServer::user(), ftpTestServer::password());
    client.put(&file, remoteName);
    const bool finished = done.wait(300000);
    const double seconds = clock.nsecsElapsed() / 1e9;
    ticker.stop();
    stallMs = std::max(stallMs, longestGapNs / 1e6);
    if (!finished || failed) {
        std::fprintf(stderr, "client upload failed: %s\n", qPrintable(client.errorString()));
        return -1;
    }
    return seconds;
}

bool arrivedWhole(const ftpTestServer& server, const QString& remoteName)
{
    const QString path = server.root() + QLatin1Char('/') + remoteName;
    const bool whole = QFile(path).size() == fileSize;
    QFile::remove(path);
    return whole;
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    qInstallMessageHandler(silent);

    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("filesCollection_1_01012024_1200.qmf"));
    if (!folder.isValid() || !writeFile(path)) {
        std::fprintf(stderr, "cannot write the file to send\n");
        return 1;
    }
    ftpTestServer server;
    if (!server.start()) {
        std::fprintf(stderr, "%s\n", qPrintable(server.errorString()));
        return 1;
    }

    std::vector<double> curlSeconds;
    std::vector<double> clientSeconds;
    double stallMs = 0;
    for (int round = 0; round < rounds; ++round) {
        // Alternate who goes first, so that neither always meets a warm or a cold server.
        for (int side = 0; side < 2; ++side) {
            const bool curlTurn = (round + side) % 2 == 0;
            const QString remoteName =
                QStringLiteral("%1-%2.qmf").arg(curlTurn ? "curl" : "client").arg(round);
            const double seconds = curlTurn ? curlUpload(server, path, remoteName)
                                            : clientUpload(server, path, remoteName, stallMs);
            if (seconds <= 0 || !arrivedWhole(server, remoteName)) {
                std::fprintf(stderr, "%s upload did not arrive whole\n", curlTurn ? "curl" : "client");
                return 1;
            }
            (curlTurn ? curlSeconds : clientSeconds).push_back(seconds);
        }
    }

    const double megabytes = fileSize / double(1 << 20);
    const double curlRate = megabytes / median(curlSeconds);
    const double clientRate = megabytes / median(clientSeconds);
    std::printf("upload of %.0f MiB to the loopback server, median of %d rounds (connect, login, upload)\n",
                megabytes, rounds);
    std::printf("  curl command line  %8.1f MiB/s  (%.3f s)\n", curlRate, median(curlSeconds));
    std::printf("  ftpClient          %8.1f MiB/s  (%.3f s)\n", clientRate, median(clientSeconds));
    std::printf("  ratio ftpClient / curl  %.2f  (goal: at least 0.90)\n", clientRate / curlRate);
    std::printf("  longest gap of a 2 ms timer on the client's thread during its uploads: %.1f ms\n",
                stallMs);
    return 0;
}
