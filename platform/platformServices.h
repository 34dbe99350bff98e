#pragma once

#include "platform/toolRunner.h"

#include <QString>
#include <QStringList>

#include <functional>

class QObject;
class fileWatcher;
class ftpChannel;
class volumeService;

// The platform services that the manager and its objects use, handed to them as one set, so
// that their logic runs as well over stand-ins as over the system. system() is the real set.
struct platformServices
{
    // Starts program with arguments; command is the text that the log carries (withCommand: the
    // log says the end reports it too). The runner belongs to parent.
    using toolStarter = std::function<toolRunner*(const QString& program, const QStringList& arguments,
                                                  const QString& command, bool withCommand,
                                                  toolRunner::lifetime life, QObject* parent)>;
    // A watcher over the paths, owned by parent.
    using watcherMaker = std::function<fileWatcher*(const QStringList& paths, QObject* parent)>;
    // An FTP connection with nothing queued yet, owned by parent.
    using ftpMaker = std::function<ftpChannel*(QObject* parent)>;

    volumeService& volumes;
    toolStarter startTool;
    watcherMaker makeWatcher;
    ftpMaker makeFtp;

    // volumeService::instance(), customProcess, stickWatcher and ftpClient.
    static const platformServices& system();
};
