/*
 * Runs usbDriveSelectWidget over fakeVolumes, a volume source that the test fills and changes, so
 * each drive's type, label, device, space and whether it answers can be set per case. Each test
 * makes plain folders as roots, builds the screen on those volumes, and waits with settled() until
 * every root's volumeLane is idle before it reads drives() and cards(). Polls are either left to
 * the screen's own timer or forced by calling getDriveListUpdate(). Picks are clicks that fill the
 * global selectedUsbDrive* values, which cleanup() clears after each test.
 */
#include "drives/UsbKeyWidgetItem.h"
#include "drives/usbDriveSelectWidget.h"

#include "platform/volumeLane.h"

#include "support/fakeVolumes.h"
#include "support/processCensus.h"
#include "support/testMain.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QTemporaryDir>

#include <algorithm>

// Registers the volume type so that it can be a QTest data column in cardTexts_data.
Q_DECLARE_METATYPE(fakeVolumes::volume)

// The drive selection screen over volumes that the test sets: which drives get a card and what
// the card says, the poll following sticks that come and go, a stick that does not answer, and
// the pick. The roots are plain folders of the test; no mount or FUSE is involved.
class TestUsbDriveSelectWidgetLogic : public QObject
{
    Q_OBJECT
private:
    // Bytes per MiB (1024 * 1024); the screen's MB figures are bytes divided by this, truncated.
    static constexpr quint64 MiB = 1048576;
    // One temporary folder holds the roots of every test and lives as long as the test object.
    QTemporaryDir folder;

    // A folder of the test as a drive root, ending in "/".
    QString rootOf(const QString& name, const QStringList& subFolders = QStringList()) const
    {
        // The trailing slash is kept because the screen's drivePath is compared with this string
        // exactly.
        const QString root = folder.filePath(name) + QLatin1Char('/');
        QDir().mkpath(root);
        for (const QString& sub : subFolders)
            QDir().mkpath(root + sub);
        return root;
    }

    // The type is left at its default, which these tests treat as removable: every stick made here
    // without a changed type gets a card.
    static fakeVolumes::volume stick(const QString& label, quint64 freeMiB = 500, quint64 totalMiB = 1000)
    {
        fakeVolumes::volume v;
        v.label = label;
        v.freeBytes = freeMiB * MiB;
        v.totalBytes = totalMiB * MiB;
        v.device = QStringLiteral("sdb1");
        return v;
    }

    static QStringList pathsOf(const usbDriveSelectWidget& screen)
    {
        QStringList paths;
        for (const usbDriveInfoStruct& drive : screen.drives())
            paths << drive.drivePath;
        return paths;
    }

    static QList<QPoint> positions(const usbDriveSelectWidget& screen)
    {
        QList<QPoint> points;
        for (const UsbKeyWidgetItem* card : screen.cards())
            points.append(card->pos());
        return points;
    }

    // Every reading of the roots has been delivered: a drive that answers after the screen's wait
    // gets its card from the event loop, which a loaded machine may leave to any of them.
    static bool settled(const QStringList& roots)
    {
        // Checks only the lanes of the given roots, so a root that does not answer can be left out
        // and the others waited for alone.
        return std::all_of(roots.cbegin(), roots.cend(),
                           [](const QString& root) { return volumeLane::of(root)->isIdle(); });
    }

