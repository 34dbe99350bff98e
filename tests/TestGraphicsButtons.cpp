/*
 * Drives the multi-state button and the circle button with real mouse presses, moves and hovers on
 * their views' viewports. It checks their geometry, painted colours, released signals and turn
 * animation. Each test gets a fresh 300 x 200 window holding one multiButtonContainer, so clicks,
 * hover locks and animation state do not carry over between tests. The turn animation is found as
 * a child of the button and stepped by hand with setCurrentTime, which checks the rotation at
 * chosen times. Circle-button tests add a host widget to the same window, so it goes away with the
 * window in cleanup.
 */
#include "widgets/circleButtonContainer.h"
#include "widgets/customQGraphicsView.h"
#include "widgets/graphicsCircleButton.h"
#include "widgets/graphicsMultiButton.h"
#include "widgets/multiButtonContainer.h"

#include "support/paintedControlTesting.h"
#include "support/testMain.h"

#include <QPropertyAnimation>

using namespace paintedControlTesting;

// The round buttons, clicked and hovered through their containers' views with real mouse events.
class TestGraphicsButtons : public QObject
{
    Q_OBJECT
private:
    // Owning the window means every container and host parented to it is deleted when it is reset.
    std::unique_ptr<QWidget> window;
    // This raw pointer is owned by the window and is valid only between init and cleanup.
    multiButtonContainer* multi = nullptr;
    // A 100 x 100 container puts the multi button's origin at (50, 50) of its view.
    const QPoint centre{50, 50};

    QWidget* multiViewport() const { return multi->getView()->viewport(); }
    // The tests rely on findChild returning the same animation across state changes.
    QPropertyAnimation* turn() const { return multi->multiButton->findChild<QPropertyAnimation*>(); }

    void click(QWidget* viewport, QPoint at) { QTest::mouseClick(viewport, Qt::LeftButton, {}, at); }

    // A button shown alone in a host widget as high as the button, as on the stick card.
    static circleButtonContainer* circleInHost(QWidget* host, const QString& icon)
    {
        host->setGeometry(200, 0, 60, 75);
        return new circleButtonContainer(icon, QColor(80, 134, 247), QStringLiteral("Eject"),
                                         QRect(0, 0, 60, 75), host);
    }

private Q_SLOTS:
    void initTestCase() { useApplicationLook(); }

    void init()
    {
        window = std::make_unique<QWidget>();
        window->resize(300, 200);
        multi = new multiButtonContainer({QStringLiteral("Delete"), QStringLiteral("Add")},
                                         QRect(0, 0, 100, 100), window.get());
        window->show();
        // Waiting for exposure lets the view take its final size before pixels are grabbed and
        // mouse events are sent.
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }

    void cleanup() { window.reset(); }

    void geometryAsBuilt()
    {
        graphicsMultiButton* button = multi->multiButton;
        // The rectangle runs from -30 to 30 across and from -37 to 38 down around the origin at
        // (50, 50). In the view that is x 20 to 80 and y 13 to 88, which the press and hover tests
        // rely on.
        QCOMPARE(button->boundingRect(), QRectF(-30, -37, 60, 75));
        QCOMPARE(button->pos(), QPointF(50, 50));
        // State 1 is the add look, with no rotation.
        QCOMPARE(button->getState(), 1);
        QCOMPARE(button->getRotateButton(), 0.0);
        // The view takes exactly its scene's size once shown.
        QCOMPARE(multi->getView()->size(), QSize(100, 100));
        QCOMPARE(turn()->duration(), 300);
        QCOMPARE(turn()->easingCurve().type(), QEasingCurve::OutQuint);
    }

    void discColour_data()
    {
        QTest::addColumn<qreal>("value");
        QTest::addColumn<QColor>("disc");
        QTest::addColumn<QPoint>("onSymbol");
        QTest::addColumn<QPoint>("offSymbol");
        // Plus sign at rest, turned by 67.5 degrees half way, a cross (135 degrees) at the delete look.
        QTest::newRow("add look") << 0.0 << QColor(80, 134, 247) << QPoint(5, 0) << QPoint(4, 4);
        QTest::newRow("half way") << 360.0 << QColor(166, 86, 142) << QPoint(2, 5) << QPoint(4, 4);
        QTest::newRow("delete look") << 720.0 << QColor(253, 39, 38) << QPoint(4, 4) << QPoint(5, 0);
    }

