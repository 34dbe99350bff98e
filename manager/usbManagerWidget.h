#pragma once

#include "app/XML_Thread.h"

#include <QFont>
#include <QPalette>
#include <QRect>
#include <QWidget>

class QPropertyAnimation;

// The file manager over the chosen stick. This first form has its window only; its content
// follows with the stick card and the tabs.
class usbManagerWidget : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(qreal posY READ getPosY WRITE setPosY)
public:
    explicit usbManagerWidget(QWidget* parent = nullptr);
    ~usbManagerWidget() override;

    qreal getPosY() const { return posY; }
    void setPosY(qreal value);

Q_SIGNALS:
    void displaySelectUsbWidget();

private:
    XML_Thread xmlData;
    int windowWidth;
    int windowHeight;
    qreal posY;
    QPropertyAnimation* posYAnimation;
    QRect dropZoneRect;
    QFont dropMessageFont;
    QString dropMessage;
    QPalette dropZonePalette;
    QColor dropZoneColour;
};
