#include "drives/UsbStickWidget.h"

#include "drives/usbDriveInfoStruct.h"
#include "drives/usbMemoryWidget.h"
#include "drives/usbStickNameEdit.h"
#include "platform/volumeLane.h"

#include "support/fakeVolumes.h"
#include "support/logCatcher.h"
#include "support/processCensus.h"
#include "support/testMain.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

Q_DECLARE_METATYPE(fakeVolumes::volume)

// The stick card over volumes that the test sets: the figures and label it starts with, the space
// read again, the rename with the label's answer, and a stick that stops answering. The stick is a
// plain folder of the test; no mount, FUSE or label tool is involved.
class TestUsbStickWidgetLogic : public QObject
{
    Q_OBJECT
private:
    static constexpr quint64 MiB = 1048576;
    // A call that may wait for the stick returns within the wait, and what the window does besides.
    static constexpr int callBound = volumeLane::promptWaitMs + 100 * processCensus::sanitizerSlowdown;
    QTemporaryDir folder;
    QString root;

    // The card lives in a manager-sized parent, as in the program.
    struct cardHost
    {
        QWidget window;
        UsbStickWidget* card;
        explicit cardHost(volumeService& volumes)
        {
            window.resize(880, 650);
            card = new UsbStickWidget(0, 0, volumes, &window);
            window.show();
        }
    };

    static fakeVolumes::volume stick(const QString& label, quint64 freeMiB, quint64 totalMiB)
    {
        fakeVolumes::volume v;
        v.label = label;
        v.freeBytes = freeMiB * MiB;
        v.totalBytes = totalMiB * MiB;
        return v;
    }

    // Every reading of the stick has been delivered.
    bool settled() const { return volumeLane::of(root)->isIdle(); }

    static void enterName(UsbStickWidget* card, const QString& typed)
    {
        card->nameEdit()->setText(typed);
        QTest::keyClick(card->nameEdit(), Qt::Key_Return);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(folder.isValid());
        root = folder.filePath(QStringLiteral("STICK")) + QLatin1Char('/');
        QVERIFY(QDir().mkpath(root));
    }

    // The figures of the pick, which a failed reading leaves as they are.
    void init()
    {
        selectedUsbDrivePath = root;
        selectedUsbDriveName = QStringLiteral("KEPT");
        selectedUsbDriveTotalSpace_MB = 1000;
        selectedUsbDriveAvailableSpace_MB = 300;
    }

    void cleanup()
    {
        selectedUsbDrivePath.clear();
        selectedUsbDriveName.clear();
        selectedUsbDriveTotalSpace_MB = 0;
        selectedUsbDriveAvailableSpace_MB = 0;
    }

