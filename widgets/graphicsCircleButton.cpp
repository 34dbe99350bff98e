/*
 * Draws a round button on the shared round-button base: the base's shadow, then the disc in the
 * button's colour at the alpha that step returns, then the picture, then the caption while
 * hovered. The constructor fills the disc path, shadow path and gradient that the base's
 * paintShadow reads. emitReleased answers the base's release hook with the single released signal.
 */
#include "widgets/graphicsCircleButton.h"

#include "widgets/paintedControlFont.h"

#include <QGraphicsSceneMouseEvent>
#include <QPainter>
#include <QPointer>

graphicsCircleButton::graphicsCircleButton(QString iconPath, QColor colour, QString captionText, QRect rect,
                                           QGraphicsItem* parent)
    : graphicsRoundButton(rect, parent), buttonColour(colour), icon(iconPath),
      caption(std::move(captionText)), captionFont(paintedControlFont(30)),
      // The eject button sits at the top of the stick card: its caption goes below the disc.
      captionBelow(iconPath.contains(QStringLiteral("EjectUsb.png")))
{
    const int w = buttonRect.width();
    // The disc is 5 px inside the box's width: w = 40 gives radius 15; the shadow, radius w/2,
    // sits 3 px lower and stays solid to 40% of its radius before fading.
    const int radius = (w - 10) / 2;
    buttonPath.addEllipse(QPointF(0, 0), radius, radius);

    const int shadowRadius = w / 2;
    shadowPath.addEllipse(QPointF(0, 3), shadowRadius, shadowRadius);
    shadowGradient = QRadialGradient(QPointF(0, 3), shadowRadius);
    shadowGradient.setColorAt(0, QColor(0, 0, 0, 255));
    shadowGradient.setColorAt(0.4, QColor(0, 0, 0, 255));
    shadowGradient.setColorAt(1, QColor(0, 0, 0, 0));
}

graphicsCircleButton::~graphicsCircleButton() = default;

void graphicsCircleButton::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    painter->save();
    painter->setPen(Qt::NoPen);
    painter->setRenderHint(QPainter::Antialiasing, true);

    const int alpha = paintShadow(painter);

    QColor disc = buttonColour;
    disc.setAlpha(alpha);
    painter->setBrush(disc);
    painter->drawPath(buttonPath);

    painter->setOpacity(pressed ? 0.9 : 1);
    const int x0 = int(bounds.x());
    // x0 is the box's left edge, -w/2 after truncation, and serves both axes, so a picture w
    // pixels square sits centred on the disc.
    painter->drawPixmap(x0, x0, icon);

    if (hover) {
        const int w = buttonRect.width();
        const int hw = w / 2;
        const int hh = buttonRect.height() / 2;
        // hb takes the odd pixel: h = 75 gives hh 37 and hb 38, matching the box from -37 to 38;
        // the shadow text has the same centre as the caption, 1 px lower.
        const int hb = buttonRect.height() - hh;
        const QRect shadowRect =
            captionBelow ? QRect(1 - hw, hb - 10, w - 2, 11) : QRect(1 - hw, -hh + 1, w - 2, 11);
        const QRect textRect = captionBelow ? QRect(-hw, hb - 11, w, 11) : QRect(-hw, -hh, w, 11);
        painter->setFont(captionFont);
        painter->setOpacity(0.1);
        painter->setPen(Qt::black);
        painter->drawText(shadowRect, Qt::AlignCenter, caption);
        painter->setOpacity(1);
        QColor text = buttonColour;
        text.setAlpha(255);
        painter->setPen(text);
        painter->drawText(textRect, Qt::AlignCenter, caption);
    }
    painter->restore();
}

void graphicsCircleButton::emitReleased()
{
    Q_EMIT released();
}