    void discColour()
    {
        QFETCH(qreal, value);
        QFETCH(QColor, disc);
        QFETCH(QPoint, onSymbol);
        QFETCH(QPoint, offSymbol);
        multi->multiButton->setRotateButton(value);
        const QImage image = grabImage(multi);
        // (15, -15) from the centre lies on the disc clear of the symbol. onSymbol lies on a bar
        // drawn in this look and must be white. offSymbol lies on a bar drawn only in the other
        // look, so it shows the disc colour.
        QVERIFY(sameColour(image.pixelColor(centre + QPoint(15, -15)), disc));
        QVERIFY(sameColour(image.pixelColor(centre + onSymbol), Qt::white));
        QVERIFY(sameColour(image.pixelColor(centre + offSymbol), disc));
    }

    void stateChangeTurnsToTheDeleteLook()
    {
        graphicsMultiButton* button = multi->multiButton;
        // Changing to state 0 starts the turn towards 720 at once.
        button->setState(0);
        QCOMPARE(button->getState(), 0);
        QCOMPARE(turn()->state(), QAbstractAnimation::Running);
        turn()->setCurrentTime(150);
        // Out-quint at half time: 1 - 0.5^5 of the way.
        QVERIFY(qAbs(button->getRotateButton() - 697.5) < 0.01);
        // At the full 300 ms the value lands on 720, and the animation stops by itself.
        turn()->setCurrentTime(300);
        QCOMPARE(button->getRotateButton(), 720.0);
        QCOMPARE(turn()->state(), QAbstractAnimation::Stopped);
        QVERIFY(sameColour(grabImage(multi).pixelColor(centre + QPoint(15, -15)), QColor(253, 39, 38)));
        // The animation is kept for the next change.
        button->setState(1);
        QCOMPARE(turn()->state(), QAbstractAnimation::Running);
        QSignalSpy finished(turn(), &QAbstractAnimation::finished);
        // This time the turn back runs on its own, and the 2 s limit is well above its 300 ms
        // duration.
        QVERIFY(finished.wait(2000));
        QCOMPARE(button->getRotateButton(), 0.0);
    }

    void restartWhileTurning()
    {
        graphicsMultiButton* button = multi->multiButton;
        button->setState(0);
        turn()->setCurrentTime(150);
        button->setState(1);
        // The running turn keeps its clock and heads back from where it stands.
        QCOMPARE(turn()->state(), QAbstractAnimation::Running);
        QCOMPARE(turn()->currentTime(), 150);
        QVERIFY(qAbs(turn()->startValue().toReal() - 697.5) < 0.01);
        QCOMPARE(turn()->endValue().toReal(), 0.0);
        // The eased fraction is still 0.96875 at 150 ms. So the value is 697.5 + (0 - 697.5) *
        // 0.96875 = 697.5 * 0.03125, about 21.8.
        QVERIFY(qAbs(button->getRotateButton() - 697.5 * 0.03125) < 0.01);
        turn()->setCurrentTime(300);
        QCOMPARE(button->getRotateButton(), 0.0);
    }

    void sameStateIsAStillPicture()
    {
        graphicsMultiButton* button = multi->multiButton;
        // Setting the current state again starts no turn, so stepping the animation leaves the
        // rotation at 0.
        button->setState(1);
        QCOMPARE(button->getState(), 1);
        turn()->setCurrentTime(150);
        QCOMPARE(button->getRotateButton(), 0.0);
        // A state other than 0 or 1 is ignored, and the state stays 1.
        button->setState(7);
        QCOMPARE(button->getState(), 1);
    }

    void clickSignalsFollowTheState()
    {
        QSignalSpy state0(multi, &multiButtonContainer::released_State0);
        QSignalSpy state1(multi, &multiButtonContainer::released_State1);
        // A click emits the signal for the current state, so state 1 gives released_State1 only.
        click(multiViewport(), centre);
        QCOMPARE(state1.count(), 1);
        QCOMPARE(state0.count(), 0);

        multi->multiButton->setState(0);
        // Finishing the turn first makes this click land on the settled delete look.
        turn()->setCurrentTime(300);
        click(multiViewport(), centre);
        QCOMPARE(state0.count(), 1);
        QCOMPARE(state1.count(), 1);

        // The next click follows the new state while the cross is still turning back.
        multi->multiButton->setState(1);
        turn()->setCurrentTime(100);
        click(multiViewport(), centre);
        QCOMPARE(turn()->state(), QAbstractAnimation::Running);
        QCOMPARE(state1.count(), 2);
        QCOMPARE(state0.count(), 1);
    }

