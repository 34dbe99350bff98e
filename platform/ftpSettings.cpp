/*
 * Builds the upload target from the environment. Host and port are trimmed, while user and
 * password are taken as they stand, and a port that does not parse keeps the default 21.
 */
#include "platform/ftpSettings.h"

#include "app/logCategories.h"

ftpSettings ftpSettings::fromEnvironment()
{
    ftpSettings settings;
    settings.host = qEnvironmentVariable("TILLVANE_FTP_HOST").trimmed();
    settings.user = qEnvironmentVariable("TILLVANE_FTP_USER");
    settings.password = qEnvironmentVariable("TILLVANE_FTP_PASSWORD");
    const QString port = qEnvironmentVariable("TILLVANE_FTP_PORT").trimmed();
    if (!port.isEmpty()) {
        bool ok = false;
        const uint value = port.toUInt(&ok);
        // Zero and values above 65535 are refused as well as non-numbers: "70000" parses but is
        // logged and the port stays 21.
        if (ok && value > 0 && value <= 65535)
            settings.port = quint16(value);
        else
            qCDebug(lcPlatform) << " \n ftpSettings::fromEnvironment() | TILLVANE_FTP_PORT is not a port :"
                                << port << "| using" << settings.port;
    }
    // The password is left out of the log.
    qCDebug(lcPlatform) << " \n ftpSettings::fromEnvironment() | host :" << settings.host
                        << "port :" << settings.port << "user :" << settings.user;
    return settings;
}
