/*
 * Tests the stick card at the top of the manager: how typed names become labels, its layout and
 * editor looks, the wait spinner it shares, the eject button, and label setting and space reading
 * on real, slow and stopped FAT mounts. Each test sets the global selected drive path before
 * building a cardHost, since the card reads that stick when built; cleanup clears the global.
 * Labels are set in the background, so tests enter a name and then wait until isSettingVolumeName
 * turns false. Calls that may touch a stopped stick must return within callBound, timed with a
 * clock and a stall meter.
 */
#include "drives/UsbKeyWidgetItem.h"
#include "drives/UsbStickWidget.h"

#include "drives/usbDriveInfoStruct.h"
#include "drives/usbDriveSelectWidget.h"
#include "drives/usbMemoryWidget.h"
#include "drives/usbStickNameEdit.h"
#include "platform/volumeLane.h"
#include "platform/volumeService.h"
#include "widgets/circleButtonContainer.h"
#include "widgets/customQGraphicsView.h"
#include "widgets/graphicsCircleButton.h"
#include "widgets/waitItemContainer.h"

#include "support/currentFolderGuard.h"
#include "support/isolatedRun.h"
#include "support/logCatcher.h"
#include "support/mediaRootFixture.h"
#include "support/processCensus.h"
#include "support/stallMeter.h"
#include "support/stoppedFuseMount.h"
#include "support/testFolders.h"
#include "support/testMain.h"
#include "support/testSkips.h"

#include <QElapsedTimer>
#include <QGraphicsScene>
#include <QLabel>
#include <QPointer>
#include <QStandardPaths>
#include <QStorageInfo>

class TestUsbStickWidget : public QObject
{
    Q_OBJECT
private:
    // The card lives in a manager-sized parent, as in the program.
    struct cardHost
    {
        // A manager-sized parent; the card is its child and is destroyed with it.
        QWidget window;
        UsbStickWidget* card;
        cardHost()
        {
            window.resize(880, 650);
            card = new UsbStickWidget(0, 0, &window);
            window.show();
            // Painted once, so that no first paint counts in what a test measures.
            if (QTest::qWaitForWindowExposed(&window))
                QCoreApplication::processEvents();
        }
    };

    // A label tool first on PATH for the fixture's lifetime: a shell script that runs the given
    // commands, the real tool being "$real".
    struct labelToolStandIn
    {
        QTemporaryDir folder;
        QByteArray previousPath = qgetenv("PATH");
        explicit labelToolStandIn(const QByteArray& commands)
        {
            // Without the real tool nothing is written and PATH is left alone, so isValid reports
            // false.
            const QString real = QStandardPaths::findExecutable(QStringLiteral("mlabel"));
            QFile script(folder.filePath(QStringLiteral("mlabel")));
            if (real.isEmpty() || !script.open(QIODevice::WriteOnly))
                return;
            // The script stores the real tool's path in real, then runs the given commands, which
            // may forward with "$real" "$@".
            script.write("#!/bin/sh\nreal='" + QFile::encodeName(real) + "'\n" + commands + "\n");
            script.close();
            // Owner read, write and execute, so the shell can run it.
            script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            // Prepended, so this script is found before the real tool.
            qputenv("PATH", QFile::encodeName(folder.path()) + ':' + previousPath);
        }
        ~labelToolStandIn() { qputenv("PATH", previousPath); }
        // True only when the constructor changed PATH.
        bool isValid() const { return qgetenv("PATH") != previousPath; }
    };

    // A call that may wait for the stick returns within the wait, and what the window does besides.
    static constexpr int callBound = volumeLane::promptWaitMs + 100;

    // Failure message giving the meter's own stall and the total stall.
    static QString stallText(const stallMeter& meter, double stall)
    {
        return QStringLiteral("the event loop stalled %1 ms of its own, %2 ms in all")
            .arg(meter.ownStall())
            .arg(stall);
    }

