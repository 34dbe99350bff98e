#pragma once

#include "platform/stickFileSystem.h"

#include <QDir>
#include <QString>
#include <QStringList>

// Where each kind of file lies on the stick, below its root (a path that ends in "/"), and the
// one way to write there.
struct stickLayout
{
    explicit stickLayout(const QString& stickRoot);

    // The layout's folders, made where missing. One that lies behind a symbolic link (a "sprayer"
    // that points elsewhere) is left alone: nothing is made outside the stick.
    void makeFolders() const;
    // The folders the manager watches: the root first, then the layout's own.
    QStringList watchedDirectories() const;

    const QString root;
    const QString vrcUpdateDirName = QStringLiteral("sprayer/version");
    const QString gpsOutDirName = QStringLiteral("sprayer/gps/out");
    const QString restoreDirName = QStringLiteral("sprayer/restore");
    const QString configurationDirName = QStringLiteral("sprayer/");
    const QString doseModulationDirName = QStringLiteral("shape/");
    const QString localizedSprayingDirName = QStringLiteral("localizedSpraying/");
    const QDir vrcUpdateDir;
    const QDir gpsOutDir;
    const QDir restoreDir;
    const QDir configurationDir;
    const QDir rootDir;
    const QDir doseModulationDir;
    const QDir localizedSprayingDir;
    // Every write, removal and rename on the stick.
    const stickFileSystem stickFiles;
};
