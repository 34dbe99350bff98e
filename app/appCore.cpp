/*
 * Drives the program's two screens in a cycle: drive select, then manager, then a new drive
 * select, and so on. Each screen is a top-level window created at opacity 0 and faded in through
 * the fadeIn property. A screen's request to move on starts the fadeOut animation, and its end
 * creates the successor and deletes the old screen. Both animations write the opacity of whatever
 * current points at, and the copied platform services go to every screen.
 */
#include "app/appCore.h"

#include "app/logCategories.h"
#include "drives/usbDriveSelectWidget.h"
#include "manager/usbManagerWidget.h"

#include <QApplication>
#include <QPropertyAnimation>

appCore::appCore() : appCore(platformServices::system()) {}

appCore::appCore(const platformServices& services)
    : QWidget(nullptr), fadeInAnim(nullptr), fadeInValue(0.0), fadeOutAnim(nullptr), fadeOutValue(0.0),
      currentStep(0), platform(services)
{
    qCDebug(lcApp) << "0:) --- appCore CONSTRUCTOR";
    setWindowFlags(Qt::FramelessWindowHint);
    setAttribute(Qt::WA_NativeWindow);

    // The animation drives appCore's own fadeIn property, which setFadeIn forwards to the current
    // screen.
    fadeInAnim = new QPropertyAnimation(this, "fadeIn", this);
    fadeInAnim->setDuration(500);
    fadeInAnim->setEasingCurve(QEasingCurve::OutCubic);
    fadeInAnim->setStartValue(0.0);
    fadeInAnim->setEndValue(1.0);

    fadeOutAnim = new QPropertyAnimation(this, "fadeOut", this);
    connect(fadeOutAnim, &QPropertyAnimation::finished, this, &appCore::fadeOutAnimFinished);
    fadeOutAnim->setDuration(500);
    fadeOutAnim->setEasingCurve(QEasingCurve::OutCubic);
    fadeOutAnim->setStartValue(1.0);
    fadeOutAnim->setEndValue(0.0);

    createUsbSelectDriveWidget();
    // The first screen was created at opacity 0 and fades in from here.
    fadeInAnim->start(QAbstractAnimation::KeepWhenStopped);
}

appCore::~appCore()
{
    qCDebug(lcApp) << "0:( --- appCore DESTRUCTOR";
}

void appCore::setFadeIn(qreal value)
{
    fadeInValue = value;
    if (current)
        current->setWindowOpacity(value);
}

void appCore::setFadeOut(qreal value)
{
    fadeOutValue = value;
    if (current)
        current->setWindowOpacity(value);
}

void appCore::createUsbSelectDriveWidget()
{
    qCDebug(lcApp) << "appCore::createUsbSelectDriveWidget()";
    // Resetting to 0 makes the next fade-out reach step 1 and open the manager again.
    currentStep = 0;
    driveSelectScreen = new usbDriveSelectWidget(platform.volumes, nullptr);
    connect(driveSelectScreen, &usbDriveSelectWidget::nextStep, fadeOutAnim,
            [this] { fadeOutAnim->start(QAbstractAnimation::KeepWhenStopped); });
    driveSelectScreen->setWindowOpacity(0.0);
    driveSelectScreen->show();
    current = driveSelectScreen.data();
}

void appCore::createUsbManagerWidget()
{
    // The old drive select screen stays alive through fadeOutAnimFinished's local pointer until it
    // is deleted there.
    driveSelectScreen = nullptr;
    current = nullptr;
    managerScreen = new usbManagerWidget(platform, nullptr);
    managerScreen->setWindowOpacity(0.0);
    connect(managerScreen, &usbManagerWidget::displaySelectUsbWidget, fadeOutAnim,
            [this] { fadeOutAnim->start(QAbstractAnimation::KeepWhenStopped); });
    managerScreen->show();
    current = managerScreen.data();
}

void appCore::fadeOutAnimFinished()
{
    ++currentStep;
    // The successor is shown before the old screen goes, so the application never sees a moment
    // without a visible window and does not quit.
    QWidget* old = current;
    // Step 1 opens the manager; step 2 opens drive select, which resets the step to 0. Any other
    // value opens nothing, but the old screen still goes.
    if (currentStep == 1)
        createUsbManagerWidget();
    else if (currentStep == 2)
        createUsbSelectDriveWidget();
    // If the screen deleted itself, the guarded pointer is null and this delete does nothing.
    delete old;
    // The new screen, created at opacity 0, fades in to 1.
    fadeInAnim->start(QAbstractAnimation::KeepWhenStopped);
}

void appCore::endAtSignal(int signalNumber)
{
    qCDebug(lcApp) << " \n appCore::endAtSignal() | signal :" << signalNumber;
    // The manager leaves as on "No" (its end stops the copies it still runs); then whatever else is
    // open closes, and the event loop ends as after the last window.
    if (managerScreen)
        managerScreen->handleLeaveOnly();
    QApplication::closeAllWindows();
    QCoreApplication::exit(0);
}
