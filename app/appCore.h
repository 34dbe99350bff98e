#pragma once

#include "platform/platformServices.h"

#include <QPointer>
#include <QWidget>

class QPropertyAnimation;
class usbDriveSelectWidget;
class usbManagerWidget;

// Runs the two screens in turn, fading each in and out. Never shown itself.
class appCore : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(qreal fadeIn READ fadeIn WRITE setFadeIn)
    Q_PROPERTY(qreal fadeOut READ fadeOut WRITE setFadeOut)
public:
    appCore();
    // Both screens get their platform from services.
    explicit appCore(const platformServices& services);
    ~appCore() override;

    qreal fadeIn() const { return fadeInValue; }
    void setFadeIn(qreal value);
    qreal fadeOut() const { return fadeOutValue; }
    void setFadeOut(qreal value);

    quint8 step() const { return currentStep; }
    QWidget* currentScreen() const { return current; }
    QPropertyAnimation* fadeInAnimation() const { return fadeInAnim; }
    QPropertyAnimation* fadeOutAnimation() const { return fadeOutAnim; }

public Q_SLOTS:
    void fadeOutAnimFinished();
    void createUsbSelectDriveWidget();
    void createUsbManagerWidget();
    // A signal to end the program (a logout's SIGTERM or SIGHUP): it ends as the eject question's
    // "No" ends it, without asking, whatever is open.
    void endAtSignal(int signalNumber);

private:
    QPropertyAnimation* fadeInAnim;
    qreal fadeInValue;
    QPropertyAnimation* fadeOutAnim;
    qreal fadeOutValue;
    // Guarded: a screen may delete itself on close while appCore still points at it.
    QPointer<usbDriveSelectWidget> driveSelectScreen;
    QPointer<usbManagerWidget> managerScreen;
    QPointer<QWidget> current;
    quint8 currentStep;
    const platformServices platform;
};
