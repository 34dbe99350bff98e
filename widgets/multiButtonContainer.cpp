/*
 * Puts a 60 by 75 add/delete button on the root item with its origin, the centre of its box, at
 * the container's middle. It relays both release signals outward and passes the container's
 * forceHoverLeave signal inward.
 */
#include "widgets/multiButtonContainer.h"

#include "widgets/graphicsMultiButton.h"

#include <QGraphicsRectItem>

multiButtonContainer::multiButtonContainer(QStringList captions, QRect geometry, QWidget* parent)
    : sceneContainer(geometry, parent),
      multiButton(new graphicsMultiButton(std::move(captions), QRect(0, 0, 60, 75), rootItem))
{
    multiButton->setPos(geometry.width() / 2, geometry.height() / 2);
    connect(multiButton, &graphicsMultiButton::released_State0, this, &multiButtonContainer::released_State0);
    connect(multiButton, &graphicsMultiButton::released_State1, this, &multiButtonContainer::released_State1);
    connect(this, &multiButtonContainer::forceHoverLeave, multiButton, &graphicsMultiButton::forceHoverLeave);
}

multiButtonContainer::~multiButtonContainer() = default;
