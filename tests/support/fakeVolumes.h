#pragma once

#include "platform/volumeService.h"

#include <QHash>
#include <QString>
#include <QStringList>

// Volumes as a test sets them: roots, their types, labels, space and file systems, with no
// volume behind them. A label set reads back at once; setVolumeLabel answers after an event-loop
// turn, as the system's does.
class fakeVolumes : public volumeService
{
public:
    struct volume
    {
        int type = RemovableDrive;
        QString label;
        bool labelReadable = true;
        quint64 freeBytes = 0;
        quint64 totalBytes = 0;
        QString fileSystem = QStringLiteral("vfat");
        QString device = QStringLiteral("sdx1");
        bool labelSettable = true;
    };

    fakeVolumes() = default;

    // root ends in "/"; a path inside it is on that volume.
    void add(const QString& root, const volume& v);
    void remove(const QString& root);
    volume& operator[](const QString& root) { return volumes[root]; }
    // The labels that setVolumeLabel was asked for, in order.
    QStringList labelsSet;

    QStringList driveRoots() const override { return order; }
    bool mayBeRemovable(const QString& root) const override;
    int driveType(const QString& root) const override;
    bool volumeLabel(const QString& root, QString& label) const override;
    bool volumeSpace(const QString& root, quint64& freeBytesForCaller, quint64& totalBytes) const override;
    void setVolumeLabel(const QString& root, const QString& label, QObject* context,
                        std::function<void(bool)> done) override;
    QString deviceName(const QString& root) const override;
    QString fileSystemType(const QString& path) const override;

private:
    // The root that holds the path; empty when none.
    QString rootOf(const QString& path) const;

    QStringList order;
    QHash<QString, volume> volumes;
};