    void leavingWhileHeldCancelsTheClick()
    {
        QSignalSpy state1(multi, &multiButtonContainer::released_State1);
        graphicsMultiButton* button = multi->multiButton;
        QTest::mousePress(multiViewport(), Qt::LeftButton, {}, centre);
        QVERIFY(button->isPressed());
        // (78, 50) is off the disc but inside the bounding rectangle, so the press holds. (99, 95)
        // is below y 88 and outside it, which cancels the press.
        QTest::mouseMove(multiViewport(), QPoint(78, 50));
        QVERIFY(button->isPressed()); // off the disc, still inside the bounding rectangle (x 20 to 80)
        QTest::mouseMove(multiViewport(), QPoint(99, 95));
        QVERIFY(!button->isPressed());
        QTest::mouseMove(multiViewport(), centre);
        QVERIFY(!button->isPressed()); // coming back does not revive it
        QTest::mouseRelease(multiViewport(), Qt::LeftButton, {}, centre);
        QCOMPARE(state1.count(), 0);
        // A cancelled press leaves hover events on, unlike a completed click.
        QVERIFY(button->acceptHoverEvents());
        // The pointer is still over the button: its caption returns when it comes back.
        hoverMove(multiViewport(), QPoint(99, 95));
        hoverMove(multiViewport(), centre);
        QVERIFY(button->isHovered());
    }

    void hoverShowsTheCaptionAboveUntilAClick()
    {
        graphicsMultiButton* button = multi->multiButton;
        // The caption band (-30, -39, 60, 11) lies above the shadow disc, which starts at y 24.
        const QRect captionBand(20, 11, 60, 11);
        // The idle picture is the baseline for comparing the caption band and the strip above it.
        const QImage idle = grabImage(multi);
        hoverMove(multiViewport(), QPoint(5, 5)); // inside the view, outside the button
        QVERIFY(!button->isHovered());
        hoverMove(multiViewport(), centre);
        QVERIFY(button->isHovered());
        const QImage hovered = grabImage(multi);
        // The band is the caption's item rectangle (-30, -39) moved by the origin (50, 50), which
        // gives (20, 11) in the view.
        QVERIFY(differingPixels(idle, hovered, captionBand) > 10);
        // The top 10 rows stay unchanged, so the caption is drawn only within its band.
        QCOMPARE(differingPixels(idle, hovered, QRect(0, 0, 100, 10)), 0);
        hoverMove(multiViewport(), QPoint(5, 5));
        QVERIFY(!button->isHovered());

        QSignalSpy state1(multi, &multiButtonContainer::released_State1);
        hoverMove(multiViewport(), centre);
        click(multiViewport(), centre);
        // A completed click clears the hover and turns hover events off, so moving away and back
        // shows no caption.
        QVERIFY(!button->isHovered());
        QVERIFY(!button->acceptHoverEvents());
        hoverMove(multiViewport(), QPoint(5, 5));
        hoverMove(multiViewport(), centre);
        QVERIFY(!button->isHovered());
        QCOMPARE(differingPixels(idle, grabImage(multi), captionBand), 0);

        // A second click without a reset still counts.
        click(multiViewport(), centre);
        QCOMPARE(state1.count(), 2);
        QVERIFY(!button->isHovered());

        // The owner's reset reaches the button through the container.
        Q_EMIT multi->forceHoverLeave(nullptr);
        // The reset turns hover events back on without marking the button hovered.
        QVERIFY(button->acceptHoverEvents());
        QVERIFY(!button->isHovered());
        hoverMove(multiViewport(), QPoint(5, 5));
        hoverMove(multiViewport(), centre);
        QVERIFY(button->isHovered());
    }

