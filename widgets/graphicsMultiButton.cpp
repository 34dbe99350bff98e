/*
 * Draws the add/delete button and animates its change of look. setState points a 300 ms property
 * animation from the current rotateValue to 720 or 0, and each step writes rotateValue through
 * setRotateButton, which repaints. paint takes both the disc colour and the plus sign's angle from
 * that one value, so they move together; the caption and the emitted signal follow the state,
 * which changes at once.
 */
#include "widgets/graphicsMultiButton.h"

#include "widgets/paintedControlFont.h"

#include <QGraphicsSceneMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPropertyAnimation>

namespace {

constexpr qreal fullTurn = 720.0;
// 720 on the animated scale is 135 degrees on screen: the plus then stands as a cross.
constexpr qreal degreesPerStep = 0.1875;

// Blue (80, 134, 247) at the add look to red (253, 39, 38) at the delete look.
QColor colourForValue(qreal v, int alpha)
{
    // At 720 this gives (253, 39, 38) after truncation, and 0 gives the blue exactly; values in
    // between move each channel linearly.
    return QColor(int(80 + v / 4.14), int(134 - v / 7.65), int(247 - v / 3.45), alpha);
}

} // namespace

graphicsMultiButton::graphicsMultiButton(QStringList captionTexts, QRect rect, QGraphicsItem* parent)
    : graphicsRoundButton(rect, parent), rotateValue(0),
      rotateAnimation(new QPropertyAnimation(this, "rotateButton", this)), state(1),
      captions(std::move(captionTexts)), captionFont(paintedControlFont(50))
{
    rotateAnimation->setDuration(300);
    rotateAnimation->setEasingCurve(QEasingCurve::OutQuint);

    const int w = buttonRect.width();

    // For a 60 px wide box the disc radius is 25 and the shadow radius 29, 3 px lower and solid to
    // 20% of its radius.
    const int radius = (w - 10) / 2;
    buttonPath.addEllipse(QPointF(0, 0), radius, radius);

    const int shadowRadius = (w - 2) / 2;
    shadowPath.addEllipse(QPointF(0, 3), shadowRadius, shadowRadius);
    shadowGradient = QRadialGradient(QPointF(0, 3), shadowRadius);
    shadowGradient.setColorAt(0, QColor(0, 0, 0, 255));
    shadowGradient.setColorAt(0.2, QColor(0, 0, 0, 255));
    shadowGradient.setColorAt(1, QColor(0, 0, 0, 0));

    // Two bars 2 px thick and 20 px long crossing at the origin, so the rotation in paint turns
    // the sign about the disc's centre.
    const QPolygonF plus({QPointF(-1, -10), QPointF(1, -10), QPointF(1, -1), QPointF(10, -1), QPointF(10, 1),
                          QPointF(1, 1), QPointF(1, 10), QPointF(-1, 10), QPointF(-1, 1), QPointF(-10, 1),
                          QPointF(-10, -1), QPointF(-1, -1), QPointF(-1, -10)});
    plusPath.addPolygon(plus);
    plusPath.closeSubpath();
}

graphicsMultiButton::~graphicsMultiButton() = default;

void graphicsMultiButton::setState(int newState)
{
    if (newState != 0 && newState != 1)
        return;
    // Starting from the current value lets a reversal in mid-turn run back from where the sign
    // stands instead of jumping.
    rotateAnimation->setStartValue(rotateValue);
    state = newState;
    rotateAnimation->setEndValue(newState == 0 ? fullTurn : 0.0);
    // A turn already running keeps its clock and heads for the new end.
    rotateAnimation->start(QAbstractAnimation::KeepWhenStopped);
}

void graphicsMultiButton::setRotateButton(qreal value)
{
    rotateValue = value;
    update();
}

void graphicsMultiButton::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    painter->save();
    painter->setPen(Qt::NoPen);
    painter->setRenderHint(QPainter::Antialiasing, true);

    const int alpha = paintShadow(painter);

    painter->setBrush(colourForValue(rotateValue, alpha));
    painter->drawPath(buttonPath);

    painter->setOpacity(pressed ? 0.9 : 1);
    painter->setBrush(Qt::white);
    const qreal angle = rotateValue * degreesPerStep;
    painter->rotate(angle);
    painter->drawPath(plusPath);

    if (hover) {
        // The rotation is undone so the caption is drawn upright; captions.value gives an empty
        // caption when the list has no entry for the state.
        painter->rotate(-angle);
        const int w = buttonRect.width();
        const int hw = w / 2;
        const int hh = buttonRect.height() / 2;
        const QString caption = captions.value(state);
        painter->setFont(captionFont);
        painter->setOpacity(0.1);
        painter->setPen(Qt::black);
        painter->drawText(QRect(1 - hw, -hh - 1, w - 2, 11), Qt::AlignCenter, caption);
        painter->setOpacity(1);
        painter->setPen(colourForValue(rotateValue, 255));
        painter->drawText(QRect(-hw, -hh - 2, w, 11), Qt::AlignCenter, caption);
    }
    painter->restore();
}

void graphicsMultiButton::emitReleased()
{
    // The signal follows the state the button was last set to, whatever angle the sign shows.
    if (state == 0)
        Q_EMIT released_State0();
    else
        Q_EMIT released_State1();
}
