/*
 * Tests that mountTable::read parses mountinfo-form files written into a shared temporary
 * directory, undoing the kernel's octal escapes, taking fields from either side of the " - "
 * separator and setting readOnly from the per-mount options alone. It then checks the onPoint and
 * fileSystemTypeOf lookups against a fixed table. Last, it checks mountTableWatch in an isolated
 * child, where one real tmpfs mount and its unmount must each set the changed flag once. tableOf
 * writes every table into the same directory, which initTestCase checks first. runMount runs the
 * mount program and returns its output only when it fails.
 */
#include "platform/mountTable.h"
#include "platform/mountTableWatch.h"

#include "support/baseTestMain.h"
#include "support/isolatedRun.h"
#include "support/testSkips.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>

// The mount table as the kernel writes it, read from real files, and the watch on this process's
// own table in a private mount namespace.
class TestMountTable : public QObject
{
    Q_OBJECT
private:
    // Shared by every test function; tableOf overwrites a file of the same name, so each call
    // without a name replaces the previous "mountinfo".
    QTemporaryDir work;

    // A table file in mountinfo form with the given lines.
    QString tableOf(const QByteArrayList& lines, const QString& name = QStringLiteral("mountinfo"))
    {
        // The lines are joined with '\n' and a final newline is added, so the last line ends like
        // the kernel's; an empty list gives a file holding just "\n".
        const QString path = work.filePath(name);
        QFile file(path);
        // On failure the path is empty, and the test then fails on its entry counts rather than
        // here.
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return QString();
        file.write(lines.join('\n') + '\n');
        return path;
    }

    // An empty result means success; otherwise it holds the combined stdout and stderr text, or
    // "mount hung" after 20 seconds, and the caller treats any text as a refusal.
    static QString runMount(const QStringList& args)
    {
        QProcess mount;
        // Merged so that mount's error messages, written to stderr, are in readAll and can be
        // shown in the skip message.
        mount.setProcessChannelMode(QProcess::MergedChannels);
        mount.start(QStandardPaths::findExecutable(QStringLiteral("mount")), args);
        if (!mount.waitForFinished(20000))
            return QStringLiteral("mount hung");
        return mount.exitCode() == 0 ? QString() : QString::fromLocal8Bit(mount.readAll());
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(work.isValid()); }

    // Each line has the id, parent id, major:minor, root, mount point, mount options and optional
    // fields, then "-", the file system type, the source and the super options.
    void entryFields_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QString>("mountPoint");
        QTest::addColumn<QString>("fsType");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("deviceNumber");
        QTest::addColumn<QString>("superOptions");
        QTest::addColumn<bool>("readOnly");

