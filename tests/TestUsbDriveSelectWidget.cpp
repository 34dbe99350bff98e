/*
 * Drives usbDriveSelectWidget and its cards against real stick folders that mediaRootFixture
 * creates. It checks the window, the two-column card layout, the brand icon, the poll that follows
 * plugging and unplugging, and the pick that fills the global selectedUsbDrive* values and emits
 * nextStep. Sticks added before the screen is built are in its first reading; sticks added later
 * need a poll, so those checks wait with QTRY. The two tests with a stopped FUSE mount rerun
 * themselves in a child process through isolatedRun, so the parent only skips, forwards the
 * child's skip, or fails on a hang or a non-zero exit.
 */
#include "drives/UsbKeyWidgetItem.h"
#include "drives/usbDriveSelectWidget.h"

#include "platform/volumeLane.h"
#include "platform/volumeService.h"

#include "support/isolatedRun.h"
#include "support/mediaRootFixture.h"
#include "support/stallMeter.h"
#include "support/stoppedFuseMount.h"
#include "support/testMain.h"
#include "support/testSkips.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QTemporaryDir>

class TestUsbDriveSelectWidget : public QObject
{
    Q_OBJECT
private:
    // Top-left corners of the screen's cards, in the order cards() returns them, so that a whole
    // layout can be compared at once.
    static QList<QPoint> positions(const usbDriveSelectWidget& screen)
    {
        QList<QPoint> points;
        for (const UsbKeyWidgetItem* card : screen.cards())
            points.append(card->pos());
        return points;
    }

private Q_SLOTS:
    void window()
    {
        mediaRootFixture media;
        usbDriveSelectWidget screen;
        // The size stays 600 x 280 whatever the number of cards; layout checks it again with
        // eight.
        QCOMPARE(screen.size(), QSize(600, 280));
        QCOMPARE(screen.windowTitle(), QStringLiteral("Tillvane USB Manager"));
        QVERIFY(screen.testAttribute(Qt::WA_DeleteOnClose));
        // Centred on the screen: with screenWidth 1920 and screenHeight 1080 the corner is at
        // (660, 400).
        QCOMPARE(screen.pos(), QPoint((screenWidth - 600) / 2, (screenHeight - 280) / 2));
    }

    void layout_data()
    {
        QTest::addColumn<int>("sticks");
        QTest::addColumn<QList<QPoint>>("expected");
        // Cards go in two columns at x 25 and 325. A single card is centred at x 175, since (600 -
        // 250) / 2 = 175, and up to two cards share the row at y 90.
        QTest::newRow("one") << 1 << QList<QPoint>{{175, 90}};
        QTest::newRow("two") << 2 << QList<QPoint>{{25, 90}, {325, 90}};
        // With more cards, rows start at y 60 and step 65, filling left then right, so the fifth
        // card opens a third row at y 190.
        QTest::newRow("five") << 5 << QList<QPoint>{{25, 60}, {325, 60}, {25, 125}, {325, 125}, {25, 190}};
        QTest::newRow("eight") << 8 << QList<QPoint>{{25, 60},  {325, 60},  {25, 125}, {325, 125},
                                                     {25, 190}, {325, 190}, {25, 255}, {325, 255}};
    }
    void layout()
    {
        QFETCH(int, sticks);
        QFETCH(QList<QPoint>, expected);
        mediaRootFixture media;
        // The sticks exist before the screen is built, so its constructor's reading lists them all
        // without waiting for a poll.
        for (int i = 0; i < sticks; ++i)
            media.addStick(QStringLiteral("STICK%1").arg(i));
        usbDriveSelectWidget screen;
        QCOMPARE(screen.captionText(), QStringLiteral("Please select your USB stick"));
        QCOMPARE(positions(screen), expected);
        QCOMPARE(screen.size(), QSize(600, 280));
        for (int i = 0; i < sticks; ++i) {
            const usbDriveInfoStruct& drive = screen.drives().at(i);
            // Drives keep the order in which the fixture added them, and each card's index()
            // equals its place in that list.
            QCOMPARE(drive.drivePath, media.rootOf(QStringLiteral("STICK%1").arg(i)));
            QCOMPARE(drive.driveName, QStringLiteral("STICK%1").arg(i));
            QVERIFY(drive.totalDriveSpace_MB > 0);
            QVERIFY(drive.availableSpace_MB <= drive.totalDriveSpace_MB);
            QCOMPARE(screen.cards().at(i)->index(), i);
            // The caption is the name followed by a bracketed identifier; for these fixture sticks
            // both read the same.
            QCOMPARE(screen.cards().at(i)->captionText(), QStringLiteral("STICK%1 (STICK%1)").arg(i));
        }
    }

