/*
 * Sets the FTP environment variables for one object's lifetime and restores them afterwards,
 * builds the record of a stick file, and reads what the upload dialog shows. progressWatcher waits
 * for the dialog's fade animation to finish, then finds the dialog's ftpClient. On every
 * dataTransferProgress it takes a snapshot of the report, the bar and the remaining-time label
 * into reports. Its connections use a member QObject as their context, so they end with the
 * watcher.
 */
#include "support/ftpDialogTesting.h"

#include "platform/ftpClient.h"
#include "support/ftpTestServer.h"
#include "support/overlayDialogTesting.h"

#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QPropertyAnimation>
#include <QWidget>

namespace ftpDialogTesting {

ftpEnvironment::ftpEnvironment(const QString& host, quint16 port, const QString& user,
                               const QString& password)
{
    set("TILLVANE_FTP_HOST", host);
    set("TILLVANE_FTP_PORT", QString::number(port));
    set("TILLVANE_FTP_USER", user);
    set("TILLVANE_FTP_PASSWORD", password);
}

ftpEnvironment::ftpEnvironment(const ftpTestServer& server)
    : ftpEnvironment(QStringLiteral("127.0.0.1"), server.port(), ftpTestServer::user(),
                     ftpTestServer::password())
{
}

ftpEnvironment::~ftpEnvironment()
{
    // A name that was unset before is unset again rather than set to an empty value.
    for (const auto& [name, value] : std::as_const(previous)) {
        if (value)
            qputenv(name.constData(), *value);
        else
            qunsetenv(name.constData());
    }
}

void ftpEnvironment::set(const char* name, const QString& value)
{
    // The earlier value is saved before each change; an unset name is saved as nullopt.
    previous.append(
        {QByteArray(name), qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt});
    // An empty value unsets the variable, so an empty host leaves it absent rather than empty.
    if (value.isEmpty())
        qunsetenv(name);
    else
        qputenv(name, value.toUtf8());
}

qmfFileInfoStruct recordFor(const QString& qmfPath)
{
    qmfFileInfoStruct info;
    // The prefix is removed wherever it appears in the name, so "TRANSFERED_job.qmf" gives
    // "job.qmf".
    info.fileName = QFileInfo(qmfPath).fileName().remove(QStringLiteral("TRANSFERED_"));
    info.filePath = qmfPath;
    info.serialNumber = QStringLiteral("NULL");
    info.exportState = QStringLiteral("No");
    return info;
}

QString statusText(QWidget* dialog)
{
    const QLabel* label = overlayDialogTesting::sceneLabel(dialog, QStringLiteral("statusLabel"));
    return label ? label->text() : QString();
}

progressWatcher::progressWatcher(QWidget* dialog)
{
    // Connected after the dialog's own handlers, so each runs once the dialog has acted.
    auto* fade = dialog->findChild<QPropertyAnimation*>();
    // The client is looked up when the fade ends; if the dialog has no ftpClient by then, no
    // progress is followed.
    QObject::connect(fade, &QAbstractAnimation::finished, &context, [this, dialog] {
        auto* connection = dialog->findChild<ftpClient*>();
        if (!connection)
            return;
        QObject::connect(connection, &ftpClient::dataTransferProgress, &context,
                         [this, dialog](qint64 sent, qint64 total) {
                             // When the bar is missing, the fields keep their defaults (barShown
                             // false, value and maximum -1), which is what barReports filters on.
                             shown report;
                             report.sent = sent;
                             report.total = total;
                             if (auto* bar = qobject_cast<QProgressBar*>(overlayDialogTesting::sceneWidget(
                                     dialog, QStringLiteral("progressBar")))) {
                                 report.barShown = true;
                                 report.value = bar->value();
                                 report.maximum = bar->maximum();
                             }
                             if (const QLabel* label = overlayDialogTesting::sceneLabel(
                                     dialog, QStringLiteral("remainingTimeLabel")))
                                 report.remainingText = label->text();
                             reports.append(report);
                         });
    });
}

QList<progressWatcher::shown> progressWatcher::barReports() const
{
    QList<shown> shownWithBar;
    // Keeps the reports in the order they came.
    for (const shown& report : reports) {
        if (report.barShown)
            shownWithBar.append(report);
    }
    return shownWithBar;
}

} // namespace ftpDialogTesting
