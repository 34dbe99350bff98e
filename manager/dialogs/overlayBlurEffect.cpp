#include "manager/dialogs/overlayBlurEffect.h"

#include "manager/dialogs/overlayFadeEffect.h"

#include <QPainter>
#include <QPixmap>
#include <QScopedValueRollback>
#include <QWidget>

overlayBlurEffect::overlayBlurEffect(QWidget* blurredWindow) : window(blurredWindow) {}

void overlayBlurEffect::draw(QPainter* painter)
{
    {
        const QScopedValueRollback<bool> content(drawingContent, true);
        QGraphicsBlurEffect::draw(painter);
    }
    // children() runs from the bottom of the stack to its top. Each overlay is drawn on a layer of
    // its own, laid with the overlay's fade as opacity.
    const qreal ratio = painter->device()->devicePixelRatioF();
    for (QObject* child : window->children()) {
        auto* overlay = qobject_cast<QWidget*>(child);
        const auto* fade = overlay ? qobject_cast<overlayFadeEffect*>(overlay->graphicsEffect()) : nullptr;
        if (!fade || !overlay->isVisible())
            continue;
        QPixmap layer(overlay->size() * ratio);
        layer.setDevicePixelRatio(ratio);
        layer.fill(Qt::transparent);
        overlay->render(&layer, QPoint(), QRegion(), QWidget::DrawChildren);
        painter->save();
        painter->setOpacity(fade->opacity());
        painter->drawPixmap(overlay->pos(), layer);
        painter->restore();
    }
}
