#pragma once

#include <QString>

// Where job collections are sent: TILLVANE_FTP_HOST, TILLVANE_FTP_USER, TILLVANE_FTP_PASSWORD and
// TILLVANE_FTP_PORT (21 when unset or not a port number).
struct ftpSettings
{
    QString host;
    QString user;
    QString password;
    quint16 port = 21;

    // Without a host there is nothing to connect to: the upload fails at once.
    bool hasHost() const { return !host.isEmpty(); }

    static ftpSettings fromEnvironment();
};