    void sprayerFolderGivesTheBrandIcon()
    {
        mediaRootFixture media;
        media.addStick(QStringLiteral("PLAIN"));
        media.addStick(QStringLiteral("SPRAYER"), {QStringLiteral("sprayer")});
        usbDriveSelectWidget screen;
        // The plain stick has no subfolder and the other has a "sprayer" folder in its root, which
        // switches its card to the brand icon.
        QCOMPARE(screen.cards().size(), 2);
        QVERIFY(!screen.drives().at(0).hasSprayerFolder);
        QCOMPARE(screen.cards().at(0)->iconPath(), QStringLiteral(":/images/UsbItemIcon.png"));
        QVERIFY(screen.drives().at(1).hasSprayerFolder);
        QCOMPARE(screen.cards().at(1)->iconPath(), QStringLiteral(":/images/UsbItemIcon_Vantor.png"));
    }

    // Starts with no stick, then the poll finds one plugged in, and a second one.
    void pollFollowsPlugging()
    {
        mediaRootFixture media;
        usbDriveSelectWidget screen;
        // Built with no stick: there are no cards, and the caption says that nothing is detected.
        QCOMPARE(screen.cards().size(), 0);
        QCOMPARE(screen.captionText(), QStringLiteral("No USB device detected"));

        media.addStick(QStringLiteral("FIRST"));
        // QTRY waits for the screen's own poll timer; nothing here calls the update directly.
        QTRY_COMPARE(screen.cards().size(), 1);
        QCOMPARE(screen.captionText(), QStringLiteral("Please select your USB stick"));
        // A guarded pointer to the first card shows whether the next rebuild replaces the cards
        // instead of adding one.
        QPointer<UsbKeyWidgetItem> old = screen.cards().first();
        media.addStick(QStringLiteral("SECOND"));
        QTRY_COMPARE(positions(screen), (QList<QPoint>{{25, 90}, {325, 90}}));
        // The old card is deleted later, not at once, so this waits for it to go.
        QTRY_VERIFY(old.isNull());

        QVERIFY(media.removeStick(QStringLiteral("FIRST")));
        QVERIFY(media.removeStick(QStringLiteral("SECOND")));
        // With both sticks removed, the list empties and the no-device caption comes back.
        QTRY_COMPARE(screen.cards().size(), 0);
        QCOMPARE(screen.captionText(), QStringLiteral("No USB device detected"));
    }

    void pickFillsTheSelection()
    {
        mediaRootFixture media;
        media.addStick(QStringLiteral("A"));
        media.addStick(QStringLiteral("B"), {QStringLiteral("sprayer")});
        usbDriveSelectWidget screen;
        QSignalSpy next(&screen, &usbDriveSelectWidget::nextStep);
        // A left click at (100, 25) falls inside the card's inner 250 x 50 area.
        QTest::mouseClick(screen.cards().at(1), Qt::LeftButton, {}, QPoint(100, 25));
        QCOMPARE(next.count(), 1);
        const usbDriveInfoStruct& drive = screen.drives().at(1);
        // The pick copies the clicked drive's record into the global selection values.
        QCOMPARE(selectedUsbDrivePath, media.rootOf(QStringLiteral("B")));
        QCOMPARE(selectedUsbDriveName, QStringLiteral("B"));
        QCOMPARE(selectedUsbDriveTotalSpace_MB, drive.totalDriveSpace_MB);
        QCOMPARE(selectedUsbDriveAvailableSpace_MB, drive.availableSpace_MB);
        QVERIFY(selectedUsbDriveHasSprayerFolder);
    }

