#pragma once

#include "widgets/graphicsRoundButton.h"
#include <QColor>
#include <QFont>

#include <QPainterPath>
#include <QPixmap>
#include <QRect>
#include <QString>

// A round button with a picture on a coloured disc (eject, rename, send). Its caption shows
// while the pointer rests on it: above the disc, or below it for the eject picture.
class graphicsCircleButton : public graphicsRoundButton
{
    Q_OBJECT
public:
    graphicsCircleButton(QString iconPath, QColor colour, QString caption, QRect rect,
                         QGraphicsItem* parent = nullptr);
    ~graphicsCircleButton() override;

    bool isCaptionBelow() const { return captionBelow; }

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget = nullptr) override;

Q_SIGNALS:
    void released();

protected:
    void emitReleased() override;

private:
    QColor buttonColour;
    QPixmap icon;
    QString caption;
    QFont captionFont;
    bool captionBelow;
};
