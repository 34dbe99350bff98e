/*
 * Drives the painted scene widgets through real drag events, mouse clicks and animation clocks. It
 * covers which side customQGraphicsView reports for a drag, how the four sceneContainer kinds
 * forward drags and place their items, the doubleCircleButtonsContainer's state machine sliding
 * its two buttons, and the graphicsWaitIndicator's ring over its time line. init gives each test a
 * fresh 400 by 300 window, and containers are made with it as parent, so cleanup's reset deletes
 * them too. Animations are mostly moved by setting their current time directly, so positions and
 * pixels are read at known instants rather than after waits.
 */
#include "widgets/circleButtonContainer.h"
#include "widgets/customQGraphicsView.h"
#include "widgets/doubleCircleButtonsContainer.h"
#include "widgets/graphicsCircleButton.h"
#include "widgets/graphicsMultiButton.h"
#include "widgets/graphicsWaitIndicator.h"
#include "widgets/multiButtonContainer.h"
#include "widgets/waitItemContainer.h"

#include "support/paintedControlTesting.h"
#include "support/testMain.h"

#include <QGraphicsScene>
#include <QParallelAnimationGroup>
#include <QPointer>
#include <QStateMachine>
#include <QTimeLine>

using namespace paintedControlTesting;

// The drag-forwarding view, the four containers, the sliding pair of buttons and the spinner.
class TestSceneContainers : public QObject
{
    Q_OBJECT
private:
    // The parent of every container made by a test; its height of 300 is the one a parented circle
    // button takes.
    std::unique_ptr<QWidget> window;

    void showWindow()
    {
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }

    // Any kind other than multi, circle or wait, "double" included, gives the button pair. Each
    // container sits at (10, 10), is 100 by 80 and is a child of the window.
    sceneContainer* makeContainer(const QString& kind)
    {
        const QRect geometry(10, 10, 100, 80);
        if (kind == QLatin1String("multi"))
            return new multiButtonContainer({QStringLiteral("Delete"), QStringLiteral("Add")}, geometry,
                                            window.get());
        if (kind == QLatin1String("circle"))
            return new circleButtonContainer(QStringLiteral(":/images/EjectUsb.png"), QColor(80, 134, 247),
                                             QStringLiteral("Eject"), geometry, window.get());
        if (kind == QLatin1String("wait"))
            return new waitItemContainer(geometry, window.get());
        return new doubleCircleButtonsContainer(QStringLiteral(":/images/editIcon.png"),
                                                QStringLiteral(":/images/sendQmf.png"), QColor(80, 134, 247),
                                                QColor(120, 190, 60), QStringLiteral("Rename"),
                                                QStringLiteral("Send"), geometry, window.get());
    }

    // The pair at the window's origin, the same 100 by 80 size, used by the tests that follow its
    // slides.
    doubleCircleButtonsContainer* makePair()
    {
        return new doubleCircleButtonsContainer(QStringLiteral(":/images/editIcon.png"),
                                                QStringLiteral(":/images/sendQmf.png"), QColor(80, 134, 247),
                                                QColor(120, 190, 60), QStringLiteral("Rename"),
                                                QStringLiteral("Send"), QRect(0, 0, 100, 80), window.get());
    }

    // Runs a trigger of the pair to the end of its slide.
    static void trigger(doubleCircleButtonsContainer* pair, const QString& which)
    {
        // Any other name, "hidden" included, emits hideButtons.
        if (which == QLatin1String("button 1"))
            pair->button1ToDisplay();
        else if (which == QLatin1String("button 2"))
            pair->button2ToDisplay();
        else
            Q_EMIT pair->hideButtons();
        // When the trigger started a slide, jumping to its duration leaves the buttons at their
        // final places at once. When nothing is running, the positions are left as they are.
        auto* slide = pair->findChild<QParallelAnimationGroup*>();
        if (slide->state() == QAbstractAnimation::Running)
            slide->setCurrentTime(slide->duration());
    }