    static void click(UsbKeyWidgetItem* card)
    {
        // The point (100, 25) lies inside the card's 250 x 50 inner area.
        QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(100, 25));
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(folder.isValid()); }

    void cleanup()
    {
        // The selection is global and outlives each screen, so it is cleared to keep one test's
        // pick from satisfying another test's check.
        selectedUsbDrivePath.clear();
        selectedUsbDriveName.clear();
        selectedUsbDriveTotalSpace_MB = 0;
        selectedUsbDriveAvailableSpace_MB = 0;
        selectedUsbDriveHasSprayerFolder = false;
    }

    // Only a removable drive gets a card; the others of the list are passed over, in its order.
    void onlyRemovableDrives_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("card");
        // Types are passed as int so that the enum fits a plain QTest column; only the removable
        // row expects a card.
        QTest::newRow("removable") << int(volumeService::RemovableDrive) << true;
        QTest::newRow("unknown") << int(volumeService::UnknownDrive) << false;
        QTest::newRow("no root") << int(volumeService::NoRootDir) << false;
        QTest::newRow("fixed") << int(volumeService::FixedDrive) << false;
        QTest::newRow("remote") << int(volumeService::RemoteDrive) << false;
        QTest::newRow("optical") << int(volumeService::OpticalDrive) << false;
        QTest::newRow("ram disk") << int(volumeService::RamDisk) << false;
    }
    void onlyRemovableDrives()
    {
        QFETCH(int, type);
        QFETCH(bool, card);
        fakeVolumes volumes;
        const QString first = rootOf(QStringLiteral("FIRST"));
        const QString middle = rootOf(QStringLiteral("MIDDLE"));
        const QString last = rootOf(QStringLiteral("LAST"));
        volumes.add(first, stick(QStringLiteral("FIRST")));
        fakeVolumes::volume other = stick(QStringLiteral("MIDDLE"));
        // Only the middle volume's type changes, so the order of the two volumes around it is
        // checked too.
        other.type = type;
        volumes.add(middle, other);
        volumes.add(last, stick(QStringLiteral("LAST")));

        usbDriveSelectWidget screen(volumes);
        // The screen's readings are delivered through the event loop, so drives() is read only
        // once every lane is idle.
        QTRY_VERIFY(settled(volumes.driveRoots()));
        QCOMPARE(screen.captionText(), QStringLiteral("Please select your USB stick"));
        if (card) {
            // Three cards take the two-column layout starting at y 60, while two cards share the
            // row at y 90.
            QCOMPARE(pathsOf(screen), (QStringList{first, middle, last}));
            QCOMPARE(positions(screen), (QList<QPoint>{{25, 60}, {325, 60}, {25, 125}}));
        } else {
            QCOMPARE(pathsOf(screen), (QStringList{first, last}));
            QCOMPARE(positions(screen), (QList<QPoint>{{25, 90}, {325, 90}}));
        }
        // Indices follow the filtered list, so a drive that is passed over leaves no gap.
        for (int i = 0; i < screen.cards().size(); ++i)
            QCOMPARE(screen.cards().at(i)->index(), i);
    }

    // What a drive's record and card show of its volume.
    void cardTexts_data()
    {
        QTest::addColumn<fakeVolumes::volume>("volume");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<int>("available");
        QTest::addColumn<int>("total");
        QTest::addColumn<QString>("space");

        fakeVolumes::volume data = stick(QStringLiteral("  DATA  "), 7640, 15360);
        // The label's surrounding spaces are trimmed. 7640 MB is 7640 / 1024 ≈ 7.46 Go, shown as
        // 7.5, and 15360 MB is exactly 15 Go, shown without a decimal.
        QTest::newRow("label trimmed") << data << "DATA"
                                       << "DATA (sdb1)" << 7640 << 15360 << "7.5 Go free on 15 Go";
        fakeVolumes::volume blank = stick(QStringLiteral("   "));
        // A label of only spaces falls back to "Removable media" in both the record and the
        // caption.
        QTest::newRow("blank label") << blank << "Removable media"
                                     << "Removable media (sdb1)" << 500 << 1000 << "500 Mo free on 1000 Mo";
        fakeVolumes::volume unreadable = stick(QStringLiteral("DATA"));
        // An unreadable label takes the same fallback as a blank one; 500 and 1000 MB stay in Mo.
        unreadable.labelReadable = false;
        QTest::newRow("label unreadable")
            << unreadable << "Removable media"
            << "Removable media (sdb1)" << 500 << 1000 << "500 Mo free on 1000 Mo";
        fakeVolumes::volume slash = stick(QStringLiteral("A/B"));
        slash.device = QStringLiteral("sdc");
        // The slash is kept in driveName but dropped from the caption, and the bracket holds the
        // volume's device.
        QTest::newRow("slash left out of the caption")
            << slash << "A/B"
            << "AB (sdc)" << 500 << 1000 << "500 Mo free on 1000 Mo";
        fakeVolumes::volume odd = stick(QStringLiteral("ODD"));
        // MiB - 1 bytes gives 0 MB and 2 MiB - 1 bytes gives 1 MB: the division rounds down, not
        // to the nearest value.
        odd.freeBytes = MiB - 1;
        odd.totalBytes = 2 * MiB - 1;
        QTest::newRow("MB truncated") << odd << "ODD"
                                      << "ODD (sdb1)" << 0 << 1 << "0 Mo free on 1 Mo";
        fakeVolumes::volume noSpace = stick(QStringLiteral("NOSPACE"));
        // Space that cannot be read shows as 0 of 0 MB, and the drive still gets a card.
        noSpace.spaceReadable = false;
        QTest::newRow("space unreadable") << noSpace << "NOSPACE"
                                          << "NOSPACE (sdb1)" << 0 << 0 << "0 Mo free on 0 Mo";
    }
    void cardTexts()
    {
        QFETCH(fakeVolumes::volume, volume);
        QFETCH(QString, name);
        QFETCH(QString, caption);
        QFETCH(int, available);
        QFETCH(int, total);
        QFETCH(QString, space);
        fakeVolumes volumes;
        const QString root = rootOf(QStringLiteral("STICK"));
        volumes.add(root, volume);

        usbDriveSelectWidget screen(volumes);
        QTRY_VERIFY(settled(volumes.driveRoots()));
        // One volume gives one record, and its card is centred at (175, 90).
        QCOMPARE(screen.drives().size(), 1);
        const usbDriveInfoStruct& drive = screen.drives().first();
        QCOMPARE(drive.drivePath, root);
        QCOMPARE(drive.driveName, name);
        QCOMPARE(drive.availableSpace_MB, available);
        QCOMPARE(drive.totalDriveSpace_MB, total);
        const UsbKeyWidgetItem* card = screen.cards().first();
        QCOMPARE(card->pos(), QPoint(175, 90));
        QCOMPARE(card->captionText(), caption);
        QCOMPARE(card->spaceText(), space);

        // The slots that read one drive on the caller's thread ask the same volumes.
        QString path = root;
        // For a blank label this expects the empty trimmed label, not "Removable media": the
        // fallback belongs to the record, not to getDriveName.
        QCOMPARE(screen.getDriveName(path), volume.labelReadable ? volume.label.trimmed() : name);
        // Both start at -1 so that the check can tell whether the slot wrote them: on an
        // unreadable volume it returns false and leaves both untouched.
        int totalRead = -1;
        int availableRead = -1;
        QCOMPARE(screen.getFreeTotalSpace(root, totalRead, availableRead), volume.spaceReadable);
        QCOMPARE(totalRead, volume.spaceReadable ? total : -1);
        QCOMPARE(availableRead, volume.spaceReadable ? available : -1);
    }

    // The "sprayer" folder is looked for in the root itself: it gives the brand icon.
    void sprayerFolderGivesTheBrandIcon()
    {
        fakeVolumes volumes;
        volumes.add(rootOf(QStringLiteral("PLAIN"), {QStringLiteral("shape")}),
                    stick(QStringLiteral("PLAIN")));
        volumes.add(rootOf(QStringLiteral("SPRAYER"), {QStringLiteral("sprayer")}),
                    stick(QStringLiteral("S")));
        usbDriveSelectWidget screen(volumes);
        QTRY_VERIFY(settled(volumes.driveRoots()));
        QCOMPARE(screen.cards().size(), 2);
        QVERIFY(!screen.drives().at(0).hasSprayerFolder);
        QCOMPARE(screen.cards().at(0)->iconPath(), QStringLiteral(":/images/UsbItemIcon.png"));
        QVERIFY(screen.drives().at(1).hasSprayerFolder);
        QCOMPARE(screen.cards().at(1)->iconPath(), QStringLiteral(":/images/UsbItemIcon_Vantor.png"));
    }

    // The poll rebuilds when the list of roots changes, and only then: a label changed on a stick
    // that stays shows at the next change of the list.
    void pollFollowsTheDriveList()
    {
        fakeVolumes volumes;
        usbDriveSelectWidget screen(volumes);
        QCOMPARE(screen.cards().size(), 0);
        QCOMPARE(screen.captionText(), QStringLiteral("No USB device detected"));

        const QString first = rootOf(QStringLiteral("FIRST"));
        volumes.add(first, stick(QStringLiteral("FIRST")));
        QTRY_COMPARE(screen.cards().size(), 1); // the screen's own poll
        QCOMPARE(screen.captionText(), QStringLiteral("Please select your USB stick"));
        QPointer<UsbKeyWidgetItem> old = screen.cards().first();

        // Adding to the same root replaces its volume with a new label while the list of roots
        // stays the same.
        volumes.add(first, stick(QStringLiteral("RENAMED")));
        screen.getDriveListUpdate();
        // No rebuild happens: the same card object remains, and the record keeps the old name.
        QCOMPARE(screen.cards().first(), old.data());
        QCOMPARE(screen.drives().first().driveName, QStringLiteral("FIRST"));

        const QString second = rootOf(QStringLiteral("SECOND"));
        volumes.add(second, stick(QStringLiteral("SECOND")));
        // A new root changes the list, so this update rebuilds every record and picks up the
        // rename as well.
        screen.getDriveListUpdate();
        QTRY_VERIFY(settled(volumes.driveRoots()));
        QCOMPARE(pathsOf(screen), (QStringList{first, second}));
        QCOMPARE(screen.drives().first().driveName, QStringLiteral("RENAMED"));
        QCOMPARE(positions(screen), (QList<QPoint>{{25, 90}, {325, 90}}));
        // The first card was replaced, not reused, and its deletion is deferred, hence QTRY.
        QTRY_VERIFY(old.isNull());

        volumes.remove(first);
        screen.getDriveListUpdate();
        QTRY_VERIFY(settled(volumes.driveRoots()));
        // With one root removed, a single centred card is left.
        QCOMPARE(pathsOf(screen), QStringList{second});
        QCOMPARE(positions(screen), QList<QPoint>{QPoint(175, 90)});
        volumes.remove(second);
        screen.getDriveListUpdate();
        QTRY_VERIFY(settled(volumes.driveRoots()));
        // With no root left there are no cards, and the no-device caption returns.
        QCOMPARE(screen.cards().size(), 0);
        QCOMPARE(screen.captionText(), QStringLiteral("No USB device detected"));
    }

    void pickFillsTheSelection()
    {
        fakeVolumes volumes;
        volumes.add(rootOf(QStringLiteral("A")), stick(QStringLiteral("A")));
        const QString picked = rootOf(QStringLiteral("B"), {QStringLiteral("sprayer")});
        // The label has spaces around it; the selection below gets it trimmed, along with the
        // space in MB.
        volumes.add(picked, stick(QStringLiteral(" PICKED "), 7640, 15360));
        usbDriveSelectWidget screen(volumes);
        QTRY_VERIFY(settled(volumes.driveRoots()));
        QSignalSpy next(&screen, &usbDriveSelectWidget::nextStep);
        click(screen.cards().at(1));
        QCOMPARE(next.count(), 1);
        // The second card's record fills every selection value, including the sprayer flag that
        // comes from the folder in its root.
        QCOMPARE(selectedUsbDrivePath, picked);
        QCOMPARE(selectedUsbDriveName, QStringLiteral("PICKED"));
        QCOMPARE(selectedUsbDriveTotalSpace_MB, 15360);
        QCOMPARE(selectedUsbDriveAvailableSpace_MB, 7640);
        QVERIFY(selectedUsbDriveHasSprayerFolder);
    }

    // Gone from the drive list after the last poll: the click rebuilds and goes nowhere; the card
    // clicked goes once its release has been delivered.
    void vanishedPickRebuilds()
    {
        fakeVolumes volumes;
        const QString gone = rootOf(QStringLiteral("GONE"));
        const QString stays = rootOf(QStringLiteral("STAYS"));
        volumes.add(gone, stick(QStringLiteral("GONE")));
        volumes.add(stays, stick(QStringLiteral("STAYS")));
        usbDriveSelectWidget screen(volumes);
        QTRY_VERIFY(settled(volumes.driveRoots()));
        screen.show();
        QSignalSpy next(&screen, &usbDriveSelectWidget::nextStep);
        QPointer<UsbKeyWidgetItem> clicked = screen.cards().first();
        // The root leaves the volumes after the last reading, so the screen still shows its card.
        volumes.remove(gone);
        click(clicked);
        // The click's rebuild reads the volumes again, and this waits for that reading.
        QTRY_VERIFY(settled(volumes.driveRoots()));
        QCOMPARE(next.count(), 0);
        // The path is set to the vanished root before the check that finds it gone, and nextStep
        // stays silent.
        QCOMPARE(selectedUsbDrivePath, gone);
        QCOMPARE(pathsOf(screen), QStringList{stays});
        QCOMPARE(positions(screen), QList<QPoint>{QPoint(175, 90)});
        // The clicked card is deleted only after its release returns, so it goes later.
        QTRY_VERIFY(clicked.isNull());
    }

    // A stick that does not answer costs the screen one wait, not its reading: the screen comes
    // with the others, a click still picks, and the stick gets its card, in the list's order, once
    // it answers.
    void stoppedStickAmongTheDrives()
    {
        fakeVolumes volumes;
        const QString first = rootOf(QStringLiteral("FIRST"));
        const QString dead = rootOf(QStringLiteral("DEAD"));
        const QString last = rootOf(QStringLiteral("LAST"));
        volumes.add(first, stick(QStringLiteral("FIRST")));
        volumes.add(dead, stick(QStringLiteral("STOPPED")));
        volumes.add(last, stick(QStringLiteral("LAST")));
        // After stop(), readings of the DEAD root do not answer until resume().
        volumes.stop(dead);

        QElapsedTimer clock;
        clock.start();
        usbDriveSelectWidget screen(volumes);
        const qint64 built = clock.elapsed();
        // Building waits at most one promptWaitMs on the silent root; the 100 ms of slack is
        // scaled by processCensus's sanitizer slowdown factor.
        QVERIFY2(built < volumeLane::promptWaitMs + 100 * processCensus::sanitizerSlowdown,
                 qPrintable(QString::number(built)));
        // Only the two answering roots are waited for, because the dead root's lane stays busy.
        QTRY_VERIFY(settled({first, last}));
        QCOMPARE(screen.captionText(), QStringLiteral("Please select your USB stick"));
        QCOMPARE(pathsOf(screen), (QStringList{first, last}));
        QSignalSpy next(&screen, &usbDriveSelectWidget::nextStep);
        // With DEAD left out, index 1 is LAST.
        click(screen.cards().at(1));
        QCOMPARE(next.count(), 1);
        QCOMPARE(selectedUsbDrivePath, last);

        volumes.resume(dead);
        // After resume, DEAD's card takes its place in the middle, following the order of the
        // drive list rather than going to the end.
        QTRY_COMPARE(pathsOf(screen), (QStringList{first, dead, last}));
        QCOMPARE(screen.drives().at(1).driveName, QStringLiteral("STOPPED"));
        // The caption takes the device sdb1 from the volume.
        QCOMPARE(screen.cards().at(1)->captionText(), QStringLiteral("STOPPED (sdb1)"));
        QCOMPARE(positions(screen), (QList<QPoint>{{25, 60}, {325, 60}, {25, 125}}));
    }
};

TILLVANE_TEST_MAIN(TestUsbDriveSelectWidgetLogic)
#include "TestUsbDriveSelectWidgetLogic.moc"