    // Unplugged after the last poll: the click rebuilds and goes nowhere. The clicked card is
    // still delivering its release when the rebuild drops it.
    void vanishedPickRebuilds()
    {
        mediaRootFixture media;
        media.addStick(QStringLiteral("GONE"));
        media.addStick(QStringLiteral("STAYS"));
        usbDriveSelectWidget screen;
        screen.show();
        QSignalSpy next(&screen, &usbDriveSelectWidget::nextStep);
        // Held by QPointer because the rebuild deletes this card while its own release is still
        // being delivered.
        QPointer<UsbKeyWidgetItem> clicked = screen.cards().first();
        QVERIFY(media.removeStick(QStringLiteral("GONE")));
        // The click lands after the stick's folder is gone but before any poll has noticed.
        QTest::mouseClick(clicked, Qt::LeftButton, {}, QPoint(100, 25));
        QCOMPARE(next.count(), 0);
        // The path is set to the gone root even though nextStep never fired, so the path alone
        // does not mean that a pick went through.
        QCOMPARE(selectedUsbDrivePath, media.rootOf(QStringLiteral("GONE")));
        QCOMPARE(screen.drives().size(), 1);
        QCOMPARE(screen.drives().first().drivePath, media.rootOf(QStringLiteral("STAYS")));
        // The rebuild leaves a single card, centred at x 175.
        QCOMPARE(positions(screen), QList<QPoint>{QPoint(175, 90)});
        QTRY_VERIFY(clicked.isNull());
    }

    // A mount elsewhere on the machine that never answers (its FUSE daemon stopped) is no stick and
    // must never be touched: the drive list and the screen still come, with the sticks. The probe
    // runs in a child with a time limit, so that a regression fails instead of hanging the run.
    void stoppedMountElsewhere()
    {
        // Parent branch: it never builds a screen itself but reruns this same function in a child
        // with a 60 s limit.
        if (!isolatedRun::isChild()) {
            const QString unavailable = mediaRootFixture::fatStickUnavailable();
            if (!unavailable.isEmpty())
                TILLVANE_SKIP(unavailable);
            const isolatedRun::result run = isolatedRun::testFunction(QTest::currentTestFunction(), 60000);
            if (!run.unavailable.isEmpty())
                TILLVANE_SKIP(run.unavailable);
            // The last 4000 bytes of the child's output go into the failure message.
            const QByteArray tail = run.output.right(4000);
            QVERIFY2(run.finished,
                     QByteArray("the drive layer hung on the stopped mount:\n" + tail).constData());
            // A skip in the child shows as a "SKIP   : " line in its output, and the parent skips
            // with that line.
            const qsizetype skipped = run.output.indexOf("SKIP   : ");
            if (skipped >= 0)
                TILLVANE_SKIP(
                    QString::fromUtf8(run.output.mid(skipped, run.output.indexOf('\n', skipped) - skipped)));
            // Any other failure in the child shows as a non-zero exit code.
            QVERIFY2(run.exitCode == 0, tail.constData());
            return;
        }

        // Child branch: two sticks in the media root, and a FUSE mount with a stopped daemon in a
        // temporary folder outside it.
        mediaRootFixture media;
        const QString first = media.addStick(QStringLiteral("FIRST"));
        const QString second = media.addStick(QStringLiteral("SECOND"), {QStringLiteral("sprayer")});
        QTemporaryDir elsewhere;
        const stoppedFuseMount dead(elsewhere.filePath(QStringLiteral("dead")));
        // If the mount could not be set up in the stopped state, the test skips rather than
        // passes.
        if (!dead.isStopped())
            TILLVANE_SKIP(mediaRootFixture::mountRefused());

        // Listing the roots must return despite the dead mount: the sticks come first, the dead
        // root is among the rest, and its type is not removable.
        const QStringList roots = volumeService::instance().driveRoots();
        QCOMPARE(roots.mid(0, 2), (QStringList{first, second}));
        QVERIFY(roots.contains(dead.root()));
        QVERIFY(volumeService::instance().driveType(dead.root()) != volumeService::RemovableDrive);

        usbDriveSelectWidget screen;
        screen.show();
        QCOMPARE(screen.captionText(), QStringLiteral("Please select your USB stick"));
        // Only the two sticks get records; the dead mount gets no card.
        QCOMPARE(screen.drives().size(), 2);
        QCOMPARE(screen.drives().at(0).drivePath, first);
        QCOMPARE(screen.drives().at(1).drivePath, second);
        QVERIFY(screen.drives().at(1).hasSprayerFolder);
        QSignalSpy next(&screen, &usbDriveSelectWidget::nextStep);
        QTest::mouseClick(screen.cards().at(1), Qt::LeftButton, {}, QPoint(100, 25));
        QCOMPARE(next.count(), 1);
        QCOMPARE(selectedUsbDrivePath, second);
        // The poll goes on past the stopped mount.
        media.addStick(QStringLiteral("THIRD"));
        // A third stick still shows up, so later poll ticks do not hang on the stopped mount.
        QTRY_COMPARE(screen.cards().size(), 3);
    }

