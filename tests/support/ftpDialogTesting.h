#pragma once

#include "workers/qmfFileInfoStruct.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>

#include <optional>

class QWidget;
class ftpTestServer;

// Helpers for the upload dialog's tests, its look and its benchmark: the FTP settings as a
// deployment gives them, the record the manager hands over, and what the dialog shows while a
// job collection is sent.
namespace ftpDialogTesting {

// TILLVANE_FTP_HOST, _PORT, _USER and _PASSWORD for the lifetime of the object; an empty host
// leaves the host unset. The earlier values come back afterwards.
class ftpEnvironment
{
public:
    ftpEnvironment(const QString& host, quint16 port, const QString& user, const QString& password);
    // The loopback server with the user who may write.
    explicit ftpEnvironment(const ftpTestServer& server);
    ~ftpEnvironment();
    ftpEnvironment(const ftpEnvironment&) = delete;
    ftpEnvironment& operator=(const ftpEnvironment&) = delete;

private:
    void set(const char* name, const QString& value);

    QList<QPair<QByteArray, std::optional<QByteArray>>> previous;
};

// The job-collection record of a file on the stick, as the manager's listing makes it.
qmfFileInfoStruct recordFor(const QString& qmfPath);

// The dialog's main text line.
QString statusText(QWidget* dialog);

// What the dialog shows at each progress report of its connection: the report, the bar's value
// and maximum, and the remaining-time text. The connection is followed from the fade's end on.
class progressWatcher
{
public:
    struct shown
    {
        qint64 sent = 0;
        qint64 total = 0;
        bool barShown = false;
        int value = -1;
        int maximum = -1;
        QString remainingText;
    };

    explicit progressWatcher(QWidget* dialog);
    progressWatcher(const progressWatcher&) = delete;
    progressWatcher& operator=(const progressWatcher&) = delete;

    QList<shown> reports;
    // Those of the job collection's upload (the companion's show no bar).
    QList<shown> barReports() const;

private:
    QObject context;
};

} // namespace ftpDialogTesting