    static void enterName(UsbStickWidget* card, const QString& typed)
    {
        card->nameEdit()->setText(typed);
        // Return commits the name, as a user would.
        QTest::keyClick(card->nameEdit(), Qt::Key_Return);
    }

private Q_SLOTS:
    // The path is a global shared by all tests, cleared so the next test does not start on the
    // last stick.
    void cleanup() { selectedUsbDrivePath.clear(); }
    // Rules shown by the rows: blank runs are collapsed first, then the fifteen characters are
    // removed, letters upper-cased, the text cut to 11 and blanks trimmed; "my stick: 2021/05"
    // gives "MY STICK 202105", cut to "MY STICK 20", while "a / b" keeps two blanks.
    void formatsTypedNames_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("label");
        QTest::newRow("colon and slash") << "my stick: 2021/05"
                                         << "MY STICK 20";
        QTest::newRow("collapsed first") << "a / b"
                                         << "A  B";
        QTest::newRow("brackets") << "plans [A]"
                                  << "PLANS A";
        QTest::newRow("blanks only") << "   "
                                     << "";
        QTest::newRow("eleven at most") << "ABCDEFGHIJKLMN"
                                        << "ABCDEFGHIJK";
        QTest::newRow("all fifteen") << "a*?.,;:/\\|+=<>[]b"
                                     << "AB";
        QTest::newRow("tabs and line feeds") << "\tx\n\ny "
                                             << "X Y";
        QTest::newRow("blank left at the start") << ": abc"
                                                 << "ABC";
        QTest::newRow("blanks left at both ends") << "[ x ]"
                                                  << "X";
        QTest::newRow("blank left at the cut") << "abcdefghij klm"
                                               << "ABCDEFGHIJ";
        // Accented letters are kept and upper-cased.
        QTest::newRow("accents") << QStringLiteral("été à l'eau") << QStringLiteral("ÉTÉ À L'EAU");
    }
    void formatsTypedNames()
    {
        QFETCH(QString, typed);
        QFETCH(QString, label);
        QCOMPARE(UsbStickWidget::formatVolumeName(typed), label);
    }

    void layoutAndTexts()
    {
        mediaRootFixture media;
        // A plain folder, not a volume, named FIELDS.
        selectedUsbDrivePath = media.addStick(QStringLiteral("FIELDS"));
        cardHost host;
        UsbStickWidget* card = host.card;
        QCOMPARE(card->geometry(), QRect(0, 0, 880, 75));
        QCOMPARE(card->memoryWidget()->geometry(), QRect(20, 10, 400, 50));
        QCOMPARE(card->nameEdit()->geometry(), QRect(470, 35, 160, 20));
        QCOMPARE(card->nameEdit()->text(), QStringLiteral("FIELDS"));
        // The off look until the editor is clicked.
        QCOMPARE(card->nameEdit()->styleSheet(), card->nameEdit()->offStyleSheet());
        QVERIFY(!card->nameEdit()->hasFocus());
        auto* caption = card->findChild<QLabel*>();
        QVERIFY(caption);
        QCOMPARE(caption->text(), QStringLiteral("Removable media name"));
        QCOMPARE(caption->geometry(), QRect(470, 15, 200, 20));
        QCOMPARE(card->ejectButtonContainer()->geometry(), QRect(800, 0, 80, 75));
        QVERIFY(card->memoryWidget()->getSpaceText().contains(QStringLiteral(" free on ")));

        // Clicking into the editor gives the white look; Return brings the flat one back.
        QTest::mouseClick(card->nameEdit(), Qt::LeftButton);
        QCOMPARE(card->nameEdit()->styleSheet(), card->nameEdit()->onStyleSheet());
        QVERIFY(card->nameEdit()->onStyleSheet() != card->nameEdit()->offStyleSheet());
        QTest::keyClick(card->nameEdit(), Qt::Key_Return);
        QCOMPARE(card->nameEdit()->styleSheet(), card->nameEdit()->offStyleSheet());
        // A folder cannot take a label: the editor keeps what was typed, the name stays.
        QVERIFY(card->isSettingVolumeName());
        // QTRY_ waits for the background attempt to end.
        QTRY_VERIFY(!card->isSettingVolumeName());
        QCOMPARE(selectedUsbDriveName, QString());
        QCOMPARE(card->nameEdit()->text(), QStringLiteral("FIELDS"));
    }

    void unreadableLabel()
    {
        selectedUsbDrivePath = QStringLiteral("/no/such/stick/");
        cardHost host;
        // A missing path gives the fallback name, which the editor shows too.
        QCOMPARE(host.card->getVolumeName(), QStringLiteral("Disque amovible"));
        QCOMPARE(host.card->nameEdit()->text(), QStringLiteral("Disque amovible"));
    }

    // The space reading leaves the current folder where it was, even when that folder has gone.
    void spaceReadingKeepsTheCurrentFolder()
    {
        mediaRootFixture media;
        selectedUsbDrivePath = media.addStick(QStringLiteral("S"));
        currentFolderGuard start;
        QVERIFY(start.isValid());
        const auto startingFolder = currentFolderGuard::identityOf();
        // The current folder is deleted while still current, so the space reading must cope with a
        // current folder that has no path.
        QVERIFY(start.removeFolder());
        cardHost host;
        host.card->updateFreeSpace();
        QVERIFY(selectedUsbDriveTotalSpace_MB > 0);
        QCOMPARE(currentFolderGuard::identityOf(), startingFolder);
    }

    void waitIndicator()
    {
        mediaRootFixture media;
        selectedUsbDrivePath = media.addStick(QStringLiteral("S"));
        cardHost host;
        UsbStickWidget* card = host.card;
        // false with no spinner does nothing.
        card->showWaitIndicator(false); // nothing to remove
        QVERIFY(!card->waitContainer());
        card->showWaitIndicator(true);
        QPointer<waitItemContainer> first = card->waitContainer();
        QVERIFY(first);
        QCOMPARE(first->geometry(), QRect(12, 2, 60, 60));
        QVERIFY(card->memoryWidget()->isBusy());
        // A second true reuses the existing spinner instead of making another.
        card->showWaitIndicator(true);
        QCOMPARE(card->waitContainer(), first.data());
        QCOMPARE(card->findChildren<waitItemContainer*>().size(), 1);
        card->showWaitIndicator(false);
        // The QPointer turns null once the spinner is deleted.
        QVERIFY(first.isNull());
        QVERIFY(!card->waitContainer());
        QVERIFY(!card->memoryWidget()->isBusy());
    }

    // The copy queue and a label being set share the spinner: neither takes the other's away.
    void spinnerSharedWithTheLabel()
    {
        mediaRootFixture media;
        selectedUsbDrivePath = media.addStick(QStringLiteral("S"));
        cardHost host;
        UsbStickWidget* card = host.card;

        // Queue first, then label: after the label ends, the spinner stays because the queue still
        // holds it.
        card->showWaitIndicator(true);
        enterName(card, QStringLiteral("x"));
        QVERIFY(card->isSettingVolumeName());
        QTRY_VERIFY(!card->isSettingVolumeName());
        QVERIFY(card->waitContainer());
        QVERIFY(card->memoryWidget()->isBusy());
        card->showWaitIndicator(false);
        QVERIFY(!card->waitContainer());

        // Label first: the queue's true and false leave the label's spinner in place until the
        // label ends.
        enterName(card, QStringLiteral("y"));
        QPointer<waitItemContainer> spinner = card->waitContainer();
        QVERIFY(spinner);
        card->showWaitIndicator(true);
        card->showWaitIndicator(false);
        QCOMPARE(card->waitContainer(), spinner.data());
        QVERIFY(card->memoryWidget()->isBusy());
        QTRY_VERIFY(spinner.isNull());
        QVERIFY(!card->memoryWidget()->isBusy());
    }

    void ejectButtonClicks()
    {
        mediaRootFixture media;
        selectedUsbDrivePath = media.addStick(QStringLiteral("S"));
        cardHost host;
        QSignalSpy eject(host.card, &UsbStickWidget::ejectUsbDeviceAndLeave);
        customQGraphicsView* view = host.card->ejectButtonContainer()->getView();
        graphicsCircleButton* button = host.card->ejectButtonContainer()->getButton();
        // Maps the button's centre from scene to viewport coordinates, where the click is sent.
        const QPoint centre = view->mapFromScene(button->mapToScene(button->boundingRect().center()));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, centre);
        QCOMPARE(eject.count(), 1);
        // A click on the button emits the signal with false as its argument.
        QCOMPARE(eject.first().first().toBool(), false);
    }

    // A real FAT volume: the typed name is formatted, set and read back; a full stick shows the
    // full-drive gauge once the space is read again.
    void fatStick()
    {
        const QString unavailable = mediaRootFixture::fatStickUnavailable();
        if (!unavailable.isEmpty())
            TILLVANE_SKIP(unavailable);
        mediaRootFixture media;
        selectedUsbDrivePath = media.mountFatStick(QStringLiteral("FAT"), QStringLiteral("OLDNAME"), 8192);
        if (selectedUsbDrivePath.isEmpty())
            TILLVANE_SKIP(mediaRootFixture::mountRefused());
        cardHost host;
        UsbStickWidget* card = host.card;
        QCOMPARE(card->nameEdit()->text(), QStringLiteral("OLDNAME"));
        QCOMPARE(card->memoryWidget()->getGaugePicturePath(),
                 QStringLiteral(":/images/usbItemGraphBack.bmp"));

        // The cases of formatsTypedNames, now written to a real FAT label and read back through
        // the system.
        const QList<QPair<QString, QString>> names{
            {"my stick: 2021/05", "MY STICK 20"}, {"a / b", "A  B"}, {"plans [A]", "PLANS A"},
            {"ABCDEFGHIJKLMN", "ABCDEFGHIJK"},    {"   ", ""},       {"[ ça va ]", "ÇA VA"},
            {"été à l'eau", "ÉTÉ À L'EAU"}};
        for (const auto& [typed, label] : names) {
            enterName(card, typed);
            // The spinner shows while the label is set and is gone when it ends.
            QVERIFY(card->waitContainer());
            QTRY_VERIFY(!card->isSettingVolumeName());
            QVERIFY(!card->waitContainer());
            QCOMPARE(selectedUsbDriveName, label);
            QCOMPARE(card->nameEdit()->text(), label);
            QCOMPARE(card->getVolumeName(), label);
        }
        // The accented label is the stick's name everywhere: on its card of the selection screen and
        // on a new stick card.
        {
            // A selection screen and a new card, both built afterwards, read the new label from
            // the stick.
            usbDriveSelectWidget screen;
            QCOMPARE(screen.cards().size(), 1);
            QCOMPARE(screen.drives().first().driveName, QStringLiteral("ÉTÉ À L'EAU"));
            QCOMPARE(screen.cards().first()->captionText(), QStringLiteral("ÉTÉ À L'EAU (FAT.img)"));
            QWidget window;
            window.resize(880, 650);
            const UsbStickWidget fresh(0, 0, &window);
            QCOMPARE(fresh.nameEdit()->text(), QStringLiteral("ÉTÉ À L'EAU"));
        }

        const int freeBefore = selectedUsbDriveAvailableSpace_MB;
        QVERIFY(selectedUsbDriveTotalSpace_MB > 0);
        // Fills all but 256 KiB, so the free ratio drops below 0.1 and the gauge switches to its
        // full picture.
        const qint64 fill = QStorageInfo(selectedUsbDrivePath).bytesAvailable() - 256 * 1024;
        QVERIFY(testFolders::writeFile(selectedUsbDrivePath + "filler.bin", QByteArray(int(fill), 'x')));
        card->updateFreeSpace();
        QVERIFY2(selectedUsbDriveAvailableSpace_MB < freeBefore,
                 qPrintable(QStringLiteral("%1 of %2 MB free, %3 before")
                                .arg(selectedUsbDriveAvailableSpace_MB)
                                .arg(selectedUsbDriveTotalSpace_MB)
                                .arg(freeBefore)));
        QVERIFY(card->memoryWidget()->getFreeRatio() < 0.1);
        QCOMPARE(card->memoryWidget()->getGaugePicturePath(),
                 QStringLiteral(":/images/usbItemGraphBackFull.bmp"));
    }

    // A label tool that takes ten seconds: the window goes on meanwhile, with the spinner, and the
    // outcome is the one of a prompt tool.
    void labelToolThatTakesItsTime()
    {
        const QString unavailable = mediaRootFixture::fatStickUnavailable();
        if (!unavailable.isEmpty())
            TILLVANE_SKIP(unavailable);
        mediaRootFixture media;
        selectedUsbDrivePath = media.mountFatStick(QStringLiteral("SLOW"), QStringLiteral("BEFORE"));
        if (selectedUsbDrivePath.isEmpty())
            TILLVANE_SKIP(mediaRootFixture::mountRefused());
        // The script sleeps 10 seconds and then runs the real tool with the same arguments.
        const labelToolStandIn slowTool("sleep 10\nexec \"$real\" \"$@\"");
        QVERIFY2(slowTool.isValid(), "mlabel is not installed");
        cardHost host;
        UsbStickWidget* card = host.card;
        QCOMPARE(card->nameEdit()->text(), QStringLiteral("BEFORE"));

        QElapsedTimer clock;
        clock.start();
        enterName(card, QStringLiteral("slow name"));
        // enterName returns within the bound although the tool takes 10 seconds, so the window is
        // not held up meanwhile.
        QVERIFY2(clock.elapsed() < callBound, qPrintable(QString::number(clock.elapsed())));
        stallMeter meter;
        meter.start();
        QVERIFY(card->waitContainer());
        QVERIFY(card->memoryWidget()->isBusy());
        QTRY_VERIFY_WITH_TIMEOUT(!card->isSettingVolumeName(), 30000);
        const double stall = meter.stop();
        // At least the script's 10 seconds passed before the label was done.
        QVERIFY2(clock.elapsed() >= 10000, qPrintable(QString::number(clock.elapsed())));
        // The sanitizer build runs every paint and event several times slower.
        QVERIFY2(meter.ownStall() < 100 * processCensus::sanitizerSlowdown,
                 qPrintable(stallText(meter, stall)));
        QVERIFY(!card->waitContainer());
        QCOMPARE(selectedUsbDriveName, QStringLiteral("SLOW NAME"));
        QCOMPARE(card->nameEdit()->text(), QStringLiteral("SLOW NAME"));
        QCOMPARE(card->getVolumeName(), QStringLiteral("SLOW NAME"));
    }

    // A name the card lets through but a FAT label cannot hold: the failure of the Part, and the
    // stick keeps its label.
    void nameThatFatRefuses()
    {
        const QString unavailable = mediaRootFixture::fatStickUnavailable();
        if (!unavailable.isEmpty())
            TILLVANE_SKIP(unavailable);
        mediaRootFixture media;
        selectedUsbDrivePath = media.mountFatStick(QStringLiteral("FAT"), QStringLiteral("KEPT"));
        if (selectedUsbDrivePath.isEmpty())
            TILLVANE_SKIP(mediaRootFixture::mountRefused());
        // The known name is set beforehand, so the checks below show the refused attempt left it.
        selectedUsbDriveName = QStringLiteral("KEPT");
        cardHost host;
        UsbStickWidget* card = host.card;
        const logCatcher log;
        // Quotes pass the card's formatting but are refused for a FAT label.
        enterName(card, QStringLiteral("my \"stick\""));
        QTRY_VERIFY(!card->isSettingVolumeName());
        // The name in quotes, as the debug stream writes a text.
        QVERIFY(
            log.has({QStringLiteral(" Cannot set volume name : "), QStringLiteral("\"MY \\\"STICK\\\"\"")}));
        QCOMPARE(selectedUsbDriveName, QStringLiteral("KEPT"));
        // The editor keeps what was typed; the global and the read-back name stay KEPT.
        QCOMPARE(card->nameEdit()->text(), QStringLiteral("my \"stick\""));
        QCOMPARE(card->getVolumeName(), QStringLiteral("KEPT"));
    }

    // The open stick stops answering (its FUSE daemon stopped): the space and label reads return
    // within the wait, the card says the stick does not answer, a card made meanwhile comes at once,
    // and everything is read once the stick answers again.
    void stickThatStopsAnswering()
    {
        // In the parent run only the child's outcome is checked, so a hang on the stopped stick
        // fails this test instead of blocking the run.
        if (!isolatedRun::isChild()) {
            const QString unavailable = mediaRootFixture::fatStickUnavailable();
            if (!unavailable.isEmpty())
                TILLVANE_SKIP(unavailable);
            isolatedRun::checkChild("the stick card hung on the stopped stick");
            return;
        }

        mediaRootFixture media;
        stoppedFuseMount::options how;
        // Mounted answering; stop() halts it later.
        how.stopAtOnce = false;
        how.label = QStringLiteral("SLOW");
        stoppedFuseMount stick(media.path() + QStringLiteral("/SLOW"), how);
        QVERIFY2(stick.isMounted(), "fusefat cannot mount here");
        selectedUsbDrivePath = stick.root();
        cardHost host;
        UsbStickWidget* card = host.card;
        QCOMPARE(card->nameEdit()->text(), QStringLiteral("SLOW"));
        QVERIFY(!card->memoryWidget()->isNotAnswering());
        const QString spaceText = card->memoryWidget()->getSpaceText();
        QCOMPARE(card->memoryWidget()->getShownText(), spaceText);

        QVERIFY(stick.stop());
        stallMeter meter;
        meter.start();
        QElapsedTimer clock;
        clock.start();
        // A value the space reading must leave alone while the stick does not answer, checked
        // below.
        selectedUsbDriveTotalSpace_MB = 77;
        card->updateFreeSpace();
        QVERIFY2(clock.elapsed() < callBound, qPrintable(QString::number(clock.elapsed())));
        clock.restart();
        QCOMPARE(card->getVolumeName(), QStringLiteral("Disque amovible"));
        QVERIFY2(clock.elapsed() < callBound, qPrintable(QString::number(clock.elapsed())));
        clock.restart();
        // A card built while the stick is stopped comes at once, with an empty name.
        UsbStickWidget later(0, 100, &host.window);
        QVERIFY2(clock.elapsed() < callBound, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(later.nameEdit()->text(), QString());

        // The not-answering state shows only after notAnsweringMs, so the wait allows that plus 5
        // seconds.
        QTRY_VERIFY_WITH_TIMEOUT(card->memoryWidget()->isNotAnswering(), volumeLane::notAnsweringMs + 5000);
        QCOMPARE(card->memoryWidget()->getShownText(), QStringLiteral("The USB stick is not answering"));
        QVERIFY(later.memoryWidget()->isNotAnswering());
        QCOMPARE(selectedUsbDriveTotalSpace_MB, 77);
        // The one wait for the stick, and nothing more.
        const double stall = meter.stop();
        QVERIFY2(meter.ownStall() < callBound, qPrintable(stallText(meter, stall)));

        QVERIFY(stick.resume());
        QTRY_VERIFY(!card->memoryWidget()->isNotAnswering());
        // Once the stick answers, the pending reads end and the later card gets its name.
        QTRY_COMPARE(later.nameEdit()->text(), QStringLiteral("SLOW"));
        QTRY_COMPARE(selectedUsbDriveTotalSpace_MB, 0); // an image of 1 MiB holds less than 1 MB
        QCOMPARE(card->memoryWidget()->getShownText(), card->memoryWidget()->getSpaceText());
        QCOMPARE(card->nameEdit()->text(), QStringLiteral("SLOW"));
    }
};

TILLVANE_TEST_MAIN(TestUsbStickWidget)
#include "TestUsbStickWidget.moc"
