#pragma once

#include "widgets/sceneContainer.h"

#include <QColor>
#include <QString>

class graphicsCircleButton;

// Hosts one round picture button (the stick card's eject button), 35 pixels below the top.
class circleButtonContainer : public sceneContainer
{
    Q_OBJECT
public:
    // The button is as high as the parent widget (as the container itself without a parent).
    circleButtonContainer(QString iconPath, QColor colour, QString caption, QRect geometry,
                          QWidget* parent = nullptr);
    ~circleButtonContainer() override;

    graphicsCircleButton* getButton() const { return button; }

Q_SIGNALS:
    void released();

private:
    graphicsCircleButton* button;
};
