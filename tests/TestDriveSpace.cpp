/*
 * Checks driveSpace's text for a size in MB, the gauge picture and used-bar width drawn from a
 * free ratio, and readFreeTotalSpace on real roots. The roots are a fixture stick, a mounted FAT
 * stick read after the starting folder was removed, and a root that does not exist. Each reading
 * test also checks that the read leaves the working directory where it was.
 */
#include "drives/driveSpace.h"

#include "support/baseTestMain.h"
#include "support/currentFolderGuard.h"
#include "support/mediaRootFixture.h"
#include "support/testSkips.h"

#include <QDir>

#include <cmath>
#include <limits>

class TestDriveSpace : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void sizeText_data()
    {
        QTest::addColumn<int>("megabytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << 0 << "0 Mo";
        QTest::newRow("1024") << 1024 << "1024 Mo";
        // Above 1024 the unit turns to Go with two significant figures. For example 7640 / 1024 ≈
        // 7.46 gives "7.5 Go", and 101990 / 1024 ≈ 99.6 rounds to 1e+02 in exponent form.
        QTest::newRow("1025") << 1025 << "1 Go";
        QTest::newRow("1536") << 1536 << "1.5 Go";
        QTest::newRow("7640") << 7640 << "7.5 Go";
        QTest::newRow("15360") << 15360 << "15 Go";
        QTest::newRow("101990") << 101990 << "1e+02 Go";
        QTest::newRow("131072") << 131072 << "1.3e+02 Go";
    }
    void sizeText()
    {
        QFETCH(int, megabytes);
        QFETCH(QString, text);
        QCOMPARE(driveSpace::sizeText(megabytes), text);
    }

    void gauge_data()
    {
        QTest::addColumn<int>("available");
        QTest::addColumn<int>("total");
        QTest::addColumn<QString>("picture");
        QTest::addColumn<int>("bar");
        const QString full = QStringLiteral(":/images/usbItemGraphBackFull.bmp");
        const QString normal = QStringLiteral(":/images/usbItemGraphBack.bmp");
        // The picture turns to the full one just below a free ratio of 0.1. The unreadable-total
        // and free-above-total rows expect the normal picture and a zero bar rather than a
        // failure.
        QTest::newRow("ratio 0.099") << 99 << 1000 << full << 153;
        QTest::newRow("ratio 0.1") << 100 << 1000 << normal << 153;
        QTest::newRow("full drive") << 0 << 1000 << full << 171;
        QTest::newRow("empty drive") << 1000 << 1000 << normal << -1;
        QTest::newRow("total unreadable") << 0 << 0 << normal << 0;
        QTest::newRow("free above total") << 5 << 0 << normal << 0;
    }
    // The card's gauge: 172 px outline.
    void gauge()
    {
        QFETCH(int, available);
        QFETCH(int, total);
        QFETCH(QString, picture);
        QFETCH(int, bar);
        // One ratio feeds both the picture choice and the bar width, so each row checks the two
        // together.
        const double ratio = driveSpace::freeRatio(available, total);
        QCOMPARE(driveSpace::gaugePicture(ratio), picture);
        QCOMPARE(driveSpace::usedBarWidth(ratio, 172), bar);
    }

    // At ratio 0 the bar is one pixel short of the outline: 329 of 330 here, as 171 of 172 in the
    // full-drive row.
    void stickCardGaugeWidth() { QCOMPARE(driveSpace::usedBarWidth(0.0, 330), 329); }

    void readsTheRootsVolume()
    {
        mediaRootFixture media;
        const QString root = media.addStick(QStringLiteral("STICK"));
        const QString before = QDir::currentPath();
        // Starting at -1, the outputs only pass the checks below if the read overwrote them.
        int total = -1;
        int available = -1;
        QVERIFY(driveSpace::readFreeTotalSpace(root, total, available));
        QCOMPARE(QDir::currentPath(), before);
        QVERIFY(total > 0);
        QVERIFY(available >= 0 && available <= total);
    }

    // The folder the program started from has gone: the reading must not leave the process standing
    // on the stick, which would then be busy and could not be unmounted (nor ejected).
    void removedStartingFolderLeavesTheStickFree()
    {
        const QString unavailable = mediaRootFixture::fatStickUnavailable();
        if (!unavailable.isEmpty())
            TILLVANE_SKIP(unavailable);
        mediaRootFixture media;
        const QString root = media.mountFatStick(QStringLiteral("FAT"), QStringLiteral("SPACE"));
        if (root.isEmpty())
            TILLVANE_SKIP(mediaRootFixture::mountRefused());
        currentFolderGuard start;
        QVERIFY(start.isValid());
        // Identity of the working folder taken before it is removed, to compare with after the
        // read.
        const auto startingFolder = currentFolderGuard::identityOf();
        QVERIFY(start.removeFolder());

        int total = 0;
        int available = 0;
        QVERIFY(driveSpace::readFreeTotalSpace(root, total, available));
        QCOMPARE(total, 7);
        // The read must not end with the working folder on the stick; the unmount below checks
        // that nothing holds it busy.
        QVERIFY(currentFolderGuard::identityOf() != currentFolderGuard::identityOf(root));
        QCOMPARE(currentFolderGuard::identityOf(), startingFolder);
        QVERIFY(media.unmountFatStick(QStringLiteral("FAT")));
    }

    // Were the missing root not noticed, the current folder's volume would be reported.
    void missingRootFailsAndKeepsTheFigures()
    {
        mediaRootFixture media;
        const QString before = QDir::currentPath();
        // Preset figures that a failing read must leave unchanged.
        int total = 17;
        int available = 4;
        // A root the fixture never added, so the read must fail.
        QVERIFY(!driveSpace::readFreeTotalSpace(media.rootOf(QStringLiteral("GONE")), total, available));
        QCOMPARE(total, 17);
        QCOMPARE(available, 4);
        QCOMPARE(QDir::currentPath(), before);
    }
};

TILLVANE_GUILESS_TEST_MAIN(TestDriveSpace)
#include "TestDriveSpace.moc"
