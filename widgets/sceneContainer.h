#pragma once

#include <QMimeData>
#include <QRect>
#include <QWidget>

class QGraphicsRectItem;
class QGraphicsScene;
class customQGraphicsView;

// A small transparent widget that shows painted items through its own scene and view. The view
// takes the scene's size (the application style sheet gives scroll areas no border) and passes
// drags on as the container's own signals. Every hosted item is a child of the root item.
class sceneContainer : public QWidget
{
    Q_OBJECT
public:
    sceneContainer(QRect geometry, QWidget* parent);
    ~sceneContainer() override;

    QGraphicsScene* getScene() const { return scene; }
    customQGraphicsView* getView() const { return view; }
    QGraphicsRectItem* getRootItem() const { return rootItem; }

Q_SIGNALS:
    void enterViewEvent(int side);
    void leaveViewEvent();
    void dropViewEvent(const QMimeData* data);

protected:
    QGraphicsScene* scene;
    customQGraphicsView* view;
    QGraphicsRectItem* rootItem;
};
