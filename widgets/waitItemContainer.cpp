/*
 * Puts a size-0, 30 px spinner in the add button's blue on the root item, horizontally centred; it
 * is deleted with the root item.
 */
#include "widgets/waitItemContainer.h"

#include "widgets/graphicsWaitIndicator.h"

#include <QGraphicsRectItem>

waitItemContainer::waitItemContainer(QRect geometry, QWidget* parent)
    : sceneContainer(geometry, parent),
      waitIndicator(new graphicsWaitIndicator(0, QColor(80, 134, 247), rootItem))
{
    waitIndicator->setPos(geometry.width() / 2, 35);
}

waitItemContainer::~waitItemContainer() = default;
