#pragma once

#include <QColor>
#include <QFont>
#include <QGraphicsWidget>
#include <QPainterPath>
#include <QPixmap>
#include <QRadialGradient>
#include <QRect>
#include <QString>

// A round button with a picture on a coloured disc (eject, rename, send). Its caption shows
// while the pointer rests on it: above the disc, or below it for the eject picture.
class graphicsCircleButton : public QGraphicsWidget
{
    Q_OBJECT
public:
    graphicsCircleButton(QString iconPath, QColor colour, QString caption, QRect rect,
                         QGraphicsItem* parent = nullptr);
    ~graphicsCircleButton() override;

    bool isHovered() const { return hover; }
    bool isPressed() const { return pressed; }
    bool isCaptionBelow() const { return captionBelow; }

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget = nullptr) override;
    QRectF boundingRect() const override;
    QPainterPath shape() const override;

Q_SIGNALS:
    void released();

public Q_SLOTS:
    // Hover is ignored after a click until the dialog that the click opened has gone.
    void forceHoverLeave(QObject* unused);

protected:
    void hoverLeaveEvent(QGraphicsSceneHoverEvent* event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
    void hoverEnterEvent(QGraphicsSceneHoverEvent* event) override;

private:
    bool pressed;
    bool hover;
    QRect buttonRect;
    QPainterPath buttonPath;
    QPainterPath shadowPath;
    QRadialGradient shadowGradient;
    QColor buttonColour;
    QPixmap icon;
    QString caption;
    QFont captionFont;
    bool captionBelow;
    QRectF bounds;
    QPainterPath shapePath;
};
