// Prints the throughput of a 100 MiB job collection sent to the loopback FTP server three ways in
// one run: by the curl command line, by ftpClient alone, and through the upload dialog as the user
// starts it; with the ratios to curl (goal: at least 0.9) and the longest gap of a 2 ms timer on
// the GUI thread while each of ours sends (the event loop's worst stall). Each way runs connect,
// login and upload; the dialog's figure counts from the fade's end (when it connects) to the job
// collection's arrival, and is also given up to the success, companion included. The median of a
// few rounds counts, the order turning from round to round. Debug output is dropped so that the
// terminal does not set the pace.
#include "manager/upload/ftpFileTransfertDialog.h"
#include "platform/ftpClient.h"

#include "benchmarks/benchmarkMain.h"
#include "support/benchmarkFigures.h"
#include "support/ftpDialogTesting.h"
#include "support/ftpTestServer.h"
#include "support/stallMeter.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QProcess>
#include <QPropertyAnimation>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

using benchmarkFigures::median;

namespace {
constexpr qint64 fileSize = qint64(100) << 20;
constexpr int rounds = 15;
const QString qmfName = QStringLiteral("filesCollection_1_01012024_1200.qmf");
const QString hashName = QStringLiteral("filesCollection_1_01012024_1200.hash");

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

// Seconds from connectToHost to the put's end, or -1; the longest timer gap in stallMs.
double clientUpload(const ftpTestServer& server, const QString& path, const QString& remoteName,
                    double& stallMs)
{
    QFile file(path);
    ftpClient client;
    QSignalSpy done(&client, &ftpClient::done);
    bool failed = false;
    QObject::connect(&client, &ftpClient::commandFinished, &client,
                     [&failed](int, bool error) { failed |= error; });

    stallMeter stalls;
    QElapsedTimer clock;
    clock.start();
    stalls.start();
    client.connectToHost(QStringLiteral("127.0.0.1"), server.port());
    client.login(ftpTestServer::user(), ftpTestServer::password());
    client.put(&file, remoteName);
    const bool finished = done.wait(300000);
    const double seconds = clock.nsecsElapsed() / 1e9;
    stallMs = stalls.stop();
    if (!finished || failed) {
        std::fprintf(stderr, "client upload failed: %s\n", qPrintable(client.errorString()));
        return -1;
    }
    return seconds;
}

// Seconds from the dialog's connect to the job collection's arrival, or -1; to the success in
// totalSeconds. The dialog sends the file under its own name, then its companion.
double dialogUpload(const ftpTestServer& server, const QString& path, double& totalSeconds, double& stallMs)
{
    const ftpDialogTesting::ftpEnvironment environment(server);
    QPointer<ftpFileTransfertDialog> dialog =
        new ftpFileTransfertDialog(ftpDialogTesting::recordFor(path), 0, QRect(60, 40, 880, 650));
    QSignalSpy success(dialog.data(), &ftpFileTransfertDialog::ftpTransfertSuccess);
    stallMeter stalls;
    QElapsedTimer clock;
    double uploadSeconds = -1;
    // After the dialog's own handler, which has made the connection by then.
    QObject::connect(dialog->findChild<QPropertyAnimation*>(), &QAbstractAnimation::finished, dialog, [&] {
        clock.start();
        stalls.start();
        auto* connection = dialog->findChild<ftpClient*>();
        QObject::connect(
            connection, &ftpClient::commandFinished, connection, [&, connection](int, bool error) {
                if (connection->currentCommand() == ftpClient::Put && !error && uploadSeconds < 0)
                    uploadSeconds = clock.nsecsElapsed() / 1e9;
            });
    });
    dialog->setGeometry(60, 40, 880, 650);
    dialog->show();
    const bool succeeded = success.wait(300000);
    totalSeconds = clock.nsecsElapsed() / 1e9;
    stallMs = stalls.stop();
    dialog->leave();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    delete dialog.data();
    if (!succeeded) {
        std::fprintf(stderr, "dialog upload failed\n");
        return -1;
    }
    return uploadSeconds;
}

bool arrivedWhole(const ftpTestServer& server, const QString& remoteName)
{
    const QString path = server.root() + QLatin1Char('/') + remoteName;
    const bool whole = QFile(path).size() == fileSize;
    QFile::remove(path);
    return whole;
}
} // namespace

