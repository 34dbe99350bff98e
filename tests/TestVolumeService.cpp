/*
 * Tests the volume service and the label reader against folders and FAT images placed in media
 * roots named by TILLVANE_MEDIA_ROOTS, checking which roots are listed, their drive type, device
 * name, label, free space and file-system type. Labels are also read straight from raw FAT and
 * exFAT images made by the mkfs tools, and are checked against what fatlabel reports. Setting a
 * label is asynchronous: setLabel waits on the event loop for the callback, and every test that
 * sets a label goes through it. Tests that need FUSE mounts, dosfstools or exfatprogs skip with a
 * reason when the tool or the mount is unavailable.
 */
#include "platform/volumeLabelReader.h"
#include "platform/volumeService.h"

#include "drives/driveSpace.h"
#include "support/baseTestMain.h"
#include "support/mediaRootFixture.h"
#include "support/testFolders.h"
#include "support/testSkips.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>

#include <optional>

namespace {
// A FAT stick mounted in a media root of its own, or why it cannot be.
struct mountedFatStick
{
    // Asks fatStickUnavailable first and mounts only when it answered empty; if the mount then
    // gives no root, mountRefused supplies the reason instead.
    mountedFatStick(const QString& name, const QString& label)
        : unavailable(mediaRootFixture::fatStickUnavailable()),
          root(unavailable.isEmpty() ? media.mountFatStick(name, label) : QString())
    {
        if (unavailable.isEmpty() && root.isEmpty())
            unavailable = mediaRootFixture::mountRefused();
    }

    // Not const, because the constructor body may still fill it after a refused mount.
    QString unavailable;
    // Must stay declared before root: members are initialised in declaration order, and root's
    // initialiser mounts through media.
    mediaRootFixture media;
    // Empty when no mount was tried or the mount failed; tests check unavailable before touching
    // it.
    const QString root;
};
} // namespace

class TestVolumeService : public QObject
{
    Q_OBJECT
private:
    static volumeService& volumes() { return volumeService::instance(); }

    // Sets the label and waits for the outcome; nothing when none came, or came before the call
    // returned (the outcome always comes from the event loop).
    static std::optional<bool> setLabel(const QString& root, const QString& label)
    {
        // Passed as the callback's context; it lives only until setLabel returns.
        QObject context;
        std::optional<bool> outcome;
        // The lambda captures outcome by reference, so the callback writes into this frame's
        // variable.
        volumes().setVolumeLabel(root, label, &context, [&outcome](bool done) { outcome = done; });
        // An outcome already present right after the call means the callback ran synchronously,
        // which counts as no answer. Otherwise events are processed for up to 30000 ms until one
        // arrives. Both failures give nullopt, so callers can tell a missing answer from an
        // explicit false.
        if (outcome || !QTest::qWaitFor([&outcome] { return outcome.has_value(); }, 30000))
            return std::nullopt;
        return outcome;
    }
    static bool labelIsSet(const QString& root, const QString& label)
    {
        // True only for an explicit success; a timeout or a synchronous answer gives nullopt,
        // which is neither set nor refused.
        return setLabel(root, label) == std::optional<bool>(true);
    }
    static bool labelIsRefused(const QString& root, const QString& label)
    {
        // False from the callback is needed; a missing answer does not count as a refusal.
        return setLabel(root, label) == std::optional<bool>(false);
    }

    // What dosfstools itself reads from the image (code page 850 by default), to check ours against.
    static QString fatlabelOf(const QString& image)
    {
        QProcess fatlabel;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Forces a UTF-8 locale so that the tool's output can be decoded with fromUtf8 below.
        environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
        fatlabel.setProcessEnvironment(environment);
        // "--" ends the options, so an image path starting with '-' is not parsed as one.
        fatlabel.start(mediaRootFixture::findTool(QStringLiteral("fatlabel")), {QStringLiteral("--"), image});
        // A timeout of 10 s or a non-zero exit gives a marker text that compares unequal to every
        // label the tests expect.
        if (!fatlabel.waitForFinished(10000) || fatlabel.exitCode() != 0)
            return QStringLiteral("<fatlabel failed>");
        // trimmed drops the line end that follows the label.
        return QString::fromUtf8(fatlabel.readAllStandardOutput()).trimmed();
    }

