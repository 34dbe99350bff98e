#include "platform/fatVolumeLabel.h"
#include "platform/volumeService.h"

#include "drives/driveSpace.h"
#include "support/mediaRootFixture.h"
#include "support/testFolders.h"
#include "support/testMain.h"

#include <QDir>
#include <QProcess>

class TestVolumeService : public QObject
{
    Q_OBJECT
private:
    static volumeService& volumes() { return volumeService::instance(); }

    // What dosfstools itself reads from the image, to check our reader against.
    static QString fatlabelOf(const QString& image)
    {
        QProcess fatlabel;
        fatlabel.start(mediaRootFixture::findTool(QStringLiteral("fatlabel")), {QStringLiteral("--"), image});
        if (!fatlabel.waitForFinished(10000) || fatlabel.exitCode() != 0)
            return QStringLiteral("<fatlabel failed>");
        return QString::fromLocal8Bit(fatlabel.readAllStandardOutput()).trimmed();
    }

private Q_SLOTS:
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
        qputenv("TILLVANE_MEDIA_ROOTS", QFile::encodeName(first.path() + "::" + second.path()));

        const QStringList roots = volumes().driveRoots();
        const QStringList sticks = {first.rootOf("A"), first.rootOf("B"), second.rootOf("C")};
        QCOMPARE(roots.mid(0, 3), sticks);
        QVERIFY(roots.contains(QStringLiteral("/")));
        for (const QString& root : roots)
            QVERIFY2(root.endsWith(QLatin1Char('/')), qPrintable(root));
        QVERIFY(!roots.contains(first.rootOf(".hidden")));
        QVERIFY(!roots.contains(first.path() + QStringLiteral("/file.img/")));

        for (const QString& stick : sticks) {
            QCOMPARE(volumes().driveType(stick), int(volumeService::RemovableDrive));
            QCOMPARE(volumes().driveType(QDir::cleanPath(stick)), int(volumeService::RemovableDrive));
        }
        QVERIFY(volumes().driveType(QStringLiteral("/")) != volumeService::RemovableDrive);
        QVERIFY(volumes().driveType(QStringLiteral("/")) != volumeService::NoRootDir);
        QCOMPARE(volumes().driveType(first.rootOf("A") + QStringLiteral("sprayer/")),
                 int(volumeService::NoRootDir));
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
        QVERIFY(!volumes().setVolumeLabel(root, QStringLiteral("OTHER")));
        QVERIFY(QDir(root).exists());

        label = QStringLiteral("unchanged");
        QVERIFY(!volumes().volumeLabel(media.rootOf("GONE"), label));
        QCOMPARE(label, QStringLiteral("unchanged"));

