/*
 * Puts one round button into the container's scene, centred across the width at y 35, and relays
 * its released signal as the container's own.
 */
#include "widgets/circleButtonContainer.h"

#include "widgets/graphicsCircleButton.h"

#include <QGraphicsRectItem>

circleButtonContainer::circleButtonContainer(QString iconPath, QColor colour, QString caption, QRect geometry,
                                             QWidget* parent)
    : sceneContainer(geometry, parent), button(nullptr)
{
    // Height comes from the parent if there is one, else from geometry; the width is fixed at 60.
    const int buttonHeight = parent ? parent->height() : geometry.height();
    button = new graphicsCircleButton(std::move(iconPath), colour, std::move(caption),
                                      QRect(0, 0, 60, buttonHeight), rootItem);
    button->setPos(geometry.width() / 2, 35);
    connect(button, &graphicsCircleButton::released, this, &circleButtonContainer::released);
}

circleButtonContainer::~circleButtonContainer() = default;