    void startingFiguresAndLabel_data()
    {
        QTest::addColumn<fakeVolumes::volume>("volume");
        QTest::addColumn<QString>("editor");
        QTest::addColumn<int>("available");
        QTest::addColumn<int>("total");
        QTest::addColumn<QString>("space");
        QTest::addColumn<QString>("gauge");
        const QString normal = QStringLiteral(":/images/usbItemGraphBack.bmp");
        const QString full = QStringLiteral(":/images/usbItemGraphBackFull.bmp");

        QTest::newRow("label trimmed") << stick(QStringLiteral(" DATA "), 7640, 15360) << "DATA" << 7640
                                       << 15360 << "7.5 Go free on 15 Go" << normal;
        QTest::newRow("no label") << stick(QString(), 500, 1000) << "" << 500 << 1000
                                  << "500 Mo free on 1000 Mo" << normal;
        fakeVolumes::volume unreadable = stick(QStringLiteral("DATA"), 500, 1000);
        unreadable.labelReadable = false;
        QTest::newRow("label unreadable")
            << unreadable << "Disque amovible" << 500 << 1000 << "500 Mo free on 1000 Mo" << normal;
        QTest::newRow("nearly full") << stick(QStringLiteral("FULL"), 99, 1000) << "FULL" << 99 << 1000
                                     << "99 Mo free on 1000 Mo" << full;
        fakeVolumes::volume noSpace = stick(QStringLiteral("NOSPACE"), 1, 2);
        noSpace.spaceReadable = false;
        QTest::newRow("space unreadable")
            << noSpace << "NOSPACE" << 300 << 1000 << "300 Mo free on 1000 Mo" << normal;
    }
    void startingFiguresAndLabel()
    {
        QFETCH(fakeVolumes::volume, volume);
        QFETCH(QString, editor);
        QFETCH(int, available);
        QFETCH(int, total);
        QFETCH(QString, space);
        QFETCH(QString, gauge);
        fakeVolumes volumes;
        volumes.add(root, volume);
        cardHost host(volumes);
        UsbStickWidget* card = host.card;
        QTRY_VERIFY(settled());
        QCOMPARE(card->nameEdit()->text(), editor);
        QTRY_COMPARE(card->getVolumeName(), editor); // a loaded machine may answer after the wait
        QCOMPARE(selectedUsbDriveAvailableSpace_MB, available);
        QCOMPARE(selectedUsbDriveTotalSpace_MB, total);
        QCOMPARE(card->memoryWidget()->getSpaceText(), space);
        QCOMPARE(card->memoryWidget()->getShownText(), space);
        QCOMPARE(card->memoryWidget()->getGaugePicturePath(), gauge);
        QCOMPARE(card->memoryWidget()->getFreeRatio(), double(available) / total);
        QCOMPARE(selectedUsbDriveName, QStringLiteral("KEPT"));
    }

    // After a change of the stick's content the figures are read again; a reading that fails
    // keeps the last ones.
    void spaceReadAgain()
    {
        fakeVolumes volumes;
        volumes.add(root, stick(QStringLiteral("S"), 600, 1000));
        cardHost host(volumes);
        UsbStickWidget* card = host.card;
        QTRY_VERIFY(settled());
        QCOMPARE(selectedUsbDriveAvailableSpace_MB, 600);

        volumes.add(root, stick(QStringLiteral("S"), 50, 1000));
        card->updateFreeSpace();
        QTRY_COMPARE(selectedUsbDriveAvailableSpace_MB, 50);
        QCOMPARE(card->memoryWidget()->getSpaceText(), QStringLiteral("50 Mo free on 1000 Mo"));
        QCOMPARE(card->memoryWidget()->getGaugePicturePath(),
                 QStringLiteral(":/images/usbItemGraphBackFull.bmp"));

        fakeVolumes::volume unreadable = stick(QStringLiteral("S"), 900, 1000);
        unreadable.spaceReadable = false;
        volumes.add(root, unreadable);
        card->updateFreeSpace();
        QTRY_VERIFY(settled());
        QCOMPARE(selectedUsbDriveAvailableSpace_MB, 50);
        QCOMPARE(card->memoryWidget()->getSpaceText(), QStringLiteral("50 Mo free on 1000 Mo"));
    }