        const QString before = QDir::currentPath();
        QVERIFY(QDir::setCurrent(root));
        quint64 free = 0;
        quint64 total = 0;
        const bool read = volumes().currentFolderSpace(free, total);
        QDir::setCurrent(before);
        QVERIFY(read);
        QVERIFY(total > 0);
        QVERIFY(free <= total);
    }

    void fatImageLabel_data()
    {
        QTest::addColumn<QStringList>("format");
        QTest::addColumn<QString>("label");
        QTest::newRow("FAT12") << QStringList{"-F", "12"} << "SMALL";
        QTest::newRow("FAT16") << QStringList{"-F", "16"} << "MEDIUM 16";
        QTest::newRow("FAT32") << QStringList{"-F", "32", "-s", "1", "-S", "512"} << "BIG32";
        QTest::newRow("unlabelled") << QStringList{"-F", "16"} << "";
    }
    // Read from the raw image, without any mount.
    void fatImageLabel()
    {
        QFETCH(QStringList, format);
        QFETCH(QString, label);
        const QString mkfs = mediaRootFixture::findTool(QStringLiteral("mkfs.vfat"));
        if (mkfs.isEmpty())
            QSKIP("mkfs.vfat is not installed");
        QTemporaryDir work;
        const QString image = work.filePath(QStringLiteral("stick.img"));
        QStringList args = format;
        args << QStringLiteral("-C") << image << QStringLiteral("40960");
        if (!label.isEmpty())
            args << QStringLiteral("-n") << label;
        QCOMPARE(QProcess::execute(mkfs, args), 0);
        QString read = QStringLiteral("unchanged");
        QVERIFY(fatVolumeLabel::readFile(image, read));
        QCOMPARE(read, label);

        // Once the label is removed, neither the root entry nor "NO NAME" of the boot sector counts.
        if (!label.isEmpty() && !mediaRootFixture::findTool(QStringLiteral("fatlabel")).isEmpty()) {
            QCOMPARE(QProcess::execute(mediaRootFixture::findTool(QStringLiteral("fatlabel")),
                                       {QStringLiteral("-r"), QStringLiteral("--"), image}),
                     0);
            QVERIFY(fatVolumeLabel::readFile(image, read));
            QCOMPARE(read, QString());
        }
    }

    void notFat()
    {
        QTemporaryDir work;
        const QString path = work.filePath(QStringLiteral("junk.img"));
        QVERIFY(testFolders::writeFile(path, QByteArray(4096, 'x')));
        QString label = QStringLiteral("unchanged");
        QVERIFY(!fatVolumeLabel::readFile(path, label));
        QVERIFY(!fatVolumeLabel::readFile(work.filePath(QStringLiteral("missing.img")), label));
        QCOMPARE(label, QStringLiteral("unchanged"));
    }

    // A real FAT volume through FUSE: listed once, removable, named after its image, and its label
    // read from and written to the image. fusefat reads the image at every lookup, so its view
    // follows a label set underneath it at once (the label entry shows there as an empty file).
    void fuseFatStick()
    {
        const QString unavailable = mediaRootFixture::fatStickUnavailable();
        if (!unavailable.isEmpty())
            QSKIP(qPrintable(unavailable));
        mediaRootFixture media;
        const QString root = media.mountFatStick(QStringLiteral("FATSTICK"), QStringLiteral("MYLABEL"));
        if (root.isEmpty())
            QSKIP("fusefat cannot mount here");

        QCOMPARE(volumes().driveRoots().count(root), 1);
        QCOMPARE(volumes().driveType(root), int(volumeService::RemovableDrive));
        QCOMPARE(volumes().deviceName(root), QStringLiteral("FATSTICK.img"));
        QString label;
        QVERIFY(volumes().volumeLabel(root, label));
        QCOMPARE(label, QStringLiteral("MYLABEL"));

        const QStringList labels = {QStringLiteral("NEW NAME"), QStringLiteral("-R"), QString(),
                                    QStringLiteral("FINAL")};
        for (const QString& wanted : labels) {
            QVERIFY2(volumes().setVolumeLabel(root, wanted), qPrintable(wanted));
            QVERIFY(volumes().volumeLabel(root, label));
            QCOMPARE(label, wanted);
            QCOMPARE(fatlabelOf(media.imageOf(QStringLiteral("FATSTICK"))), wanted);
        }
        QVERIFY(QDir(root).entryList(QDir::Files).contains(QStringLiteral("FINAL")));

        int total = 0;
        int available = 0;
        QVERIFY(driveSpace::readFreeTotalSpace(root, total, available));
        QCOMPARE(total, 7); // 8162 blocks of 1 KB
        QVERIFY(available > 0 && available <= total);
        QVERIFY(testFolders::writeFile(root + QStringLiteral("fill.bin"), QByteArray(3 * 1048576, 'f')));
        int availableAfter = 0;
        QVERIFY(driveSpace::readFreeTotalSpace(root, total, availableAfter));
        QVERIFY2(availableAfter <= available - 2, qPrintable(QString::number(availableAfter)));
        QVERIFY(volumes().volumeLabel(root, label));
        QCOMPARE(label, QStringLiteral("FINAL"));
    }
};

TILLVANE_TEST_MAIN(TestVolumeService)
#include "TestVolumeService.moc"
