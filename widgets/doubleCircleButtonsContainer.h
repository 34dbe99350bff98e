#pragma once

#include "widgets/sceneContainer.h"

#include <QColor>
#include <QList>
#include <QString>

class QParallelAnimationGroup;
class QStateMachine;
class graphicsCircleButton;

// Hosts two round picture buttons (rename and send) that slide up into view one at a time and
// slide down out of it again, both together over 300 ms. Three states: both hidden (y 120),
// button 1 shown (y 40) and button 2 shown; each trigger works from any state.
class doubleCircleButtonsContainer : public sceneContainer
{
    Q_OBJECT
public:
    doubleCircleButtonsContainer(QString iconPath1, QString iconPath2, QColor colour1, QColor colour2,
                                 QString caption1, QString caption2, QRect geometry,
                                 QWidget* parent = nullptr);
    ~doubleCircleButtonsContainer() override;

    graphicsCircleButton* getButton1() const { return button1; }
    graphicsCircleButton* getButton2() const { return button2; }

Q_SIGNALS:
    void button1_released();
    void button2_released();
    // The three triggers of the state machine; the owner connects its "hide" signal to hideButtons().
    void displayButton1();
    void displayButton2();
    void hideButtons();
    // An input: the owner connects its own signal to it; it reaches both buttons.
    void forceHoverLeave(QObject* object);

public Q_SLOTS:
    // Raise the chosen button above the other, then show it.
    void button1ToDisplay();
    void button2ToDisplay();

private:
    void initStateMachine();

    QRect geometryRect;
    QStateMachine* stateMachine;
    graphicsCircleButton* button1;
    graphicsCircleButton* button2;
    QList<graphicsCircleButton*> buttonList;
    int hiddenY;
    int shownY;
    QParallelAnimationGroup* slideAnimation;
};
