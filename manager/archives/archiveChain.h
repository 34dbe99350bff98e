#pragma once

#include "manager/archives/quorixArchive.h"

#include <QObject>
#include <QString>

// One running unpacking chain of a Quorix archive, as its slots see it.
struct archiveChain
{
    int id = 0;
    quorixArchive::ArchiveKind kind = quorixArchive::ArchiveKind::Export;
    // The archive's path on the stick, as the chain was started with it.
    QString archivePath;
    // The chain's own folder inside the temporary folder, ending in "/".
    QString extractionFolder;
    // The command text of the current step, as its slot receives it.
    QString command;
    // 1: the archive itself; 2: the inner layer of a package.
    int step = 1;
    // The copy-queue entry that waits for the chain's end; null for a chain without one. Only an
    // identity: the copy worker itself may be gone by the time the chain ends.
    QObject* queueEntry = nullptr;
};
