#pragma once

#include "widgets/sceneContainer.h"

#include <QStringList>

class graphicsMultiButton;

// Hosts the add/delete button in the middle of its area.
class multiButtonContainer : public sceneContainer
{
    Q_OBJECT
public:
    // captions[0] for the delete look, captions[1] for the add look.
    multiButtonContainer(QStringList captions, QRect geometry, QWidget* parent = nullptr);
    ~multiButtonContainer() override;

    // The owner sets the button's state through it.
    graphicsMultiButton* multiButton;

Q_SIGNALS:
    void released_State0();
    void released_State1();
    // An input: the owner connects its own signal to it; it reaches the button.
    void forceHoverLeave(QObject* object);
};
