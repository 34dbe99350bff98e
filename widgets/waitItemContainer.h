#pragma once

#include "widgets/sceneContainer.h"

class graphicsWaitIndicator;

// Hosts a small blue wait spinner, 35 pixels below the top; the spinner stops when it is deleted.
class waitItemContainer : public sceneContainer
{
    Q_OBJECT
public:
    waitItemContainer(QRect geometry, QWidget* parent = nullptr);
    ~waitItemContainer() override;

    graphicsWaitIndicator* getWaitIndicator() const { return waitIndicator; }

private:
    graphicsWaitIndicator* waitIndicator;
};