    // The vertical positions, button 1 first, compared as a pair against the expected places.
    static QList<qreal> heights(doubleCircleButtonsContainer* pair)
    {
        return {pair->getButton1()->y(), pair->getButton2()->y()};
    }

    // The ring of a size-0 spinner at (30, 35): one sample at 12 pixels from the centre in
    // each quarter, top right, bottom right, bottom left and top left. Each is "ring" (the ring's
    // blue), "empty" (transparent) or the colour found, which then fails the comparison.
    static QStringList ringQuarters(waitItemContainer* container)
    {
        const QImage image = grabImage(container);
        const QPoint centre(30, 35);
        // Each offset is about 12 pixels from the centre: for example, (8, -9) gives sqrt(64 +
        // 81), about 12.04, so the top-right sample is pixel (38, 26).
        const QList<QPoint> samples{{8, -9}, {8, 8}, {-9, 8}, {-9, -9}};
        QStringList drawn;
        for (const QPoint& offset : samples) {
            const QColor colour = image.pixelColor(centre + offset);
            // A sample counts as ring when sameColour, called with 2 as its third argument,
            // matches the ring's blue; any other visible colour is reported by name so that a
            // failure shows what was drawn.
            if (colour.alpha() == 0)
                drawn << QStringLiteral("empty");
            else if (sameColour(colour, QColor(80, 134, 247), 2))
                drawn << QStringLiteral("ring");
            else
                drawn
                    << QStringLiteral("unexpected colour %1 alpha %2").arg(colour.name()).arg(colour.alpha());
        }
        return drawn;
    }

    // Builds the expected list in the same order as ringQuarters, so a wanted pattern can be
    // written as four bools.
    static QStringList quarters(std::initializer_list<bool> ring)
    {
        QStringList expected;
        for (const bool drawn : ring)
            expected << (drawn ? QStringLiteral("ring") : QStringLiteral("empty"));
        return expected;
    }

private Q_SLOTS:
    void initTestCase() { useApplicationLook(); }

    void init()
    {
        window = std::make_unique<QWidget>();
        window->resize(400, 300);
    }

    void cleanup() { window.reset(); }

    // With forcedSide 0 the position decides the side on a 100-pixel view: x up to 50 gives -1 and
    // 51 or more gives 1. A non-zero forcedSide wins over the position.
    void dragSide_data()
    {
        QTest::addColumn<int>("forcedSide");
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("side");
        QTest::newRow("left edge") << 0 << 0 << -1;
        QTest::newRow("on the half") << 0 << 50 << -1;
        QTest::newRow("just right of it") << 0 << 51 << 1;
        QTest::newRow("right edge") << 0 << 99 << 1;
        QTest::newRow("forced right, left half") << 1 << 10 << 1;
        QTest::newRow("forced left, right half") << -1 << 90 << -1;
    }

    void dragSide()
    {
        QFETCH(int, forcedSide);
        QFETCH(int, x);
        QFETCH(int, side);
        QGraphicsScene scene;
        auto* view = new customQGraphicsView(forcedSide);
        view->setScene(&scene);
        view->setParent(window.get());
        view->setAcceptDrops(true);
        view->setGeometry(0, 0, 100, 40);
        showWindow();
        QCOMPARE(view->width(), 100);

        QSignalSpy entered(view, &customQGraphicsView::enterViewEvent);
        QSignalSpy left(view, &customQGraphicsView::leaveViewEvent);
        const auto data = fileDragData({QStringLiteral("/tmp/a.quf")});
        // Entering emits enterViewEvent once, carrying the side.
        QVERIFY(dragEnter(view->viewport(), QPoint(x, 20), data.get()));
        QCOMPARE(entered.count(), 1);
        QCOMPARE(entered.at(0).at(0).toInt(), side);
        // Moving to the mirrored position, for example from 10 to 90, crosses the half without a
        // second enter or a leave, so the side is fixed when the drag enters.
        QVERIFY(dragMove(view->viewport(), QPoint(100 - x, 20), data.get()));
        QCOMPARE(entered.count(), 1);
        QCOMPARE(left.count(), 0);
        QVERIFY(dragLeave(view->viewport()));
        QCOMPARE(left.count(), 1);
    }