    // A FAT image of 40 MB made by mkfs.vfat with the given options; empty when the tool is missing.
    static QString makeFatImage(const QTemporaryDir& work, const QStringList& format, const QString& label)
    {
        const QString mkfs = mediaRootFixture::findTool(QStringLiteral("mkfs.vfat"));
        const QString image = work.filePath(QStringLiteral("stick.img"));
        QStringList args = format;
        // -C creates the file; 40960 is its block count in KiB, the 40 MB named above.
        args << QStringLiteral("-C") << image << QStringLiteral("40960");
        // With no label, -n is left out and the image stays unlabelled.
        if (!label.isEmpty())
            args << QStringLiteral("-n") << label;
        // A missing tool and a failing run both return empty, and callers turn that into a skip.
        if (mkfs.isEmpty() || QProcess::execute(mkfs, args) != 0)
            return QString();
        return image;
    }

private Q_SLOTS:
    // Two media roots are joined in TILLVANE_MEDIA_ROOTS. Each visible subfolder of either becomes
    // a removable root; the hidden folder and the plain file do not.
    void foldersOfEveryMediaRootAreRemovableRoots()
    {
        mediaRootFixture first;
        mediaRootFixture second;
        QVERIFY(first.isValid() && second.isValid());
        first.addStick(QStringLiteral("B"));
        first.addStick(QStringLiteral("A"), {QStringLiteral("sprayer")});
        first.addStick(QStringLiteral(".hidden"));
        QVERIFY(testFolders::writeFile(first.path() + QStringLiteral("/file.img"), "not a stick"));
        second.addStick(QStringLiteral("C"));
        // The roots are separated by "::"; QFile::encodeName converts the text to the local 8-bit
        // encoding.
        qputenv("TILLVANE_MEDIA_ROOTS", QFile::encodeName(first.path() + "::" + second.path()));

        const QStringList roots = volumes().driveRoots();
        const QStringList sticks = {first.rootOf("A"), first.rootOf("B"), second.rootOf("C")};
        // The sticks come first: A was added after B yet comes before it, and the second root's C
        // follows both.
        QCOMPARE(roots.mid(0, 3), sticks);
        // Other mounts such as "/" still appear after the sticks.
        QVERIFY(roots.contains(QStringLiteral("/")));
        // Every root, stick or not, ends with a slash.
        for (const QString& root : roots)
            QVERIFY2(root.endsWith(QLatin1Char('/')), qPrintable(root));
        QVERIFY(!roots.contains(first.rootOf(".hidden")));
        QVERIFY(!roots.contains(first.path() + QStringLiteral("/file.img/")));

        for (const QString& stick : sticks) {
            QCOMPARE(volumes().driveType(stick), int(volumeService::RemovableDrive));
            // cleanPath strips the trailing slash, and driveType must answer the same with or
            // without it.
            QCOMPARE(volumes().driveType(QDir::cleanPath(stick)), int(volumeService::RemovableDrive));
        }
        QVERIFY(volumes().driveType(QStringLiteral("/")) != volumeService::RemovableDrive);
        QVERIFY(volumes().driveType(QStringLiteral("/")) != volumeService::NoRootDir);
        // A folder inside a stick is not a root.
        QCOMPARE(volumes().driveType(first.rootOf("A") + QStringLiteral("sprayer/")),
                 int(volumeService::NoRootDir));
        // A stick that does not exist and a file given as a root are both NoRootDir.
        QCOMPARE(volumes().driveType(first.rootOf("GONE")), int(volumeService::NoRootDir));
        QCOMPARE(volumes().driveType(first.path() + QStringLiteral("/file.img/")),
                 int(volumeService::NoRootDir));
    }

