#include "widgets/sceneContainer.h"

#include "widgets/customQGraphicsView.h"

#include <QGraphicsRectItem>
#include <QGraphicsScene>

sceneContainer::sceneContainer(QRect geometry, QWidget* parent)
    : QWidget(parent), scene(nullptr), view(nullptr), rootItem(nullptr)
{
    setGeometry(geometry);
    setStyleSheet(QStringLiteral("background-color: transparent;"));

    const QRectF sceneRect(0, 0, geometry.width(), geometry.height());
    scene = new QGraphicsScene(this);
    scene->setSceneRect(sceneRect);

    // No geometry for the view: shown, it takes its natural size, which is the scene's.
    view = new customQGraphicsView(1);
    view->setScene(scene);
    view->setParent(this);
    view->setAcceptDrops(true);
    view->setSceneRect(sceneRect);
    view->setRenderHints(QPainter::Antialiasing);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    connect(view, &customQGraphicsView::dropViewEvent, this, &sceneContainer::dropViewEvent);
    connect(view, &customQGraphicsView::enterViewEvent, this, &sceneContainer::enterViewEvent);
    connect(view, &customQGraphicsView::leaveViewEvent, this, &sceneContainer::leaveViewEvent);

    rootItem = new QGraphicsRectItem();
    rootItem->setZValue(1);
    scene->addItem(rootItem);
}

sceneContainer::~sceneContainer()
{
    // The hosted items go with the root item, before the scene and the view.
    delete rootItem;
}
