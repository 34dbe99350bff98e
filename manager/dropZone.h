#pragma once

#include <QColor>
#include <QFont>
#include <QObject>
#include <QPalette>
#include <QPointer>
#include <QPropertyAnimation>
#include <QRect>
#include <QString>

class QDragEnterEvent;
class QDragLeaveEvent;
class QDragMoveEvent;
class QDropEvent;
class QPainter;
class QWidget;

// The feedback of a drag over a window: the window's content slides a whole width away from the
// side the drag came in on (posY, animated), uncovering a dotted zone with the drop message,
// while the window's background turns blue. The window moves its content by slid's steps and calls paint
// from its paintEvent.
class dropZone : public QObject
{
    Q_OBJECT
    Q_PROPERTY(qreal posY READ getPosY WRITE setPosY)
public:
    // A child of the window it covers; its palette is the one the zone tints.
    dropZone(QWidget* covered, const QString& message);
    ~dropZone() override;

    qreal getPosY() const { return posY; }
    // Truncated to whole pixels; slid tells the step from the previous write.
    void setPosY(qreal value);
    // -1 left, 1 right, 0 before the first drag.
    int side() const { return dragDirection; }
    QPropertyAnimation* slide() const { return posYAnimation; }

    // The slide out towards side (-1 left, 1 right), and back.
    void startDragDropEnterAnim(int side);
    void startDragDropLeaveAnim();

    // The drag events' share: what a window's overrides do besides reading the drop.
    void dragEntered(QDragEnterEvent* event);
    void dragMoved(QDragMoveEvent* event);
    void dragLeft(QDragLeaveEvent* event);
    void dropped(QDropEvent* event);

    // Draws the zone, as far uncovered as the slide is, with a painter on the window.
    void paint(QPainter& painter);

Q_SIGNALS:
    void slid(int step);

private:
    QWidget* const covered;
    int posY = 0;
    // posY at the previous write.
    int lastPosY = 0;
    int dragDirection = 0;
    // A child of the window beside the zone; gone with whichever goes first.
    QPointer<QPropertyAnimation> posYAnimation;
    QRect dropZoneRect;
    QFont dropMessageFont;
    QString dropMessage;
    QPalette dropZonePalette;
    QColor dropZoneColour;
};