    // A plain folder stands for a stick labelled with its own name; it has no label to set.
    void plainFolderLabelAndSpace()
    {
        mediaRootFixture media;
        const QString root = media.addStick(QStringLiteral("MY STICK"));
        QString label = QStringLiteral("unchanged");
        QVERIFY(volumes().volumeLabel(root, label));
        QCOMPARE(label, QStringLiteral("MY STICK"));
        QCOMPARE(volumes().deviceName(root), QStringLiteral("MY STICK"));
        // Setting a label on a plain folder is refused through the callback, and the next line
        // checks that the refusal left the folder in place.
        QVERIFY(labelIsRefused(root, QStringLiteral("OTHER")));
        QVERIFY(QDir(root).exists());

        label = QStringLiteral("unchanged");
        // On failure the out parameter keeps the value it had.
        QVERIFY(!volumes().volumeLabel(media.rootOf("GONE"), label));
        QCOMPARE(label, QStringLiteral("unchanged"));

        quint64 free = 0;
        quint64 total = 0;
        QVERIFY(volumes().volumeSpace(root, free, total));
        QVERIFY(total > 0);
        QVERIFY(free <= total);
        // Neither a missing root nor a file has a volume of its own to report.
        QVERIFY(testFolders::writeFile(root + QStringLiteral("file"), "x"));
        for (const QString& notAFolder : {media.rootOf("GONE"), QString(root + QStringLiteral("file"))}) {
            // Both are preset to 7; a sum of 14 afterwards shows that the failing call wrote
            // neither.
            free = total = 7;
            QVERIFY(!volumes().volumeSpace(notAFolder, free, total));
            QCOMPARE(free + total, quint64(14));
        }
        // For a missing root, deviceName falls back to the path itself.
        QCOMPARE(volumes().deviceName(media.rootOf("GONE")), media.rootOf("GONE"));
    }

    // Each row names the formatting tool, its options and the label; the empty-label rows check
    // that an unlabelled volume reads as an empty string.
    void fileSystemLabel_data()
    {
        QTest::addColumn<QString>("tool");
        QTest::addColumn<QStringList>("format");
        QTest::addColumn<QString>("label");
        QTest::newRow("FAT12") << "mkfs.vfat" << QStringList{"-F", "12"} << "SMALL";
        QTest::newRow("FAT16") << "mkfs.vfat" << QStringList{"-F", "16"} << "MEDIUM 16";
        // -s 1 and -S 512 give one 512-byte sector per cluster, so the 40 MB image has enough
        // clusters to be FAT32.
        QTest::newRow("FAT32") << "mkfs.vfat" << QStringList{"-F", "32", "-s", "1", "-S", "512"} << "BIG32";
        QTest::newRow("FAT unlabelled") << "mkfs.vfat" << QStringList{"-F", "16"} << "";
        // exFAT labels are UTF-16: case and accents come back as they were.
        QTest::newRow("exFAT") << "mkfs.exfat" << QStringList() << QStringLiteral("Été à l'eau");
        QTest::newRow("exFAT unlabelled") << "mkfs.exfat" << QStringList() << "";
    }
    // Read from the raw image, without any mount.
    void fileSystemLabel()
    {
        QFETCH(QString, tool);
        QFETCH(QStringList, format);
        QFETCH(QString, label);
        QTemporaryDir work;
        QString image;
        // FAT images go through makeFatImage. The exFAT tool instead formats a 16 MiB file made
        // here, with -L for the label.
        if (tool == QLatin1String("mkfs.vfat")) {
            image = makeFatImage(work, format, label);
        } else if (!mediaRootFixture::findTool(tool).isEmpty()) {
            image = work.filePath(QStringLiteral("stick.img"));
            QFile file(image);
            QVERIFY(file.open(QIODevice::WriteOnly) && file.resize(16 * 1048576));
            file.close();
            QStringList args = format;
            if (!label.isEmpty())
                args << QStringLiteral("-L") << label;
            QCOMPARE(QProcess::execute(mediaRootFixture::findTool(tool), args << image), 0);
        }
        // An empty image means the tool is missing or failed, so the test is skipped and names the
        // package the tool comes from.
        if (image.isEmpty())
            TILLVANE_SKIP(testSkips::missing(tool + (tool == QLatin1String("mkfs.exfat")
                                                         ? QStringLiteral(" (exfatprogs)")
                                                         : QStringLiteral(" (dosfstools)"))));
        // Preset so that, for an unlabelled image, the reader must clear it to match "".
        QString read = QStringLiteral("unchanged");
        QVERIFY(volumeLabelReader::readFile(image, read));
        QCOMPARE(read, label);
    }

    // Once the label is removed, neither the root entry nor "NO NAME" of the boot sector counts.
    void removedFatLabel()
    {
        QTemporaryDir work;
        // The image starts out labelled, so the removal below has something to remove.
        const QString image = makeFatImage(work, {QStringLiteral("-F"), QStringLiteral("16")}, "GONE SOON");
        const QString fatlabel = mediaRootFixture::findTool(QStringLiteral("fatlabel"));
        if (image.isEmpty() || fatlabel.isEmpty())
            TILLVANE_SKIP(testSkips::missing(QStringLiteral("mkfs.vfat or fatlabel (dosfstools)")));
        // fatlabel -r removes the label in place.
        QCOMPARE(QProcess::execute(fatlabel, {QStringLiteral("-r"), QStringLiteral("--"), image}), 0);
        QString read = QStringLiteral("unchanged");
        QVERIFY(volumeLabelReader::readFile(image, read));
        // A removed label reads as success with an empty string, not as a failure.
        QCOMPARE(read, QString());
    }