    // The typed name is formatted and asked for once; the window goes on while the label is set,
    // with the spinner and the editor held, and a second Return meanwhile asks nothing more.
    void rename_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("settable");
        QTest::addColumn<QString>("asked");
        QTest::addColumn<QString>("editor");
        QTest::addColumn<QString>("name");
        QTest::newRow("set") << "my stick: 2021/05" << true << "MY STICK 20"
                             << "MY STICK 20"
                             << "MY STICK 20";
        QTest::newRow("blanks only, the label removed") << "   " << true << ""
                                                        << ""
                                                        << "";
        // The editor keeps what was typed and the name stays.
        QTest::newRow("refused") << "my \"stick\"" << false << "MY \"STICK\""
                                 << "my \"stick\""
                                 << "KEPT";
    }
    void rename()
    {
        QFETCH(QString, typed);
        QFETCH(bool, settable);
        QFETCH(QString, asked);
        QFETCH(QString, editor);
        QFETCH(QString, name);
        fakeVolumes volumes;
        fakeVolumes::volume v = stick(QStringLiteral("KEPT"), 500, 1000);
        v.labelSettable = settable;
        volumes.add(root, v);
        cardHost host(volumes);
        UsbStickWidget* card = host.card;
        QTRY_VERIFY(settled());
        const logCatcher log;

        enterName(card, typed);
        QVERIFY(card->isSettingVolumeName());
        QVERIFY(card->waitContainer());
        QVERIFY(card->memoryWidget()->isBusy());
        QVERIFY(card->nameEdit()->isReadOnly());
        card->setVolumeName();
        QTRY_VERIFY(!card->isSettingVolumeName());
        QCOMPARE(volumes.labelsSet, QStringList{asked});
        QVERIFY(!card->waitContainer());
        QVERIFY(!card->memoryWidget()->isBusy());
        QVERIFY(!card->nameEdit()->isReadOnly());
        QCOMPARE(card->nameEdit()->text(), editor);
        QCOMPARE(selectedUsbDriveName, name);
        QTRY_COMPARE(card->getVolumeName(), settable ? asked : QStringLiteral("KEPT"));
        QCOMPARE(log.has({QStringLiteral(" Cannot set volume name : ")}), !settable);
    }

    // The stick stops answering: the readings return within the wait, the card says the stick does
    // not answer, a card made meanwhile comes at once, and everything is read once it answers again.
    void stickThatStopsAnswering()
    {
        fakeVolumes volumes;
        volumes.add(root, stick(QStringLiteral("SLOW"), 500, 1000));
        cardHost host(volumes);
        UsbStickWidget* card = host.card;
        QTRY_VERIFY(settled());
        QCOMPARE(card->nameEdit()->text(), QStringLiteral("SLOW"));
        QVERIFY(!card->memoryWidget()->isNotAnswering());

        volumes.stop(root);
        QElapsedTimer clock;
        clock.start();
        selectedUsbDriveTotalSpace_MB = 77;
        card->updateFreeSpace();
        QVERIFY2(clock.elapsed() < callBound, qPrintable(QString::number(clock.elapsed())));
        clock.restart();
        QCOMPARE(card->getVolumeName(), QStringLiteral("Disque amovible"));
        QVERIFY2(clock.elapsed() < callBound, qPrintable(QString::number(clock.elapsed())));
        clock.restart();
        UsbStickWidget later(0, 100, volumes, &host.window);
        QVERIFY2(clock.elapsed() < callBound, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(later.nameEdit()->text(), QString());

        QTRY_VERIFY_WITH_TIMEOUT(card->memoryWidget()->isNotAnswering(), volumeLane::notAnsweringMs + 5000);
        QCOMPARE(card->memoryWidget()->getShownText(), QStringLiteral("The USB stick is not answering"));
        QVERIFY(later.memoryWidget()->isNotAnswering());
        QCOMPARE(selectedUsbDriveTotalSpace_MB, 77);

        volumes.add(root, stick(QStringLiteral("SLOW"), 1500, 2048));
        volumes.resume(root);
        QTRY_VERIFY(!card->memoryWidget()->isNotAnswering());
        QTRY_COMPARE(later.nameEdit()->text(), QStringLiteral("SLOW"));
        QTRY_COMPARE(selectedUsbDriveTotalSpace_MB, 2048);
        QTRY_VERIFY(settled());
        QCOMPARE(card->memoryWidget()->getSpaceText(), QStringLiteral("1.5 Go free on 2 Go"));
        QCOMPARE(card->memoryWidget()->getShownText(), card->memoryWidget()->getSpaceText());
        QCOMPARE(card->nameEdit()->text(), QStringLiteral("SLOW"));
    }
};

TILLVANE_TEST_MAIN(TestUsbStickWidgetLogic)
#include "TestUsbStickWidgetLogic.moc"
