/*
 * Tests UsbKeyWidgetItem on its own: each card is built from a hand-filled usbDriveInfoStruct,
 * with a chosen index and position, inside a 600 x 280 host widget. It checks the caption and
 * space texts, the icon and gauge pictures chosen from the sprayer flag and the free-space ratio,
 * and the press and release cycle that emits released with the card's index. It also checks the
 * painted pixels of the border and the bar: over() computes the expected blend, and near()
 * compares it with a tolerance of one per channel.
 */
#include "drives/UsbKeyWidgetItem.h"

#include "support/mediaRootFixture.h"
#include "support/testMain.h"

#include <QPixmap>

class TestUsbKeyWidgetItem : public QObject
{
    Q_OBJECT
private:
    // The fixture creates a real folder for the stick named E, and its root becomes every card's
    // drivePath.
    mediaRootFixture media;
    QWidget host;

    usbDriveInfoStruct stick(int available, int total, bool sprayer = false)
    {
        usbDriveInfoStruct drive;
        drive.drivePath = media.addStick(QStringLiteral("E"));
        drive.driveName = QStringLiteral("DATA");
        drive.availableSpace_MB = available;
        drive.totalDriveSpace_MB = total;
        drive.hasSprayerFolder = sprayer;
        return drive;
    }

    // Blends top over an opaque colour by top's alpha, per channel, as (t * a + b * (255 - a)) /
    // 255: grey 50 at alpha 15 over 240 gives (750 + 57600) / 255 ≈ 229.
    static QColor over(const QColor& below, const QColor& top)
    {
        const auto mix = [&](int b, int t) { return (t * top.alpha() + b * (255 - top.alpha())) / 255.0; };
        return QColor(qRound(mix(below.red(), top.red())), qRound(mix(below.green(), top.green())),
                      qRound(mix(below.blue(), top.blue())));
    }

    // Allows one unit per channel for the painter's rounding, and logs both colours when the check
    // fails.
    static bool near(const QColor& actual, const QColor& expected)
    {
        const bool close = qAbs(actual.red() - expected.red()) <= 1 &&
                           qAbs(actual.green() - expected.green()) <= 1 &&
                           qAbs(actual.blue() - expected.blue()) <= 1;
        if (!close)
            qWarning() << "colour" << actual << "expected" << expected;
        return close;
    }

    // The gauge bar's rectangle in the card's grabbed image: 171 x 11 pixels starting at (61, 21).
    static QImage barArea(UsbKeyWidgetItem& card) { return card.grab().toImage().copy(61, 21, 171, 11); }

private Q_SLOTS:
    void initTestCase() { host.resize(600, 280); }

    void texts()
    {
        // Index 3 at (325, 125): the card is 252 x 52, one pixel around its 250 x 50 hit area. The
        // bracket shows E, which only the drivePath carries.
        UsbKeyWidgetItem card(stick(7640, 15360), 3, 325, 125, &host);
        QCOMPARE(card.captionText(), QStringLiteral("DATA (E)"));
        QCOMPARE(card.spaceText(), QStringLiteral("7.5 Go free on 15 Go"));
        QCOMPARE(card.geometry(), QRect(325, 125, 252, 52));
        QCOMPARE(card.index(), 3);
    }

    void pictures_data()
    {
        QTest::addColumn<int>("available");
        QTest::addColumn<int>("total");
        QTest::addColumn<bool>("sprayer");
        QTest::addColumn<QString>("icon");
        QTest::addColumn<QString>("gauge");
        const QString plain = QStringLiteral(":/images/UsbItemIcon.png");
        const QString brand = QStringLiteral(":/images/UsbItemIcon_Vantor.png");
        const QString full = QStringLiteral(":/images/usbItemGraphBackFull.bmp");
        const QString normal = QStringLiteral(":/images/usbItemGraphBack.bmp");
        // 99 of 1000 free is below a ratio of 0.1 and takes the full gauge, while exactly 0.1
        // takes the normal one.
        QTest::newRow("ratio 0.099") << 99 << 1000 << false << plain << full;
        QTest::newRow("ratio 0.1") << 100 << 1000 << false << plain << normal;
        QTest::newRow("sprayer folder") << 500 << 1000 << true << brand << normal;
        // A total of 0 gives the normal gauge, not the full one.
        QTest::newRow("space unreadable") << 0 << 0 << false << plain << normal;
    }
    void pictures()
    {
        QFETCH(int, available);
        QFETCH(int, total);
        QFETCH(bool, sprayer);
        QFETCH(QString, icon);
        QFETCH(QString, gauge);
        UsbKeyWidgetItem card(stick(available, total, sprayer), 0, 0, 0, &host);
        QCOMPARE(card.iconPath(), icon);
        QCOMPARE(card.gaugePath(), gauge);
    }

