#include "widgets/dropShadowEffect.h"

#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QPainter>

dropShadowEffect::dropShadowEffect(QObject* parent) : QGraphicsDropShadowEffect(parent) {}

void dropShadowEffect::draw(QPainter* painter)
{
    // Scaled or rotated paints (a grab at another scale) and sources that are not widgets go the
    // plain way: the kept picture is drawn only one to one.
    const QTransform transform = painter->worldTransform();
    if (transform.type() > QTransform::TxTranslate || sourceIsPixmap() || blurRadius() <= 0) {
        QGraphicsDropShadowEffect::draw(painter);
        return;
    }
    const QRectF source = sourceBoundingRect(Qt::LogicalCoordinates);
    const QRectF bounds = boundingRectFor(source);
    painter->drawPixmap(bounds.topLeft(),
                        shadowFor(source.size().toSize(), painter->device()->devicePixelRatio()));
    drawSource(painter);
}

QPixmap dropShadowEffect::shadowFor(const QSize& sourceSize, qreal pixelRatio)
{
    if (!shadow.isNull() && shadowSourceSize == sourceSize && shadow.devicePixelRatio() == pixelRatio &&
        shadowColor == color() && shadowBlurRadius == blurRadius() && shadowOffset == offset())
        return shadow;

    // The scene blurs the rectangle with the same filter as the plain effect blurs the widget.
    QGraphicsScene scene;
    auto* rectangle = scene.addRect(QRectF(QPointF(0, 0), sourceSize), Qt::NoPen, Qt::white);
    auto* effect = new QGraphicsDropShadowEffect; // the item owns its effect
    effect->setOffset(offset());
    effect->setColor(color());
    effect->setBlurRadius(blurRadius());
    rectangle->setGraphicsEffect(effect);

    const QRectF bounds = boundingRectFor(QRectF(QPointF(0, 0), sourceSize));
    QPixmap picture((bounds.size() * pixelRatio).toSize());
    picture.setDevicePixelRatio(pixelRatio);
    picture.fill(Qt::transparent);
    QPainter paint(&picture);
    scene.render(&paint, QRectF(QPointF(0, 0), bounds.size()), bounds);
    paint.end();

    shadow = picture;
    shadowSourceSize = sourceSize;
    shadowColor = color();
    shadowBlurRadius = blurRadius();
    shadowOffset = offset();
    return shadow;
}
