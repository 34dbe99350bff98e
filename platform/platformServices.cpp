/*
 * Builds the real platformServices set once, on the first call, as a function-local static, and
 * returns that same instance on every later call. Each maker lambda creates a new object owned by
 * the parent it is given.
 */
#include "platform/platformServices.h"

#include "app/customProcess.h"
#include "platform/ftpClient.h"
#include "platform/stickWatcher.h"
#include "platform/volumeService.h"

const platformServices& platformServices::system()
{
    static const platformServices services{
        volumeService::instance(),
        [](const QString& program, const QStringList& arguments, const QString& command, bool withCommand,
           toolRunner::lifetime life, QObject* parent) -> toolRunner* {
            return new customProcess(program, arguments, command, withCommand, false, parent, life);
        },
        [](const QStringList& paths, QObject* parent) -> fileWatcher* {
            return new stickWatcher(paths, parent);
        },
        [](QObject* parent) -> ftpChannel* { return new ftpClient(parent); },
    };
    return services;
}
