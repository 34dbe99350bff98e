/*
 * Holds an overlay's opacity, clamped to 0..1. It draws nothing at zero or while the window's blur
 * draws the content beneath, so the blur alone lays the overlay on top.
 */
#include "manager/dialogs/overlayFadeEffect.h"

#include "manager/dialogs/overlayBlurEffect.h"

#include <QWidget>

overlayFadeEffect::overlayFadeEffect(QWidget* fadedOverlay) : overlay(fadedOverlay) {}

void overlayFadeEffect::setOpacity(qreal value)
{
    fade = qBound(0.0, value, 1.0);
    update();
}

void overlayFadeEffect::draw(QPainter* painter)
{
    const QWidget* window = overlay->parentWidget();
    const auto* blur = window ? qobject_cast<const overlayBlurEffect*>(window->graphicsEffect()) : nullptr;
    if ((blur && blur->isDrawingContent()) || fade <= 0.0)
        return;
    drawSource(painter);
}