        QTest::newRow("block device")
            << QByteArray("36 27 8:17 / /media/u/STICK rw,nosuid,nodev shared:61 - vfat "
                          "/dev/sdb1 rw,fmask=0022,dmask=0022,codepage=437")
            << "/media/u/STICK"
            << "vfat"
            << "/dev/sdb1"
            << "8:17"
            << "rw,fmask=0022,dmask=0022,codepage=437" << false;
        // \040 is the kernel's octal escape for a blank, so the point must come out with a real
        // space.
        QTest::newRow("escaped blank in the mount point")
            << QByteArray("37 27 8:33 / /media/u/MY\\040STICK rw - exfat /dev/sdc1 rw") << "/media/u/MY STICK"
            << "exfat"
            << "/dev/sdc1"
            << "8:33"
            << "rw" << false;
        // Octal escapes for tab (\011), newline (\012) and backslash (\134), all undone in the
        // expected point.
        QTest::newRow("tab, newline and backslash escapes")
            << QByteArray("38 27 8:49 / /media/a\\011b\\012c\\134d rw - vfat /dev/sdd1 rw")
            << "/media/a\tb\nc\\d"
            << "vfat"
            << "/dev/sdd1"
            << "8:49"
            << "rw" << false;
        QTest::newRow("fusefat with an escaped image path")
            << QByteArray("39 27 0:52 / /tmp/media/FAT rw,nosuid,nodev,relatime - fuse.fusefat "
                          "/tmp/my\\040work/FAT.img rw,user_id=1000,group_id=1000")
            << "/tmp/media/FAT"
            << "fuse.fusefat"
            << "/tmp/my work/FAT.img"
            << "0:52"
            << "rw,user_id=1000,group_id=1000" << false;
        QTest::newRow("other fuse type")
            << QByteArray("40 27 0:53 / /home/u/remote rw - fuse.sshfs u@host:/ rw") << "/home/u/remote"
            << "fuse.sshfs"
            << "u@host:/"
            << "0:53"
            << "rw" << false;
        // Three optional fields come before the separator, so the type and source must be found
        // after " - " rather than by counting columns; "ro" in the mount's own options makes it
        // read-only while the super options stay "rw".
        QTest::newRow("read-only by the mount's own options")
            << QByteArray("41 27 8:65 / /media/RO ro,nosuid master:3 propagate_from:2 unbindable - vfat "
                          "/dev/sde1 rw")
            << "/media/RO"
            << "vfat"
            << "/dev/sde1"
            << "8:65"
            << "rw" << true;
        // The reverse case: super options "ro" with mount options "rw" still give readOnly false.
        QTest::newRow("read-only super block alone is not read-only")
            << QByteArray("42 27 8:81 / /media/SB rw - vfat /dev/sdf1 ro") << "/media/SB"
            << "vfat"
            << "/dev/sdf1"
            << "8:81"
            << "ro" << false;
        // The source "none" is kept as text; a tmpfs has no device.
        QTest::newRow("no device") << QByteArray("43 27 0:54 / /run/media/u/T rw - tmpfs none rw,size=4k")
                                   << "/run/media/u/T"
                                   << "tmpfs"
                                   << "none"
                                   << "0:54"
                                   << "rw,size=4k" << false;
        // A minor number of 1048575 is kept exactly as it appears in the text.
        QTest::newRow("large device numbers")
            << QByteArray("44 27 259:1048575 / /mnt/nvme rw - ext4 /dev/nvme0n1p1 rw") << "/mnt/nvme"
            << "ext4"
            << "/dev/nvme0n1p1"
            << "259:1048575"
            << "rw" << false;
        // The trailing slash is dropped when the point is cleaned.
        QTest::newRow("mount point given with a trailing slash")
            << QByteArray("45 27 8:97 / /media/SLASH/ rw - vfat /dev/sdg1 rw") << "/media/SLASH"
            << "vfat"
            << "/dev/sdg1"
            << "8:97"
            << "rw" << false;
    }
    // Every field comes out unescaped, from the right column, with the point cleaned.
    void entryFields()
    {
        QFETCH(QByteArray, line);
        QFETCH(QString, mountPoint);
        // The tested line sits between two valid lines, so losing a line or merging neighbours
        // breaks either the count of 3 or index 1.
        const mountTable table = mountTable::read(tableOf(
            {"21 27 0:20 / /proc rw,relatime - proc proc rw", line, "27 1 254:0 / / rw - ext4 /dev/vda rw"}));
        QCOMPARE(table.entries().size(), 3);
        const mountTable::entry& mount = table.entries().at(1);
        QCOMPARE(mount.mountPoint, mountPoint);
        QTEST(mount.fsType, "fsType");
        QTEST(mount.source, "source");
        QTEST(mount.deviceNumber, "deviceNumber");
        QTEST(mount.superOptions, "superOptions");
        QTEST(mount.readOnly, "readOnly");
        // Found by its point, written either way.
        QVERIFY(table.onPoint(mountPoint));
        // A lookup with a trailing slash must land on the same entry as the clean point.
        QCOMPARE(table.onPoint(mountPoint + QLatin1Char('/'))->source, mount.source);
    }

    // Lines the kernel never writes are passed over; those around them still count.
    void malformedLinesArePassedOver()
    {
        // A line that is not a mount and an empty line are dropped, and the rest keep their order.
        const mountTable table =
            mountTable::read(tableOf({"21 27 0:20 / /proc rw - proc proc rw", "not a mount at all", "",
                                      "23 27 8:2 / /media/GOOD rw - vfat /dev/sda2 rw"}));
        QStringList points;
        for (const mountTable::entry& mount : table.entries())
            points.append(mount.mountPoint);
        QCOMPARE(points, QStringList({QStringLiteral("/proc"), QStringLiteral("/media/GOOD")}));
    }

    // Three tables that yield no entries: a missing file, a directory and a file holding only a
    // newline.
    void unreadableTableIsEmpty()
    {
        QVERIFY(mountTable::read(work.filePath(QStringLiteral("no such table"))).entries().isEmpty());
        QVERIFY(mountTable::read(work.path()).entries().isEmpty());
        QVERIFY(mountTable::read(tableOf({}, QStringLiteral("empty"))).entries().isEmpty());
    }

    // In these rows an empty pointType means onPoint finds nothing, which is the case for every
    // path that lies below a mount rather than on its point.
    void lookups_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("pointType"); // of onPoint(path); empty: no mount on that point
        QTest::addColumn<QString>("pathType");  // of fileSystemTypeOf(path)

        QTest::newRow("root") << "/"
                              << "ext4"
                              << "ext4";
        QTest::newRow("outside every stick") << "/home/u/file" << QString() << "ext4";
        QTest::newRow("the stick itself") << "/media/STICK"
                                          << "vfat"
                                          << "vfat";
        QTest::newRow("the stick's root") << "/media/STICK/"
                                          << "vfat"
                                          << "vfat";
        QTest::newRow("inside the stick") << "/media/STICK/sprayer/A.vrc" << QString() << "vfat";
        QTest::newRow("the longer point beside it") << "/media/STICK2/sprayer" << QString() << "exfat";
        // "/media/STICKY" begins with the text "/media/STICK" but not as a whole name, so it falls
        // back to the /media tmpfs.
        QTest::newRow("a name that only begins like a point") << "/media/STICKY/x" << QString() << "tmpfs";
        QTest::newRow("a point's prefix is no point") << "/media/STI" << QString() << "tmpfs";
        QTest::newRow("nested mount, longest wins")
            << "/media/STICK/inner/deep" << QString() << "fuse.fusefat";
        // The ".." is cleaned first: /media/STICK/../STICK2/x becomes /media/STICK2/x, which is on
        // exfat.
        QTest::newRow("dot-dot out of the stick") << "/media/STICK/../STICK2/x" << QString() << "exfat";
        QTest::newRow("escaped blank") << "/media/MY STICK/sprayer" << QString() << "fuse.fusefat";
        // "/media/MY" matches only the unescaped form of the blank point, and only as a prefix, so
        // it stays on tmpfs.
        QTest::newRow("blank point's unescaped prefix") << "/media/MY" << QString() << "tmpfs";
        // Entries 35 and 36 share the point /media/OVER; the later line, ntfs3, is the one
        // returned.
        QTest::newRow("mounted over: the last one shows") << "/media/OVER"
                                                          << "ntfs3"
                                                          << "ntfs3";
        // Relative and empty paths give an empty type even though "/" is mounted.
        QTest::newRow("relative path") << "sprayer/A.vrc" << QString() << QString();
        QTest::newRow("empty path") << QString() << QString() << QString();
    }
    // A point is found by its clean text; a path belongs to the mount with the longest point its
    // text lies in, whole names only.
    void lookups()
    {
        QFETCH(QString, path);
        const mountTable table = mountTable::read(tableOf({
            "27 1 254:0 / / rw - ext4 /dev/vda rw",
            "30 27 0:40 / /media rw - tmpfs tmpfs rw",
            "31 30 8:17 / /media/STICK rw - vfat /dev/sdb1 rw",
            "32 30 8:33 / /media/STICK2 rw - exfat /dev/sdc1 rw",
            "33 31 0:41 / /media/STICK/inner rw - fuse.fusefat /tmp/a.img rw",
            "34 30 0:42 / /media/MY\\040STICK rw - fuse.fusefat /tmp/b.img rw",
            "35 30 8:49 / /media/OVER rw - vfat /dev/sdd1 rw",
            "36 35 8:65 / /media/OVER rw - ntfs3 /dev/sde1 rw",
        }));
        // Eight entries shows that both /media/OVER lines and the escaped point were kept.
        QCOMPARE(table.entries().size(), 8);
        const std::optional<mountTable::entry> mount = table.onPoint(path);
        QTEST(mount ? mount->fsType : QString(), "pointType");
        QTEST(table.fileSystemTypeOf(path), "pathType");
    }

    // The table is read anew once a mount comes or goes, and only then, with the kernel's own
    // escapes undone. In a private mount namespace, so that no other mount on the machine counts.
    void watchSeesMountsComeAndGo()
    {
        // In the parent process: fail with a missing-tool message when mount is absent, otherwise
        // run this test in a child and fail if it hangs.
        if (!isolatedRun::isChild()) {
            if (QStandardPaths::findExecutable(QStringLiteral("mount")).isEmpty())
                QFAIL(qPrintable(testSkips::missing(QStringLiteral("mount (util-linux)"))));
            isolatedRun::checkChild("the mount table watch hung");
            return;
        }
        // The blank in the name makes the kernel write the point as \040, so the watch must
        // unescape it before onPoint can match.
        const QString point = QDir::cleanPath(work.filePath(QStringLiteral("my stick")));
        QVERIFY(QDir().mkpath(point));

        mountTableWatch watch;
        bool changed = false;
        // The first call reads the table and reports a change; the three calls after it have no
        // mount in between and must report none.
        QVERIFY(!watch.current(changed).entries().isEmpty());
        QVERIFY(changed);
        for (int i = 0; i < 3; ++i) {
            QVERIFY(!watch.current(changed).onPoint(point));
            QVERIFY(!changed);
        }

        // The source name also contains a blank, so it is escaped too and checked unescaped below.
        const QString refused =
            runMount({QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                      QStringLiteral("size=64k"), QStringLiteral("tillvane test"), point});
        // A refused mount skips the test as a platform limit and shows mount's output.
        if (!refused.isEmpty())
            TILLVANE_SKIP(testSkips::platform(QStringLiteral("tmpfs mount refused: ") + refused));
        std::optional<mountTable::entry> mount = watch.current(changed).onPoint(point);
        QVERIFY(changed);
        QVERIFY(mount);
        QCOMPARE(mount->fsType, QStringLiteral("tmpfs"));
        QCOMPARE(mount->source, QStringLiteral("tillvane test"));
        // A file below the point that does not exist still resolves to tmpfs; this second read
        // after the mount reports no change.
        QCOMPARE(watch.current(changed).fileSystemTypeOf(point + QStringLiteral("/sprayer/A.vrc")),
                 QStringLiteral("tmpfs"));
        QVERIFY(!changed);

        QProcess umount;
        umount.start(QStandardPaths::findExecutable(QStringLiteral("umount")), {point});
        // After the unmount, one call sees the point empty and reports a change, and the next
        // reports none.
        QVERIFY(umount.waitForFinished(20000) && umount.exitCode() == 0);
        QVERIFY(!watch.current(changed).onPoint(point));
        QVERIFY(changed);
        watch.current(changed);
        QVERIFY(!changed);
    }
};

TILLVANE_GUILESS_TEST_MAIN(TestMountTable)
#include "TestMountTable.moc"
