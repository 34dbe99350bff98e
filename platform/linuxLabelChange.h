#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

// One change of a volume's label on Linux, without holding the GUI thread: through UDisks2 where it
// manages the device (a pending D-Bus call, since a desktop user may first be asked for a password),
// else with the file system's label tool (a process, given toolLimitMs). The label is then read back
// on the volume's lane through the reader of the label display: only a label that reads back as
// given counts as set, since a tool may report success for a label it stored otherwise. The change
// reports once, from the event loop, and deletes itself.
class linuxLabelChange : public QObject
{
    Q_OBJECT
public:
    struct target
    {
        QString root;
        QString fsType;
        QString source; // the device, or the image of a FUSE FAT stick
        bool readOnly = false;
        QString kernelName; // the block device's name in sysfs ("sdb1"); empty when it has none
    };

    static constexpr int udisksLimitMs = 60000;
    static constexpr int toolLimitMs = 15000;

    // done(bool) as volumeService::setVolumeLabel gives it.
    static void start(const target& volume, const QString& label, QObject* context,
                      std::function<void(bool)> done);

    // What a FAT label can hold: eleven characters of printable Latin-1 (all of which code page 850
    // has), without those that Windows refuses in a label and that mtools would store as "~" or "_".
    static bool isStorableFatLabel(const QString& label);

private:
    linuxLabelChange(const target& volume, const QString& label, QObject* context,
                     std::function<void(bool)> done);

    bool isFat() const;
    void begin();
    void setThroughUDisks();
    void setWithTool();
    void readBack();
    void finish(bool done);

    const target volume;
    const QString wanted;
    QPointer<QObject> caller;
    std::function<void(bool)> report;
    bool reported = false;
};
