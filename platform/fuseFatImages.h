#pragma once

#include "platform/mountTable.h"

#include <QHash>
#include <QMutex>
#include <QString>

// The image file that each fusefat mount serves. The mount table names none, so it is found from the
// daemon's process, once per mount. Safe across threads.
class fuseFatImages
{
public:
    // Empty when no daemon of the mount's owner is seen serving it.
    QString imageOf(const mountTable::entry& mount);
    // The images of mounts that are no longer in the table are forgotten.
    void keepOnly(const mountTable& table);

private:
    static QString keyOf(const mountTable::entry& mount);
    static QString find(const mountTable::entry& mount);

    QMutex lock;
    QHash<QString, QString> images; // by keyOf()
};
