#pragma once

#include <QGraphicsEffect>

// The fade of an overlay laid inside a window, which as a child has no window opacity. The
// window's overlayBlurEffect draws the overlay with it: while the blur draws the content beneath,
// the overlay draws nothing, and then the blur lays the overlay over it with this opacity.
class overlayFadeEffect : public QGraphicsEffect
{
    Q_OBJECT
public:
    // The overlay takes the effect over with setGraphicsEffect.
    explicit overlayFadeEffect(QWidget* overlay);

    qreal opacity() const { return fade; }
    void setOpacity(qreal value);

protected:
    void draw(QPainter* painter) override;

private:
    QWidget* overlay;
    qreal fade = 0.0;
};
