#include "manager/dropZone.h"

#include "support/paintedControlTesting.h"
#include "support/testMain.h"

#include <QDragEnterEvent>
#include <QMimeData>
#include <QPainter>
#include <QPropertyAnimation>
#include <QSignalSpy>

// The drop zone over a plain window: the slide that drags start and end, the steps it gives the
// window's content, and what it paints, without the manager.
class TestDropZone : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<QWidget> window;
    dropZone* zone = nullptr;
    // The window's content follows the steps: their sum is where it stands.
    int contentShift = 0;
    std::unique_ptr<QMimeData> mime;

    static int sideOf(int x) { return x > 440 ? 1 : -1; }

    // The zone painted onto a transparent picture of the window's size.
    QImage painted()
    {
        QImage picture(window->size(), QImage::Format_ARGB32_Premultiplied);
        picture.fill(Qt::transparent);
        QPainter painter(&picture);
        zone->paint(painter);
        return picture;
    }

    // The zone stands still at the value, the slide having last gone towards side.
    void standAt(int side, qreal value)
    {
        zone->startDragDropEnterAnim(side);
        zone->slide()->stop();
        zone->setPosY(value);
    }

private Q_SLOTS:
    void initTestCase() { paintedControlTesting::useApplicationLook(); }

    void init()
    {
        window = std::make_unique<QWidget>();
        window->setFixedSize(880, 650);
        zone = new dropZone(window.get(), QStringLiteral("Drop your files here"));
        contentShift = 0;
        connect(zone, &dropZone::slid, this, [this](int step) { contentShift += step; });
        mime = paintedControlTesting::fileDragData({QStringLiteral("/pc/field.shp")});
    }

    void cleanup() { window.reset(); }

    void slidesTowardsTheDragSide_data()
    {
        QTest::addColumn<int>("x");
        QTest::newRow("right half") << 700;
        QTest::newRow("left half") << 100;
        QTest::newRow("middle goes left") << 440;
        QTest::newRow("just right of the middle") << 441;
    }

    // In: posY runs a whole width towards the drag's side; out, or dropped: back to 0.
    void slidesTowardsTheDragSide()
    {
        QFETCH(int, x);
        const int end = 880 * sideOf(x);
        QCOMPARE(zone->side(), 0);
        QDragEnterEvent enter(QPoint(x, 300), Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        enter.setAccepted(false);
        zone->dragEntered(&enter);
        QVERIFY(enter.isAccepted());
        QCOMPARE(zone->side(), sideOf(x));
        QTRY_COMPARE(zone->getPosY(), qreal(end));
        QCOMPARE(contentShift, end);

        QDragMoveEvent move(QPoint(x, 310), Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        move.setAccepted(false);
        zone->dragMoved(&move);
        QVERIFY(move.isAccepted());
        QCOMPARE(zone->slide()->state(), QAbstractAnimation::Stopped);

        QDragLeaveEvent leave;
        leave.setAccepted(false);
        zone->dragLeft(&leave);
        QVERIFY(leave.isAccepted());
        QTRY_COMPARE(zone->getPosY(), 0.0);
        QCOMPARE(contentShift, 0);

        zone->dragEntered(&enter);
        QTRY_COMPARE(zone->getPosY(), qreal(end));
        QDropEvent drop(QPointF(x, 300), Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        drop.setAccepted(false);
        zone->dropped(&drop);
        QVERIFY(drop.isAccepted());
        QTRY_COMPARE(zone->getPosY(), 0.0);
        QCOMPARE(contentShift, 0);
        // The side stays that of the last drag in.
        QCOMPARE(zone->side(), sideOf(x));
    }

    // A drag that leaves or turns during the slide: the next slide starts where the content
    // stands, whichever way it goes.
    void reversesFromWhereItStands()
    {
        zone->startDragDropEnterAnim(1);
        QTRY_VERIFY(zone->getPosY() > 100);
        zone->startDragDropLeaveAnim();
        const qreal turned = zone->slide()->startValue().toReal();
        QVERIFY(turned > 100);
        QVERIFY(qAbs(turned - zone->getPosY()) < 1.0);
        QCOMPARE(zone->slide()->endValue().toReal(), 0.0);
        QTRY_VERIFY(zone->getPosY() < turned - 50);

        zone->startDragDropEnterAnim(-1);
        QVERIFY(qAbs(zone->slide()->startValue().toReal() - zone->getPosY()) < 1.0);
        QTRY_COMPARE(zone->getPosY(), -880.0);
        QCOMPARE(contentShift, -880);
    }

    // Whole pixels only; each step is the difference to the previous write.
    void stepsInWholePixels()
    {
        QSignalSpy steps(zone, &dropZone::slid);
        zone->setPosY(10.7);
        zone->setPosY(-3.9);
        zone->setPosY(-3.2);
        QCOMPARE(zone->getPosY(), -3.0);
        QCOMPARE(steps.count(), 3);
        QCOMPARE(steps.at(0).first().toInt(), 10);
        QCOMPARE(steps.at(1).first().toInt(), -13);
        QCOMPARE(steps.at(2).first().toInt(), 0);
        QCOMPARE(zone->property("posY").toReal(), -3.0);
    }

    void paintsAsFarAsUncovered_data()
    {
        QTest::addColumn<int>("side");
        QTest::addColumn<int>("posY");
        QTest::addColumn<int>("uncovered");
        QTest::newRow("covered") << 1 << 0 << 0;
        QTest::newRow("half right") << 1 << 440 << 440;
        QTest::newRow("whole right") << 1 << 880 << 880;
        QTest::newRow("whole left") << -1 << -880 << 880;
        QTest::newRow("turned past the middle") << 1 << -20 << 0;
        QTest::newRow("beyond the width") << -1 << -1000 << 880;
    }

    // The border and the message fade in with the slide, and the window's background turns from
    // grey to blue.
    void paintsAsFarAsUncovered()
    {
        QFETCH(int, side);
        QFETCH(int, posY);
        QFETCH(int, uncovered);
        standAt(side, posY);
        const QImage picture = painted();

        const QColor ground = window->palette().color(QPalette::Window);
        QCOMPARE(ground, QColor(int(240 - uncovered * 370 / (2.8 * 880)),
                                int(240 - uncovered * 370 / (5.2 * 880)), 240));

        int borderAlpha = 0;
        for (int x = 120; x < 760; ++x)
            borderAlpha = std::max(borderAlpha, qAlpha(picture.pixel(x, 81)));
        QVERIFY2(qAbs(borderAlpha - 255 * uncovered / 880) <= 2, qPrintable(QString::number(borderAlpha)));
        QCOMPARE(qAlpha(picture.pixel(50, 300)), 0);

        int message = 0;
        for (int y = 300; y < 350; ++y)
            for (int x = 200; x < 680; ++x)
                message += qAlpha(picture.pixel(x, y)) > 0 && qGray(picture.pixel(x, y)) < 60;
        QCOMPARE(message > 0, uncovered > 0);
    }
};

TILLVANE_TEST_MAIN(TestDropZone)
#include "TestDropZone.moc"
