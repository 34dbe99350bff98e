#pragma once

#include "platform/volumeService.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <condition_variable>
#include <mutex>

// Volumes as a test sets them: roots, their types, labels, space and file systems, with no
// volume behind them. A label set reads back at once; setVolumeLabel answers after an event-loop
// turn, as the system's does.
//
// The drive screens read it on the volumes' lanes (platform/volumeLane), from their threads, while
// the test changes it: each call takes its lock. A stopped volume holds whoever reads its type,
// label or space until it is resumed, as a stick whose FUSE daemon stopped does. The lanes' calls
// hold it: it goes once the lanes of the paths read have run their calls out.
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
        bool spaceReadable = true;
    };

    // So that a screen that waits for a stopped volume fails its test instead of hanging the run,
    // a stopped volume answers by itself after this long.
    static constexpr int stoppedAtMostMs = 30000;

    fakeVolumes() = default;
    ~fakeVolumes() override;

    // root ends in "/"; a path inside it is on that volume. A root added again takes the new volume.
    void add(const QString& root, const volume& v);
    void remove(const QString& root);
    // For a test that no lane reads meanwhile.
    volume& operator[](const QString& root) { return volumes[root]; }
    void stop(const QString& root);
    void resume(const QString& root);
    // The labels that setVolumeLabel was asked for, in order.
    QStringList labelsSet;

    QStringList driveRoots() const override;
    bool mayBeRemovable(const QString& root) const override;
    int driveType(const QString& root) const override;
    bool volumeLabel(const QString& root, QString& label) const override;
    bool volumeSpace(const QString& root, quint64& freeBytesForCaller, quint64& totalBytes) const override;
    void setVolumeLabel(const QString& root, const QString& label, QObject* context,
                        std::function<void(bool)> done) override;
    QString deviceName(const QString& root) const override;
    QString fileSystemType(const QString& path) const override;

private:
    // Waits while the volume that holds the path is stopped.
    void reach(std::unique_lock<std::mutex>& guard, const QString& path) const;
    // The root that holds the path; empty when none.
    QString rootOf(const QString& path) const;

    mutable std::mutex lock;
    mutable std::condition_variable resumed;
    QStringList order;
    QHash<QString, volume> volumes;
    QSet<QString> stopped;
    mutable QSet<QString> read; // whose lanes may have calls on it
};
