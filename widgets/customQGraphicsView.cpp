/*
 * Turns the view's drag events into three signals and accepts every drag, so the scene never
 * handles them; entry reports a side, and both leave and drop end in leaveViewEvent.
 */
#include "widgets/customQGraphicsView.h"

#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QPointer>

customQGraphicsView::customQGraphicsView(int side, QWidget* parent) : QGraphicsView(parent), forcedSide(side)
{
}

customQGraphicsView::~customQGraphicsView() = default;

void customQGraphicsView::dragEnterEvent(QDragEnterEvent* event)
{
    int side = forcedSide;
    if (side == 0)
        side = event->position().x() > width() / 2 ? 1 : -1;
    event->acceptProposedAction();
    Q_EMIT enterViewEvent(side);
}

void customQGraphicsView::dragMoveEvent(QDragMoveEvent* event)
{
    event->acceptProposedAction();
}

void customQGraphicsView::dragLeaveEvent(QDragLeaveEvent* event)
{
    event->accept();
    Q_EMIT leaveViewEvent();
}

void customQGraphicsView::dropEvent(QDropEvent* event)
{
    // A receiver of the drop may delete the view's owner.
    const QPointer<customQGraphicsView> alive(this);
    Q_EMIT dropViewEvent(event->mimeData());
    event->acceptProposedAction();
    if (alive)
        Q_EMIT leaveViewEvent();
}
