#pragma once

#include <QGraphicsBlurEffect>

// The blur that a window wears under its overlays. The overlays are children of the window, so a
// plain blur would blur them with it: this one blurs the window's content without them, then lays
// them on top, sharp, each with its fade (overlayFadeEffect), in their stacking order.
class overlayBlurEffect : public QGraphicsBlurEffect
{
    Q_OBJECT
public:
    // The window takes the effect over with setGraphicsEffect.
    explicit overlayBlurEffect(QWidget* window);

    // True while the window's content is drawn for the blur: an overlay draws nothing then.
    bool isDrawingContent() const { return drawingContent; }

protected:
    void draw(QPainter* painter) override;

private:
    QWidget* window;
    bool drawingContent = false;
};
