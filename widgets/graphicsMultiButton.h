#pragma once

#include "widgets/graphicsRoundButton.h"
#include <QFont>

#include <QPainterPath>
#include <QRect>
#include <QStringList>

class QPropertyAnimation;

// The round add/delete button: a blue disc with a white plus sign that turns into a red cross.
// The caption of the current state shows above the disc while the pointer rests on it.
class graphicsMultiButton : public graphicsRoundButton
{
    Q_OBJECT
    Q_PROPERTY(qreal rotateButton READ getRotateButton WRITE setRotateButton)
public:
    // captions[0] belongs to the delete look (state 0), captions[1] to the add look (state 1).
    graphicsMultiButton(QStringList captions, QRect rect, QGraphicsItem* parent = nullptr);
    ~graphicsMultiButton() override;

    // 0 turns to the delete look, 1 back to the add look; other values are ignored.
    void setState(int newState);
    int getState() const { return state; }

    qreal getRotateButton() const { return rotateValue; }
    void setRotateButton(qreal value);

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget = nullptr) override;

Q_SIGNALS:
    void released_State0();
    void released_State1();

protected:
    void emitReleased() override;

private:
    qreal rotateValue;
    QPropertyAnimation* rotateAnimation;
    QPainterPath plusPath;
    int state;
    QStringList captions;
    QFont captionFont;
};