int measure(int, char**)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(qmfName);
    if (!folder.isValid() || !writeFile(path)) {
        std::fprintf(stderr, "cannot write the file to send\n");
        return 1;
    }
    ftpTestServer server;
    if (!server.start()) {
        std::fprintf(stderr, "%s\n", qPrintable(server.errorString()));
        return 1;
    }

    enum side
    {
        curlSide,
        clientSide,
        dialogSide
    };
    std::vector<double> seconds[3];
    std::vector<double> dialogTotal;
    std::vector<double> stalls[3];
    for (int round = 0; round < rounds; ++round) {
        // Turn who goes first, so that none always meets a warm or a cold server.
        for (int turn = 0; turn < 3; ++turn) {
            const auto current = side((round + turn) % 3);
            double taken = -1;
            QString remoteName = qmfName;
            if (current == curlSide) {
                remoteName = QStringLiteral("curl-%1.qmf").arg(round);
                taken = curlUpload(server, path, remoteName);
            } else if (current == clientSide) {
                remoteName = QStringLiteral("client-%1.qmf").arg(round);
                double stallMs = 0;
                taken = clientUpload(server, path, remoteName, stallMs);
                stalls[current].push_back(stallMs);
            } else {
                double total = -1;
                double stallMs = 0;
                taken = dialogUpload(server, path, total, stallMs);
                stalls[current].push_back(stallMs);
                dialogTotal.push_back(total);
                QFile::remove(server.root() + QLatin1Char('/') + hashName);
            }
            if (taken <= 0 || !arrivedWhole(server, remoteName)) {
                std::fprintf(stderr, "upload %d did not arrive whole\n", int(current));
                return 1;
            }
            seconds[current].push_back(taken);
        }
    }

    const double megabytes = fileSize / double(1 << 20);
    const double curlRate = megabytes / median(seconds[curlSide]);
    const double clientRate = megabytes / median(seconds[clientSide]);
    const double dialogRate = megabytes / median(seconds[dialogSide]);
    const double dialogTotalRate = megabytes / median(dialogTotal);
    std::printf("upload of %.0f MiB to the loopback server, median of %d rounds (connect, login, upload)\n",
                megabytes, rounds);
    std::printf("  curl command line            %8.1f MiB/s  (%.3f s)\n", curlRate,
                median(seconds[curlSide]));
    std::printf("  ftpClient                    %8.1f MiB/s  (%.3f s)\n", clientRate,
                median(seconds[clientSide]));
    std::printf("  dialog, the job collection   %8.1f MiB/s  (%.3f s)\n", dialogRate,
                median(seconds[dialogSide]));
    std::printf("  dialog, up to the success    %8.1f MiB/s  (%.3f s, companion included)\n", dialogTotalRate,
                median(dialogTotal));
    std::printf("  ratio ftpClient / curl       %.2f  (goal: at least 0.90)\n", clientRate / curlRate);
    std::printf("  ratio dialog / curl          %.2f  (goal: at least 0.90)\n", dialogRate / curlRate);
    std::printf("  ratio dialog to success / curl  %.2f\n", dialogTotalRate / curlRate);
    for (const side each : {clientSide, dialogSide}) {
        std::printf("  longest gap of a 2 ms timer on the GUI thread, %-9s median %.1f ms, worst %.1f ms\n",
                    each == clientSide ? "ftpClient" : "dialog", median(stalls[each]),
                    *std::max_element(stalls[each].begin(), stalls[each].end()));
    }
    return 0;
}

TILLVANE_BENCHMARK_MAIN(QApplication, measure)