    void containersForwardDrags_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("multi button") << QStringLiteral("multi");
        QTest::newRow("circle button") << QStringLiteral("circle");
        QTest::newRow("wait spinner") << QStringLiteral("wait");
        QTest::newRow("button pair") << QStringLiteral("double");
    }

    // Every container's view is created forced to side 1, so entering at the left edge still
    // reports 1.
    void containersForwardDrags()
    {
        QFETCH(QString, kind);
        sceneContainer* container = makeContainer(kind);
        showWindow();
        QCOMPARE(container->getView()->size(), QSize(100, 80));
        QCOMPARE(container->getView()->getForcedSide(), 1);
        QWidget* viewport = container->getView()->viewport();

        QStringList order;
        const QMimeData* dropped = nullptr;
        QList<QUrl> droppedUrls;
        // order records the signals as the container forwards them; in the expected list, the drop
        // is followed by its own leave.
        connect(container, &sceneContainer::enterViewEvent, this,
                [&](int side) { order << QStringLiteral("enter %1").arg(side); });
        connect(container, &sceneContainer::leaveViewEvent, this, [&] { order << QStringLiteral("leave"); });
        connect(container, &sceneContainer::dropViewEvent, this, [&](const QMimeData* data) {
            order << QStringLiteral("drop");
            dropped = data;
            // The URLs are copied inside the slot, and the pointer is kept only to check that the
            // container passed on the same QMimeData object that was dragged.
            droppedUrls = data->urls();
        });

        const auto data = fileDragData({QStringLiteral("/tmp/one.qmf"), QStringLiteral("/tmp/two.LIC")});
        QVERIFY(dragEnter(viewport, QPoint(2, 40), data.get()));
        QVERIFY(dragMove(viewport, QPoint(50, 40), data.get()));
        QVERIFY(dragLeave(viewport));
        QVERIFY(dragEnter(viewport, QPoint(98, 40), data.get()));
        QVERIFY(dragMove(viewport, QPoint(60, 40), data.get()));
        QVERIFY(drop(viewport, QPoint(60, 40), data.get()));
        QCOMPARE(order,
                 QStringList({QStringLiteral("enter 1"), QStringLiteral("leave"), QStringLiteral("enter 1"),
                              QStringLiteral("drop"), QStringLiteral("leave")}));
        QCOMPARE(dropped, data.get());
        QCOMPARE(droppedUrls, data->urls());
    }

    void containersPlaceTheirItems()
    {
        auto* multi = static_cast<multiButtonContainer*>(makeContainer(QStringLiteral("multi")));
        auto* circle = static_cast<circleButtonContainer*>(makeContainer(QStringLiteral("circle")));
        auto* wait = static_cast<waitItemContainer*>(makeContainer(QStringLiteral("wait")));
        // The multi button sits at the centre of the 100 by 80 view, while the circle button and
        // the spinner sit at (50, 35), 5 pixels above it.
        QCOMPARE(multi->multiButton->pos(), QPointF(50, 40));
        QCOMPARE(circle->getButton()->pos(), QPointF(50, 35));
        // The circle button is as high as the container's parent.
        QCOMPARE(circle->getButton()->boundingRect(), QRectF(-30, -150, 60, 300));
        QCOMPARE(wait->getWaitIndicator()->pos(), QPointF(50, 35));
        for (sceneContainer* container :
             {static_cast<sceneContainer*>(multi), static_cast<sceneContainer*>(circle),
              static_cast<sceneContainer*>(wait)}) {
            // Each scene matches its container's size, the root item is raised to z 1, and scroll
            // bars are always off, so the view never scrolls the items.
            QCOMPARE(container->getScene()->sceneRect(), QRectF(0, 0, 100, 80));
            QCOMPARE(container->getRootItem()->zValue(), 1.0);
            QCOMPARE(container->getView()->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
            QCOMPARE(container->getView()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        }
        // A circle container without a parent takes its own height for the button.
        circleButtonContainer alone(QStringLiteral(":/images/editIcon.png"), Qt::red, QStringLiteral("x"),
                                    QRect(0, 0, 60, 75));
        // With a height of 75 the top is -37, half of 75 without its fraction.
        QCOMPARE(alone.getButton()->boundingRect(), QRectF(-30, -37, 60, 75));
    }

    void pairStartsHidden()
    {
        doubleCircleButtonsContainer* pair = makePair();
        // Before the window is shown both buttons sit at 130; once it is shown they settle to the
        // hidden place at 120. The QTRY wait lets that happen through the event loop.
        QCOMPARE(heights(pair), QList<qreal>({130, 130}));
        showWindow();
        QTRY_COMPARE(heights(pair), QList<qreal>({120, 120}));
        QCOMPARE(pair->getButton1()->x(), 50.0);
        QCOMPARE(pair->getButton2()->x(), 50.0);
        // Both below the visible area of an 80-pixel container: nothing but the transparent ground.
        const QImage image = grabImage(pair);
        QCOMPARE(image.pixelColor(50, 40).alpha(), 0);
        QCOMPARE(image.pixelColor(50, 70).alpha(), 0);
    }

    void pairSlides()
    {
        doubleCircleButtonsContainer* pair = makePair();
        showWindow();
        QTRY_COMPARE(heights(pair), QList<qreal>({120, 120}));
        auto* slide = pair->findChild<QParallelAnimationGroup*>();
        // The whole slide, one group moving both buttons, takes 300 ms.
        QCOMPARE(slide->duration(), 300);

        pair->button1ToDisplay();
        // The button being shown is raised to z 2 so that it paints over the other while they
        // pass.
        QCOMPARE(pair->getButton1()->zValue(), 2.0);
        QCOMPARE(pair->getButton2()->zValue(), 1.0);
        QCOMPARE(slide->state(), QAbstractAnimation::Running);
        QSignalSpy finished(slide, &QAbstractAnimation::finished);
        QVERIFY(finished.wait(2000));
        // Shown means y 40, the vertical centre of the 80-pixel view; 22 pixels left of that
        // centre lies on the shown button's face, in its colour.
        QCOMPARE(heights(pair), QList<qreal>({40, 120}));
        QVERIFY(sameColour(grabImage(pair).pixelColor(50 - 22, 40), QColor(80, 134, 247)));

        // The swap moves both at once, in one animation: in-out-quart is half way at half time.
        pair->button2ToDisplay();
        QCOMPARE(pair->getButton2()->zValue(), 2.0);
        QCOMPARE(pair->getButton1()->zValue(), 1.0);
        slide->setCurrentTime(150);
        // At 150 ms of 300, in-out-quart is half way, so 40 and 120 both reach their midpoint, 80.
        QCOMPARE(heights(pair), QList<qreal>({80, 80}));
        QVERIFY(finished.wait(2000));
        // The same group object runs every slide, so the spy counts both finishes on it.
        QCOMPARE(finished.count(), 2);
        QCOMPARE(heights(pair), QList<qreal>({120, 40}));
        QVERIFY(sameColour(grabImage(pair).pixelColor(50 - 22, 40), QColor(120, 190, 60)));

        Q_EMIT pair->hideButtons();
        QVERIFY(finished.wait(2000));
        QCOMPARE(heights(pair), QList<qreal>({120, 120}));
    }

    void pairTriggersWorkFromAnyState_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        // Every pair of the three states, nine rows in all, with the places where the second
        // trigger must leave the buttons.
        QTest::addColumn<QList<qreal>>("expected");
        const QStringList states{QStringLiteral("hidden"), QStringLiteral("button 1"),
                                 QStringLiteral("button 2")};
        const QList<QList<qreal>> places{{120, 120}, {40, 120}, {120, 40}};
        for (const QString& from : states) {
            for (qsizetype i = 0; i < states.size(); ++i)
                QTest::addRow("%s to %s", qPrintable(from), qPrintable(states.at(i)))
                    << from << states.at(i) << places.at(i);
        }
    }

    void pairTriggersWorkFromAnyState()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QList<qreal>, expected);
        doubleCircleButtonsContainer* pair = makePair();
        auto* machine = pair->findChild<QStateMachine*>();
        // QTRY_VERIFY waits until the state machine reports that it is running, before any trigger
        // is sent.
        QTRY_VERIFY(machine->isRunning());
        trigger(pair, from);
        trigger(pair, to);
        QCOMPARE(heights(pair), expected);
    }

    void pairClicks()
    {
        doubleCircleButtonsContainer* pair = makePair();
        showWindow();
        QTRY_COMPARE(heights(pair), QList<qreal>({120, 120}));
        QSignalSpy first(pair, &doubleCircleButtonsContainer::button1_released);
        QSignalSpy second(pair, &doubleCircleButtonsContainer::button2_released);
        QWidget* viewport = pair->getView()->viewport();

        trigger(pair, QStringLiteral("button 1"));
        // (50, 40) is the centre of the view, where a shown button sits.
        QTest::mouseClick(viewport, Qt::LeftButton, {}, QPoint(50, 40));
        QCOMPARE(first.count(), 1);
        QCOMPARE(second.count(), 0);
        // After a click the shown button stops accepting hover events until the owner's reset
        // below.
        QVERIFY(!pair->getButton1()->acceptHoverEvents());

        trigger(pair, QStringLiteral("button 2"));
        QTest::mouseClick(viewport, Qt::LeftButton, {}, QPoint(50, 40));
        QCOMPARE(first.count(), 1);
        QCOMPARE(second.count(), 1);

        // The owner's reset reaches both buttons.
        Q_EMIT pair->forceHoverLeave(nullptr);
        QVERIFY(pair->getButton1()->acceptHoverEvents());
        QVERIFY(pair->getButton2()->acceptHoverEvents());
    }

    void pairDeletedWhileSliding()
    {
        doubleCircleButtonsContainer* pair = makePair();
        showWindow();
        QTRY_COMPARE(heights(pair), QList<qreal>({120, 120}));
        QPointer<QParallelAnimationGroup> slide = pair->findChild<QParallelAnimationGroup*>();
        QPointer<QStateMachine> machine = pair->findChild<QStateMachine*>();
        QPointer<graphicsCircleButton> button = pair->getButton1();
        // The slide is left a third of the way through, at 100 ms of 300, so the pair is deleted
        // while the group is still running.
        pair->button1ToDisplay();
        slide->setCurrentTime(100);
        QCOMPARE(slide->state(), QAbstractAnimation::Running);
        delete pair;
        // The group, the state machine and the button are all destroyed with the pair.
        QVERIFY(slide.isNull());
        QVERIFY(machine.isNull());
        QVERIFY(button.isNull());
    }

    void spinnerRingOverTime()
    {
        auto* container = new waitItemContainer(QRect(0, 0, 60, 70), window.get());
        showWindow();
        graphicsWaitIndicator* spinner = container->getWaitIndicator();
        // Size 0 is the small spinner: 30 by 30 around its position.
        QCOMPARE(spinner->boundingRect(), QRectF(-15, -15, 30, 30));
        auto* timeLine = spinner->findChild<QTimeLine*>();
        QCOMPARE(timeLine->duration(), 2000);
        QCOMPARE(timeLine->easingCurve().type(), QEasingCurve::InOutSine);
        QCOMPARE(timeLine->state(), QTimeLine::Running);
        // Growing clockwise from twelve o'clock: at 0.6 s (74 degrees) only the top right.
        timeLine->setCurrentTime(600);
        QVERIFY(spinner->isGrowing());
        QCOMPARE(spinner->getAngle(), -74);
        QCOMPARE(ringQuarters(container), quarters({true, false, false, false}));

        // 2 s: the pass ends, the full ring starts shrinking.
        timeLine->setCurrentTime(2000);
        QVERIFY(!spinner->isGrowing());
        QCOMPARE(timeLine->state(), QTimeLine::Running);
        QCOMPARE(ringQuarters(container), quarters({true, true, true, true}));

        // 3 s: half of it, the start edge having moved clockwise to six o'clock.
        timeLine->setCurrentTime(1000);
        QVERIFY(qAbs(spinner->getAngle() + 180) <= 1);
        QCOMPARE(ringQuarters(container), quarters({true, true, false, false}));

        // 4 s: nothing, then it grows again from twelve o'clock.
        timeLine->setCurrentTime(2000);
        QVERIFY(spinner->isGrowing());
        QCOMPARE(ringQuarters(container), quarters({false, false, false, false}));
        timeLine->setCurrentTime(600);
        QCOMPARE(ringQuarters(container), quarters({true, false, false, false}));

        // And it keeps cycling on its own clock.
        QSignalSpy finished(timeLine, &QTimeLine::finished);
        QVERIFY(finished.wait(3000));
        QVERIFY(!spinner->isGrowing());
    }

    void spinnerSizes_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<QRectF>("bounds");
        // Sizes 0, 1 and 2 give squares of 30, 80 and 120 around the origin; any other value,
        // negative included, gives an empty rect.
        QTest::newRow("small") << 0 << QRectF(-15, -15, 30, 30);
        QTest::newRow("medium") << 1 << QRectF(-40, -40, 80, 80);
        QTest::newRow("large") << 2 << QRectF(-60, -60, 120, 120);
        QTest::newRow("unknown") << 3 << QRectF();
        QTest::newRow("negative") << -1 << QRectF();
    }

    void spinnerSizes()
    {
        QFETCH(int, size);
        QFETCH(QRectF, bounds);
        // The scene's origin maps to the image's centre at (70, 70), so the item's origin is pixel
        // (70, 70).
        QGraphicsScene scene(-70, -70, 140, 140);
        auto* spinner = new graphicsWaitIndicator(size, QColor(80, 134, 247));
        scene.addItem(spinner);
        QCOMPARE(spinner->boundingRect(), bounds);
        auto* timeLine = spinner->findChild<QTimeLine*>();
        QCOMPARE(timeLine->state(), QTimeLine::Running);
        // In the shrinking pass at 2000 ms the whole ring is drawn, so the sample on the right is
        // on the ring at every known size.
        timeLine->setCurrentTime(2000); // a full ring, if any

        QImage image(140, 140, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        scene.render(&painter);
        painter.end();
        // The ring band lies between 0.66 and 0.94 of the radius at every size, and nothing
        // is drawn for an unknown size.
        const int radius = int(bounds.width() / 2 * 0.85);
        QCOMPARE(image.pixelColor(70 + radius, 70).alpha() == 255, !bounds.isEmpty());
        QCOMPARE(image.pixelColor(70, 70).alpha(), 0);
        if (bounds.isEmpty()) {
            for (int y = 0; y < image.height(); ++y) {
                for (int x = 0; x < image.width(); ++x)
                    QCOMPARE(image.pixelColor(x, y).alpha(), 0);
            }
        }
    }

    void deletingTheWaitContainerStopsTheSpinner()
    {
        auto* container = new waitItemContainer(QRect(0, 0, 60, 70), window.get());
        showWindow();
        QPointer<QTimeLine> timeLine = container->getWaitIndicator()->findChild<QTimeLine*>();
        QVERIFY(timeLine);
        delete container;
        // The time line is destroyed with the container, so no ring keeps being animated after it
        // is gone.
        QVERIFY(timeLine.isNull());
    }
};

TILLVANE_TEST_MAIN(TestSceneContainers)
#include "TestSceneContainers.moc"