    // stored holds the raw label bytes, at most 11 of them; label is the text they must read as.
    void cp850Labels_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QString>("label");
        QTest::newRow("accents") << QByteArray("\x90T\x90 \xb7 L'EAU") << QStringLiteral("ÉTÉ À L'EAU");
        // The literal is split because a hex escape takes in every hex digit after it: "\x80A"
        // would be one escape, not 0x80 followed by 'A'.
        QTest::newRow("cedilla, padded") << QByteArray("\x80"
                                                       "A VA      ")
                                         << QStringLiteral("ÇA VA");
        // FAT keeps a leading 0xE5 as 0x05 in the label field, and the reader must map it back, as
        // the row name says.
        QTest::newRow("0xE5 first, stored as 0x05")
            << QByteArray("\x05 FIRST   ") << QStringLiteral("Õ FIRST");
        // Split for the same reason: '5' and 'C' would otherwise join the escapes before them.
        QTest::newRow("signs") << QByteArray("\x9c"
                                             "5 \xf8"
                                             "C \xab"
                                             "    ")
                               << QStringLiteral("£5 °C ½");
    }
    // A label written by Windows: its bytes put in place of a placeholder in both the boot sector and
    // the root entry, by hand, so that neither blkid nor mtools wrote them.
    void cp850Labels()
    {
        QFETCH(QByteArray, stored);
        QFETCH(QString, label);
        QTemporaryDir work;
        // Eleven characters, the full width of a FAT label field, so the replacement below moves
        // no other byte.
        const QByteArray placeholder("PLACEHOLDER");
        const QString image = makeFatImage(work, {QStringLiteral("-F"), QStringLiteral("16")},
                                           QString::fromLatin1(placeholder));
        if (image.isEmpty())
            TILLVANE_SKIP(testSkips::missing(QStringLiteral("mkfs.vfat (dosfstools)")));
        QByteArray bytes = testFolders::readFile(image);
        // The placeholder must occur exactly twice, in the boot sector and in the root directory
        // entry; any other count means the image is not laid out as this test expects.
        QCOMPARE(bytes.count(placeholder), 2);
        // leftJustified pads stored with blanks to 11 bytes, the placeholder's length.
        bytes.replace(placeholder, stored.leftJustified(11, ' '));
        QVERIFY(testFolders::writeFile(image, bytes));
        QString read;
        QVERIFY(volumeLabelReader::readFile(image, read));
        QCOMPARE(read, label);
        // The check against fatlabel runs only when the tool exists, and never for the row whose
        // first byte is 0x05.
        if (!stored.startsWith('\x05') && !mediaRootFixture::findTool(QStringLiteral("fatlabel")).isEmpty())
            QCOMPARE(fatlabelOf(image), label);
    }

    void notAFileSystem()
    {
        QTemporaryDir work;
        const QString path = work.filePath(QStringLiteral("junk.img"));
        // A file of 64 KiB of 'x' and then a missing file must both fail and leave label
        // untouched.
        QVERIFY(testFolders::writeFile(path, QByteArray(65536, 'x')));
        QString label = QStringLiteral("unchanged");
        QVERIFY(!volumeLabelReader::readFile(path, label));
        QVERIFY(!volumeLabelReader::readFile(work.filePath(QStringLiteral("missing.img")), label));
        QCOMPARE(label, QStringLiteral("unchanged"));
    }

    // link is a label link name as udev escapes it, type is the file-system type, and label is the
    // text expected.
    void udevLinkNames_data()
    {
        QTest::addColumn<QByteArray>("link");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("label");
        QTest::newRow("plain") << QByteArray("DATA") << "vfat"
                               << "DATA";
        // \x20 in the name stands for a blank.
        QTest::newRow("blank escaped") << QByteArray("MY\\x20STICK") << "vfat"
                                       << "MY STICK";
        // For vfat the escaped bytes are read in code page 850, not as UTF-8.
        QTest::newRow("FAT bytes in code page 850")
            << QByteArray("\\x90T\\x90\\x20\\xb7\\x20L'EAU") << "vfat" << QStringLiteral("ÉTÉ À L'EAU");
        // For exfat the unescaped bytes are UTF-8, and the escaped \x2f comes back as a slash.
        QTest::newRow("exFAT in UTF-8")
            << QByteArray("\xc3\x89t\xc3\xa9\\x20\\x2f") << "exfat" << QStringLiteral("Été /");
        // For ntfs, a backslash that does not start a complete \x escape is kept as it is,
        // including the trailing "\x".
        QTest::newRow("backslash kept") << QByteArray("A\\B\\x") << "ntfs"
                                        << "A\\B\\x";
    }
    void udevLinkNames()
    {
        QFETCH(QByteArray, link);
        QFETCH(QString, type);
        QFETCH(QString, label);
        QCOMPARE(volumeLabelReader::labelOfUdevLink(link, type), label);
    }

    // A real FAT volume through FUSE: listed once, removable, named after its image, and its label
    // read from and written to the image. fusefat reads the image at every lookup, so its view
    // follows a label set underneath it at once (the label entry shows there as an empty file).
    void fuseFatStick()
    {
        const mountedFatStick fat(QStringLiteral("FATSTICK"), QStringLiteral("MYLABEL"));
        if (!fat.unavailable.isEmpty())
            TILLVANE_SKIP(fat.unavailable);

        // The mount is listed exactly once, not a second time as a plain folder of the media root.
        QCOMPARE(volumes().driveRoots().count(fat.root), 1);
        QCOMPARE(volumes().driveType(fat.root), int(volumeService::RemovableDrive));
        // Its device name is the image file's name.
        QCOMPARE(volumes().deviceName(fat.root), QStringLiteral("FATSTICK.img"));
        QString label;
        QVERIFY(volumes().volumeLabel(fat.root, label));
        QCOMPARE(label, QStringLiteral("MYLABEL"));

        // Accented labels are stored in code page 850, as Windows stores them.
        const QString image = fat.media.imageOf(QStringLiteral("FATSTICK"));
        // The list includes a label starting with '-', an empty label (which removes it) and an
        // accented one. Each must read back the same through the service and through fatlabel on
        // the image.
        const QStringList labels = {QStringLiteral("NEW NAME"), QStringLiteral("-R"), QString(),
                                    QStringLiteral("ÉTÉ À L'EAU"), QStringLiteral("FINAL")};
        for (const QString& wanted : labels) {
            QVERIFY2(labelIsSet(fat.root, wanted), qPrintable(wanted));
            QVERIFY(volumes().volumeLabel(fat.root, label));
            QCOMPARE(label, wanted);
            QCOMPARE(fatlabelOf(image), wanted);
        }
        QVERIFY(labelIsSet(fat.root, QStringLiteral("ÉTÉ À L'EAU")));
        QCOMPARE(testFolders::readFile(image).count("\x90T\x90 \xb7 L'EAU"), 2); // boot sector, root entry
        QVERIFY(labelIsSet(fat.root, QStringLiteral("FINAL")));
        QVERIFY(QDir(fat.root).entryList(QDir::Files).contains(QStringLiteral("FINAL")));

        int total = 0;
        int available = 0;
        QVERIFY(driveSpace::readFreeTotalSpace(fat.root, total, available));
        // The volume has 8162 blocks of 1 KiB, and 8162 / 1024 = 7.97, so a total of 7 means whole
        // MiB with the fraction dropped.
        QCOMPARE(total, 7); // 8162 blocks of 1 KB
        QVERIFY(available > 0 && available <= total);
        // Writing 3 MiB must lower the free count. The check below asks for at least 2 units less,
        // which leaves one unit of slack.
        QVERIFY(testFolders::writeFile(fat.root + QStringLiteral("fill.bin"), QByteArray(3 * 1048576, 'f')));
        int availableAfter = 0;
        QVERIFY(driveSpace::readFreeTotalSpace(fat.root, total, availableAfter));
        QVERIFY2(availableAfter <= available - 2, qPrintable(QString::number(availableAfter)));
        // Filling part of the volume leaves the label as it was set.
        QVERIFY(volumes().volumeLabel(fat.root, label));
        QCOMPARE(label, QStringLiteral("FINAL"));
    }

    // Refused rather than stored with a character replaced: the label stays as it was.
    void fatLabelsThatCannotBeStored()
    {
        const mountedFatStick fat(QStringLiteral("FATSTICK"), QStringLiteral("KEPT"));
        if (!fat.unavailable.isEmpty())
            TILLVANE_SKIP(fat.unavailable);
        // The refused labels are three that hold a character code page 850 lacks, one of 12
        // characters where FAT holds 11, and one with a tab.
        for (const QString& refused : {QStringLiteral("€URO"), QStringLiteral("ŒUVRE"), QStringLiteral("ŸES"),
                                       QStringLiteral("ABCDEFGHIJKL"), QStringLiteral("TAB\tX")}) {
            QVERIFY2(labelIsRefused(fat.root, refused), qPrintable(refused));
            QString label;
            QVERIFY(volumes().volumeLabel(fat.root, label));
            // After each refusal the label still reads KEPT.
            QCOMPARE(label, QStringLiteral("KEPT"));
        }
    }

    // A path's file system is that of the longest mount point its text lies in, whether or not
    // the path exists; a folder whose name only begins like a mount point is not in it.
    void fileSystemTypeOfAPath()
    {
        // Not const, because the stick is unmounted by hand at the end.
        mountedFatStick fat(QStringLiteral("FAT"), QStringLiteral("FAT"));
        if (!fat.unavailable.isEmpty())
            TILLVANE_SKIP(fat.unavailable);
        // A sibling folder whose name begins with the mount's name, "FAT"; it checks that prefix
        // matching stops at a path separator.
        const QString beside = fat.media.addStick(QStringLiteral("FAT2"));
        // The file system of the media root itself. It is the expected answer for every path
        // outside the mount.
        const QString outside = volumes().fileSystemType(fat.media.path());
        QVERIFY(!outside.isEmpty());
        QVERIFY(outside != QLatin1String("fuse.fusefat"));

        // The root, a path that does not exist yet, and a path whose ".." stays inside the mount
        // all report the mount's type.
        for (const QString& path : {fat.root, QString(fat.root + QStringLiteral("sprayer/none yet.vrc")),
                                    QString(fat.root + QStringLiteral("sprayer/../x"))})
            QCOMPARE(volumes().fileSystemType(path), QStringLiteral("fuse.fusefat"));
        QCOMPARE(volumes().fileSystemType(beside + QStringLiteral("sprayer/A.vrc")), outside);
        // As text this path begins with the mount root, but ".." leads out of it. It reports the
        // outside type, so ".." is resolved before matching.
        QCOMPARE(volumes().fileSystemType(fat.root + QStringLiteral("../FAT2/sprayer")), outside);
        // A relative path matches no mount and gives an empty string.
        QCOMPARE(volumes().fileSystemType(QStringLiteral("sprayer/A.vrc")), QString());

        QVERIFY(fat.media.unmountFatStick(QStringLiteral("FAT")));
        // After the unmount, the same path falls back to the outer type, so the change to the
        // mount table has been seen.
        QCOMPARE(volumes().fileSystemType(fat.root + QStringLiteral("sprayer/A.vrc")), outside);
    }

    // What Windows refuses in a FAT label is refused here too, rather than stored as "~" or "_" (or
    // as no label at all) and reported as set.
    void fatLabelCharactersRefused_data()
    {
        // One row per character, named by the character itself.
        QTest::addColumn<QString>("character");
        for (const QChar c : QStringLiteral("\"*+,./:;<=>?[\\]|"))
            QTest::newRow(qPrintable(QString(c))) << QString(c);
    }
    void fatLabelCharactersRefused()
    {
        QFETCH(QString, character);
        const mountedFatStick fat(QStringLiteral("FATSTICK"), QStringLiteral("KEPT"));
        if (!fat.unavailable.isEmpty())
            TILLVANE_SKIP(fat.unavailable);
        // Each character is tried both inside a label and alone.
        for (const QString& refused :
             QStringList{QStringLiteral("A") + character + QStringLiteral("B"), character}) {
            QVERIFY2(labelIsRefused(fat.root, refused), qPrintable(refused));
            QString label;
            QVERIFY(volumes().volumeLabel(fat.root, label));
            QCOMPARE(label, QStringLiteral("KEPT"));
            // The image itself, read by fatlabel, must still hold KEPT.
            QCOMPARE(fatlabelOf(fat.media.imageOf(QStringLiteral("FATSTICK"))), QStringLiteral("KEPT"));
        }
        // The character next to the letters that FAT keeps.
        QVERIFY(labelIsSet(fat.root, QStringLiteral("A-B")));
    }

    // tool is the body of a shell script that stands in for mlabel, with $real holding the path of
    // the real one. stored is the label expected on the stick afterwards.
    void labelIsReadBack_data()
    {
        QTest::addColumn<QByteArray>("tool");
        QTest::addColumn<QString>("stored");
        // Exits 0 without touching the image.
        QTest::newRow("stores nothing") << QByteArray("exit 0") << "KEPT";
        // Runs the real tool with the same arguments and feeds OTHER to its standard input.
        QTest::newRow("stores another") << QByteArray("echo OTHER | exec \"$real\" \"$@\"") << "OTHER";
        // Runs the real tool unchanged, and FAT stores the requested "new" as NEW.
        QTest::newRow("lower case kept by FAT as upper") << QByteArray("exec \"$real\" \"$@\"") << "NEW";
    }
    // A tool that reports success is believed only when the label reads back as it was asked for
    // (FAT keeps no case).
    void labelIsReadBack()
    {
        QFETCH(QByteArray, tool);
        QFETCH(QString, stored);
        const mountedFatStick fat(QStringLiteral("FATSTICK"), QStringLiteral("KEPT"));
        if (!fat.unavailable.isEmpty())
            TILLVANE_SKIP(fat.unavailable);
        // A missing mlabel fails the test rather than skipping it.
        const QString real = QStandardPaths::findExecutable(QStringLiteral("mlabel"));
        QVERIFY2(!real.isEmpty(), "mlabel is not installed");
        QTemporaryDir standIn;
        // The real path is written between single quotes so that blanks in it get through the
        // shell.
        QVERIFY(testFolders::writeFile(standIn.filePath(QStringLiteral("mlabel")),
                                       "#!/bin/sh\nreal='" + QFile::encodeName(real) + "'\n" + tool + "\n"));
        QVERIFY(QFile::setPermissions(standIn.filePath(QStringLiteral("mlabel")),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        const QByteArray path = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(standIn.path()) + ':' + path);
        const std::optional<bool> outcome = setLabel(fat.root, QStringLiteral("new"));
        qputenv("PATH", path);
        QVERIFY(outcome.has_value());
        // Success is reported only in the row whose read-back matches the request once case is
        // ignored.
        QCOMPARE(*outcome, stored == QLatin1String("NEW"));
        QString label;
        QVERIFY(volumes().volumeLabel(fat.root, label));
        QCOMPARE(label, stored);
    }

    // The mount table is read again once a mount comes or goes, and only then.
    void mountsAreSeenAsTheyComeAndGo()
    {
        // Checked up front because the test first uses a plain folder and only later mounts on the
        // same root.
        const QString unavailable = mediaRootFixture::fatStickUnavailable();
        if (!unavailable.isEmpty())
            TILLVANE_SKIP(unavailable);
        mediaRootFixture media;
        const QString root = media.addStick(QStringLiteral("LATER"));
        QCOMPARE(volumes().deviceName(root), QStringLiteral("LATER"));
        // The folder is removed so that the image can be mounted at the same path.
        QVERIFY(media.removeStick(QStringLiteral("LATER")));
        if (media.mountFatStick(QStringLiteral("LATER"), QStringLiteral("MOUNTED")).isEmpty())
            TILLVANE_SKIP(mediaRootFixture::mountRefused());
        // deviceName now names the image, so the service has seen the new mount.
        QCOMPARE(volumes().deviceName(root), QStringLiteral("LATER.img"));
        QCOMPARE(volumes().driveRoots().count(root), 1);
        QString label;
        QVERIFY(volumes().volumeLabel(root, label));
        QCOMPARE(label, QStringLiteral("MOUNTED"));
        QVERIFY(media.unmountFatStick(QStringLiteral("LATER")));
        // After the unmount the root is a plain folder again, named and labelled LATER.
        QCOMPARE(volumes().deviceName(root), QStringLiteral("LATER"));
        QVERIFY(volumes().volumeLabel(root, label));
        QCOMPARE(label, QStringLiteral("LATER"));
    }
};

// Runs the test class without a GUI application; the .moc include after it is needed for the
// Q_OBJECT class defined in this file.
TILLVANE_GUILESS_TEST_MAIN(TestVolumeService)
#include "TestVolumeService.moc"
