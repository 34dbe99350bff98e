/*
 * Places two round buttons at the container's horizontal centre and moves them between three
 * positions with a state machine: both hidden, only button 1 up, or only button 2 up. The
 * displayButton1, displayButton2 and hideButtons signals drive the transitions. Each transition
 * plays one parallel animation that slides both buttons to the positions the target state assigns.
 * The buttons' released signals are relayed as the container's own, and forceHoverLeave is passed
 * on to both buttons.
 */
#include "widgets/doubleCircleButtonsContainer.h"

#include "widgets/graphicsCircleButton.h"

#include <QGraphicsRectItem>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>
#include <QSignalTransition>
#include <QState>
#include <QStateMachine>

doubleCircleButtonsContainer::doubleCircleButtonsContainer(QString iconPath1, QString iconPath2,
                                                           QColor colour1, QColor colour2, QString caption1,
                                                           QString caption2, QRect geometry, QWidget* parent)
    : sceneContainer(geometry, parent), geometryRect(geometry), stateMachine(nullptr), button1(nullptr),
      button2(nullptr), hiddenY(120), shownY(40), slideAnimation(nullptr)
{
    button1 = new graphicsCircleButton(std::move(iconPath1), colour1, std::move(caption1),
                                       QRect(0, 0, 60, 78), rootItem);
    button2 = new graphicsCircleButton(std::move(iconPath2), colour2, std::move(caption2),
                                       QRect(0, 0, 60, 78), rootItem);
    // Where they wait until the state machine has started and hidden them.
    button1->setPos(geometry.width() / 2, 130);
    button2->setPos(geometry.width() / 2, 130);

    connect(button1, &graphicsCircleButton::released, this, &doubleCircleButtonsContainer::button1_released);
    connect(button2, &graphicsCircleButton::released, this, &doubleCircleButtonsContainer::button2_released);
    connect(this, &doubleCircleButtonsContainer::forceHoverLeave, button1,
            &graphicsCircleButton::forceHoverLeave);
    connect(this, &doubleCircleButtonsContainer::forceHoverLeave, button2,
            &graphicsCircleButton::forceHoverLeave);

    buttonList << button1 << button2;
    initStateMachine();
}

doubleCircleButtonsContainer::~doubleCircleButtonsContainer()
{
    // Nothing may move the buttons once the root item starts deleting them.
    stateMachine->stop();
    slideAnimation->stop();
}

void doubleCircleButtonsContainer::initStateMachine()
{
    auto* group = new QState();
    auto* bothHidden = new QState(group);
    auto* button1Shown = new QState(group);
    auto* button2Shown = new QState(group);

    const int x = geometryRect.width() / 2;
    // Each state sets the positions of both buttons, so entering it moves the button that leaves
    // as well as the one that arrives.
    bothHidden->assignProperty(button1, "pos", QPointF(x, hiddenY));
    bothHidden->assignProperty(button2, "pos", QPointF(x, hiddenY));
    button1Shown->assignProperty(button1, "pos", QPointF(x, shownY));
    button1Shown->assignProperty(button2, "pos", QPointF(x, hiddenY));
    button2Shown->assignProperty(button1, "pos", QPointF(x, hiddenY));
    button2Shown->assignProperty(button2, "pos", QPointF(x, shownY));

    // One animation per button, grouped so that both slide together over 300 ms. Because the group
    // is attached to every transition, it animates from the current positions to the values the
    // target state assigns.
    slideAnimation = new QParallelAnimationGroup(this);
    for (graphicsCircleButton* button : std::as_const(buttonList)) {
        auto* slide = new QPropertyAnimation(button, "pos", slideAnimation);
        slide->setDuration(300);
        slide->setEasingCurve(QEasingCurve::InOutQuart);
        slideAnimation->addAnimation(slide);
    }

    // On the group state, so that every trigger works from whichever state is current.
    group->addTransition(this, &doubleCircleButtonsContainer::displayButton1, button1Shown)
        ->addAnimation(slideAnimation);
    group->addTransition(this, &doubleCircleButtonsContainer::displayButton2, button2Shown)
        ->addAnimation(slideAnimation);
    group->addTransition(this, &doubleCircleButtonsContainer::hideButtons, bothHidden)
        ->addAnimation(slideAnimation);

    stateMachine = new QStateMachine(this);
    stateMachine->addState(group);
    // Entering the group enters bothHidden, so once the machine is running both buttons sit at y
    // 120.
    stateMachine->setInitialState(group);
    group->setInitialState(bothHidden);
    stateMachine->start();
}

void doubleCircleButtonsContainer::button1ToDisplay()
{
    // Raising the chosen button first keeps it drawn above the other while the two cross at the
    // same x during the slide.
    button1->setZValue(2);
    button2->setZValue(1);
    Q_EMIT displayButton1();
}

void doubleCircleButtonsContainer::button2ToDisplay()
{
    // Mirrors button1ToDisplay: button 2 gets z 2 and button 1 gets z 1 before the trigger is
    // emitted.
    button2->setZValue(2);
    button1->setZValue(1);
    Q_EMIT displayButton2();
}