    void circleButtonGeometry()
    {
        QWidget* host = new QWidget(window.get());
        circleButtonContainer* container = circleInHost(host, QStringLiteral(":/images/editIcon.png"));
        host->show();
        graphicsCircleButton* button = container->getButton();
        QCOMPARE(button->boundingRect(), QRectF(-30, -37, 60, 75));
        QCOMPARE(button->pos(), QPointF(30, 35));
        QVERIFY(!button->isCaptionBelow());
        // The disc in the button's colour, the icon over it.
        const QImage image = grabImage(container);
        // (8, 35) is 22 pixels left of the button's origin, on the coloured disc and clear of the
        // icon.
        QVERIFY(sameColour(image.pixelColor(30 - 22, 35), QColor(80, 134, 247)));
    }

    void circleCaptionPlace_data()
    {
        QTest::addColumn<QString>("icon");
        QTest::addColumn<bool>("below");
        // Only the exact name ":/images/EjectUsb.png" puts the caption below. The match is
        // case-sensitive, so the lower-case name keeps it above.
        QTest::newRow("rename") << QStringLiteral(":/images/editIcon.png") << false;
        QTest::newRow("send") << QStringLiteral(":/images/sendQmf.png") << false;
        QTest::newRow("eject") << QStringLiteral(":/images/EjectUsb.png") << true;
        QTest::newRow("eject, other case") << QStringLiteral(":/images/ejectusb.png") << false;
    }

    void circleCaptionPlace()
    {
        QFETCH(QString, icon);
        QFETCH(bool, below);
        QWidget* host = new QWidget(window.get());
        circleButtonContainer* container = circleInHost(host, icon);
        host->show();
        QCOMPARE(container->getButton()->isCaptionBelow(), below);
        QWidget* viewport = container->getView()->viewport();

        const QImage idle = grabImage(container);
        hoverMove(viewport, QPoint(30, 35));
        QVERIFY(container->getButton()->isHovered());
        const QImage hovered = grabImage(container);
        // Above the shadow disc (y 8 to 68) and below it.
        const int top = differingPixels(idle, hovered, QRect(0, 0, 60, 7));
        const int bottom = differingPixels(idle, hovered, QRect(0, 69, 60, 6));
        QCOMPARE(top > 0, !below);
        QCOMPARE(bottom > 0, below);
    }

    void circleButtonClicks()
    {
        QWidget* host = new QWidget(window.get());
        circleButtonContainer* container = circleInHost(host, QStringLiteral(":/images/EjectUsb.png"));
        host->show();
        graphicsCircleButton* button = container->getButton();
        QWidget* viewport = container->getView()->viewport();
        QSignalSpy released(container, &circleButtonContainer::released);

        // A press that is released at (59, 74), away from the button, emits nothing and leaves
        // hover events on.
        QTest::mousePress(viewport, Qt::LeftButton, {}, QPoint(30, 35));
        QTest::mouseMove(viewport, QPoint(59, 74));
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, QPoint(59, 74));
        QCOMPARE(released.count(), 0);
        QVERIFY(button->acceptHoverEvents());

        hoverMove(viewport, QPoint(30, 35));
        QVERIFY(button->isHovered());
        QTest::mousePress(viewport, Qt::LeftButton, {}, QPoint(30, 35));
        QVERIFY(button->isPressed());
        // A held press takes the hover away.
        QVERIFY(!button->isHovered());
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, QPoint(30, 35));
        QCOMPARE(released.count(), 1);
        QVERIFY(!button->acceptHoverEvents());
        hoverMove(viewport, QPoint(1, 1));
        hoverMove(viewport, QPoint(30, 35));
        QVERIFY(!button->isHovered());

        // Here the reset is called on the button directly, not through the container.
        button->forceHoverLeave(nullptr);
        hoverMove(viewport, QPoint(1, 1));
        hoverMove(viewport, QPoint(30, 35));
        QVERIFY(button->isHovered());
    }

    // The button's owner may go away in answer to the click.
    void containerDeletedByItsClick()
    {
        QPointer<multiButtonContainer> guard(multi);
        // The slot deletes the container from inside the click's own signal. The test passes only
        // if the click's handling returns normally afterwards, and the QPointer shows the
        // container is gone.
        connect(multi, &multiButtonContainer::released_State1, multi, [this] { delete multi; });
        click(multiViewport(), centre);
        QVERIFY(guard.isNull());
    }
};

TILLVANE_TEST_MAIN(TestGraphicsButtons)
#include "TestGraphicsButtons.moc"
