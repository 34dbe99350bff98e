#pragma once

#include <QFont>
#include <QGraphicsWidget>
#include <QPainterPath>
#include <QRadialGradient>
#include <QRect>
#include <QStringList>

class QPropertyAnimation;

// The round add/delete button: a blue disc with a white plus sign that turns into a red cross.
// The caption of the current state shows above the disc while the pointer rests on it.
class graphicsMultiButton : public QGraphicsWidget
{
    Q_OBJECT
    Q_PROPERTY(qreal rotateButton READ getRotateButton WRITE setRotateButton)
public:
    // captions[0] belongs to the delete look (state 0), captions[1] to the add look (state 1).
    graphicsMultiButton(QStringList captions, QRect rect, QGraphicsItem* parent = nullptr);
    ~graphicsMultiButton() override;

    // 0 turns to the delete look, 1 back to the add look; other values are ignored.
    void setState(int newState);
    int getState() const { return state; }

    qreal getRotateButton() const { return rotateValue; }
    void setRotateButton(qreal value);

    bool isHovered() const { return hover; }
    bool isPressed() const { return pressed; }

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget = nullptr) override;
    QRectF boundingRect() const override;
    QPainterPath shape() const override;

Q_SIGNALS:
    void released_State0();
    void released_State1();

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
    qreal rotateValue;
    QPropertyAnimation* rotateAnimation;
    bool pressed;
    QRect buttonRect;
    QPainterPath buttonPath;
    QPainterPath plusPath;
    QPainterPath shadowPath;
    QRadialGradient shadowGradient;
    int state;
    bool hover;
    QStringList captions;
    QFont captionFont;
    QRectF bounds;
    QPainterPath shapePath;
};
