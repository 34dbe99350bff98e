/*
 * Tests appCore's screen flow in a real event loop, on a stick fixture made once for the whole
 * case. The selection screen fades in first; its nextStep fades it out and brings in the manager,
 * and the manager's displaySelectUsbWidget leads back to a new selection screen, with step()
 * reading 0 or 1. selectedUsbDrivePath is set up front, so the manager can be made without a card
 * being clicked. After each test, cleanup waits for the workers and checks that no
 * handleVrcFile_Thread is left alive.
 */
#include "app/appCore.h"

#include "drives/usbDriveInfoStruct.h"
#include "drives/usbDriveSelectWidget.h"
#include "manager/usbManagerWidget.h"
#include "workers/handleVrcFile_Thread.h"

#include "support/managerStickFixture.h"
#include "support/testMain.h"

#include <QPointer>
#include <QPropertyAnimation>
#include <QTimer>

class TestAppCore : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<managerStickFixture> fixture;

    // Waits up to 3 s only while the animation runs, so a fade that has already ended returns at
    // once; a failed QVERIFY here returns from this helper alone, not from the test.
    static void finishFade(QPropertyAnimation* animation)
    {
        if (animation->state() == QAbstractAnimation::Running) {
            QSignalSpy finished(animation, &QPropertyAnimation::finished);
            QVERIFY(finished.wait(3000));
        }
    }

private Q_SLOTS:
    void cleanup()
    {
        // The waiting comes before the count, since the manager's workers may still be ending
        // after its screen has gone.
        waitForWorkers(5000);
        QCOMPARE(handleVrcFile_Thread::liveCount(), 0);
    }

    void initTestCase()
    {
        fixture = std::make_unique<managerStickFixture>();
        const QString unavailable = fixture->useStick(QStringLiteral("STICK"), {});
        QVERIFY2(unavailable.isEmpty(), qPrintable(unavailable));
        // The manager works on the picked stick; the tests ask for the switch without a pick.
        selectedUsbDrivePath = fixture->root;
    }

    void cleanupTestCase() { fixture.reset(); }

    void fadesIn()
    {
        appCore core;
        auto* screen = qobject_cast<usbDriveSelectWidget*>(core.currentScreen());
        QVERIFY(screen);
        QVERIFY(screen->isVisible());
        QCOMPARE(core.step(), quint8(0));
        QPropertyAnimation* fade = core.fadeInAnimation();
        QCOMPARE(fade->duration(), 500);
        QCOMPARE(fade->easingCurve().type(), QEasingCurve::OutCubic);
        fade->setCurrentTime(250);
        // Out-cubic at t = 0.5 gives 1 - (1 - 0.5)^3 = 1 - 0.125 = 0.875.
        QVERIFY(qAbs(screen->windowOpacity() - 0.875) < 0.01); // out-cubic at half time
        finishFade(fade);
        QCOMPARE(screen->windowOpacity(), 1.0);
        screen->close();
    }

    // 0 -> 1 -> 2 (at once 0) -> 1 inside the real event loop: no switch may end it, while
    // closing the last screen does.
    void stepCycleNeverQuits()
    {
        appCore core;
        bool cycleDone = false;
        // A zero timer runs the cycle only once exec() has started, so any screen switch that quit
        // the application would end exec() early.
        QTimer::singleShot(0, this, [&] {
            runCycle(core);
            // A failure inside runCycle returns from runCycle alone, so the flag records whether
            // it passed.
            cycleDone = !QTest::currentTestFailed();
            if (QWidget* last = core.currentScreen()) {
                last->close();
                // The manager asks first whether to eject; No leaves without ejecting.
                if (auto* manager = qobject_cast<usbManagerWidget*>(last))
                    manager->handleLeaveOnly();
            }
        });
        // A watchdog: a cycle that hangs ends exec() with 99, which the check on the result tells
        // apart from the 0 of the last screen closing.
        QTimer::singleShot(20000, qApp, [] { qApp->exit(99); });
        const int result = qApp->exec();
        QVERIFY(cycleDone);
        QCOMPARE(result, 0);
        QVERIFY(!core.currentScreen());
    }

private:
    void runCycle(appCore& core)
    {
        finishFade(core.fadeInAnimation());
        QPointer<QWidget> first = core.currentScreen();
        auto* select = qobject_cast<usbDriveSelectWidget*>(first.data());
        QVERIFY(select);
        Q_EMIT select->nextStep();
        Q_EMIT select->nextStep(); // a second request while fading out is ignored
        finishFade(core.fadeOutAnimation());
        // QTRY turns the event loop until the old screen has been deleted, which may come after
        // the fade has ended.
        QTRY_VERIFY(first.isNull());
        QCOMPARE(core.step(), quint8(1));
        auto* manager = qobject_cast<usbManagerWidget*>(core.currentScreen());
        QVERIFY(manager);
        QVERIFY(manager->isVisible());
        // The manager is shown at opacity 0 before its own fade in begins.
        QCOMPARE(manager->windowOpacity(), 0.0);
        finishFade(core.fadeInAnimation());
        QCOMPARE(manager->windowOpacity(), 1.0);

        QPointer<QWidget> managerGuard = manager;
        Q_EMIT manager->displaySelectUsbWidget();
        finishFade(core.fadeOutAnimation());
        QTRY_VERIFY(managerGuard.isNull());
        QCOMPARE(core.step(), quint8(0));
        QVERIFY(qobject_cast<usbDriveSelectWidget*>(core.currentScreen()));
        finishFade(core.fadeInAnimation());

        // A last 0 -> 1 switch leaves the manager as the current screen, which the timer's lambda
        // then closes through its leave question.
        Q_EMIT qobject_cast<usbDriveSelectWidget*>(core.currentScreen())->nextStep();
        finishFade(core.fadeOutAnimation());
        QCOMPARE(core.step(), quint8(1));
        QVERIFY(qobject_cast<usbManagerWidget*>(core.currentScreen()));
    }
};

TILLVANE_TEST_MAIN(TestAppCore)
#include "TestAppCore.moc"