    void clickReportsTheIndex()
    {
        UsbKeyWidgetItem card(stick(1, 2), 4, 25, 60, &host);
        QSignalSpy released(&card, &UsbKeyWidgetItem::released);
        QTest::mousePress(&card, Qt::LeftButton, {}, QPoint(125, 25));
        // A press marks the card as pressed; the release over it emits released with index 4 and
        // clears the mark.
        QVERIFY(card.isPressed());
        QTest::mouseRelease(&card, Qt::LeftButton, {}, QPoint(125, 25));
        QCOMPARE(released.count(), 1);
        QCOMPARE(released.first().first().toInt(), 4);
        QVERIFY(!card.isPressed());

        // A release without a press on this card is no click.
        QTest::mouseRelease(&card, Qt::LeftButton, {}, QPoint(125, 25));
        QCOMPARE(released.count(), 1);
    }

    void dragOffCancelsTheClick()
    {
        UsbKeyWidgetItem card(stick(1, 2), 0, 25, 60, &host);
        const QImage normal = card.grab().toImage();
        QSignalSpy released(&card, &UsbKeyWidgetItem::released);
        QTest::mousePress(&card, Qt::LeftButton, {}, QPoint(125, 25));
        QTest::mouseMove(&card, QPoint(249, 25)); // still on the inner 250 x 50
        QVERIFY(card.isPressed());
        // x 250 is outside the inner area even though the widget is 252 wide, so the press is
        // dropped.
        QTest::mouseMove(&card, QPoint(250, 25));
        QVERIFY(!card.isPressed());
        QTest::mouseRelease(&card, Qt::LeftButton, {}, QPoint(250, 25));
        QCOMPARE(released.count(), 0);
        // Leaving the area drops the pressed look, so the picture is the same as the one at rest.
        QCOMPARE(card.grab().toImage(), normal);
    }

    // The left border over the window colour: pen only at rest, pen over the fill when pressed.
    void pressedBorder()
    {
        UsbKeyWidgetItem card(stick(1, 2), 0, 25, 60, &host);
        const QColor window = host.palette().window().color();
        // At rest, pixel (1, 26) is the border pen, grey 50 at alpha 15, over the window colour.
        QVERIFY(near(card.grab().toImage().pixelColor(1, 26), over(window, QColor(50, 50, 50, 15))));
        QTest::mousePress(&card, Qt::LeftButton, {}, QPoint(125, 25));
        const QColor pressedFill = over(window, QColor(0, 100, 250, 30));
        // When pressed, the border pixel is the blue pen at alpha 120 over the pressed fill, and
        // the pixel one step in shows the fill alone.
        QVERIFY(near(card.grab().toImage().pixelColor(1, 26), over(pressedFill, QColor(0, 100, 250, 120))));
        QVERIFY(near(card.grab().toImage().pixelColor(2, 26), pressedFill));
    }

    // 0 MB in all gives no bar, like a drive with all its space free; a full drive has one.
    void noBarWithoutATotal()
    {
        // 0 of 0 MB paints the same bar area as 1000 of 1000 MB free.
        UsbKeyWidgetItem unknown(stick(0, 0), 0, 0, 0, &host);
        UsbKeyWidgetItem empty(stick(1000, 1000), 1, 0, 0, &host);
        QCOMPARE(barArea(unknown), barArea(empty));
        // The full gauge resource must load, since the full card below is expected to paint a
        // different bar area.
        QVERIFY(!QPixmap(QStringLiteral(":/images/usbItemGraphBackFull.bmp")).isNull());
        UsbKeyWidgetItem full(stick(0, 1000), 2, 0, 0, &host);
        QVERIFY(barArea(full) != barArea(empty));
    }
};

TILLVANE_TEST_MAIN(TestUsbKeyWidgetItem)
#include "TestUsbKeyWidgetItem.moc"