    // A FAT stick among the drives whose FUSE daemon is stopped: the screen comes at once with the
    // other sticks and keeps turning; the stopped stick gets its card once it answers again.
    void stoppedStickAmongTheDrives()
    {
        // Parent branch: checkChild reruns this function in a child and fails with the given
        // message if the child hangs.
        if (!isolatedRun::isChild()) {
            const QString unavailable = mediaRootFixture::fatStickUnavailable();
            if (!unavailable.isEmpty())
                TILLVANE_SKIP(unavailable);
            isolatedRun::checkChild("the drive screen hung on the stopped stick");
            return;
        }

        mediaRootFixture media;
        const QString first = media.addStick(QStringLiteral("FIRST"));
        const QString second = media.addStick(QStringLiteral("SECOND"));
        // This stopped mount sits inside the media root itself, so it is among the drives the
        // screen reads.
        stoppedFuseMount dead(media.path() + QStringLiteral("/DEAD"));
        if (!dead.isStopped())
            TILLVANE_SKIP(mediaRootFixture::mountRefused());
        // Its root is the same one that the fixture gives a stick named DEAD.
        QCOMPARE(dead.root(), media.rootOf(QStringLiteral("DEAD")));

        // The meter runs from before the screen is built until the polling ends, so its figure
        // includes the constructor's wait.
        stallMeter meter;
        meter.start();
        QElapsedTimer clock;
        clock.start();
        usbDriveSelectWidget screen;
        const qint64 built = clock.elapsed();
        screen.show();
        // Construction may spend at most one promptWaitMs wait on the stopped stick, plus 100 ms
        // of slack; the sticks that answer come without waiting for it.
        QVERIFY2(built < volumeLane::promptWaitMs + 100, qPrintable(QString::number(built)));
        QCOMPARE(screen.captionText(), QStringLiteral("Please select your USB stick"));
        // The stopped stick has no record yet, and the two others keep their order.
        QCOMPARE(screen.drives().size(), 2);
        QCOMPARE(screen.drives().at(0).drivePath, first);
        QCOMPARE(screen.drives().at(1).drivePath, second);
        // Polls go by, and a click still picks.
        QTest::qWait(2500);
        // After 2.5 s of polls the list still holds only the two answering sticks.
        QCOMPARE(screen.drives().size(), 2);
        QSignalSpy next(&screen, &usbDriveSelectWidget::nextStep);
        QTest::mouseClick(screen.cards().at(1), Qt::LeftButton, {}, QPoint(100, 25));
        QCOMPARE(next.count(), 1);
        QCOMPARE(selectedUsbDrivePath, second);
        // The one wait for the stopped stick, the window's own work, and nothing more.
        const double stall = meter.stop();
        // ownStall is the event loop's own stall, and it too must stay under one wait plus 100 ms,
        // so neither the constructor nor the polls may block longer than that.
        QVERIFY2(meter.ownStall() < volumeLane::promptWaitMs + 100,
                 qPrintable(QStringLiteral("the event loop stalled %1 ms of its own, %2 ms in all")
                                .arg(meter.ownStall())
                                .arg(stall)));

        QVERIFY(dead.resume());
        // Once resumed, the stick answers, and a later delivered reading adds its card.
        QTRY_COMPARE(screen.drives().size(), 3);
        // The resumed stick takes index 0, ahead of FIRST and SECOND, and its name STOPPED comes
        // from the mount, not from the folder name DEAD.
        QCOMPARE(screen.drives().at(0).drivePath, dead.root());
        QCOMPARE(screen.drives().at(0).driveName, QStringLiteral("STOPPED"));
        // Three cards: two on the first row at y 60, and the third alone at (25, 125).
        QCOMPARE(positions(screen), (QList<QPoint>{{25, 60}, {325, 60}, {25, 125}}));
        QVERIFY(screen.cards().at(0)->captionText().startsWith(QStringLiteral("STOPPED (")));
    }
};

TILLVANE_TEST_MAIN(TestUsbDriveSelectWidget)
#include "TestUsbDriveSelectWidget.moc"
