#pragma once

#include <QColor>
#include <QFont>
#include <QGraphicsItem>
#include <QLine>
#include <QList>
#include <QObject>
#include <QRect>
#include <QStringList>
#include <QVector>

// One 17-pixel row of the file table: striped by its index, light blue while hovered, blue while
// pressed or selected, and with blue text when it stands for a newly added file.
class configurationLineItem : public QObject, public QGraphicsItem
{
    Q_OBJECT
    Q_INTERFACES(QGraphicsItem)
public:
    configurationLineItem(QStringList texts, int index, int width, int height, QList<QRect> textRects,
                          QVector<QLine> separatorLines, bool isNew, QGraphicsItem* parent = nullptr);
    ~configurationLineItem() override;

    int getIndex() const { return index; }
    // A new index also gives the row the stripe of its new place.
    void setIndex(int newIndex);
    QStringList getTexts() const { return texts; }
    void setCellText(int column, const QString& text);
    bool isRowSelected() const { return selected; }
    void setRowSelected(bool value);
    bool isRowPressed() const { return pressed; }
    bool isRowHovered() const { return hovered; }
    bool isNewRow() const { return isNew; }
    QColor getRowColour() const { return rowColour; }

    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget = nullptr) override;

Q_SIGNALS:
    void released(int index);
    // Emitted by the table on the row's behalf once a click has toggled the row.
    void itemSelectionChange(int index);

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
    void hoverEnterEvent(QGraphicsSceneHoverEvent* event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent* event) override;

private:
    QStringList texts;
    int index;
    QFont font;
    int width;
    int height;
    bool pressed;
    bool hovered;
    bool selected;
    bool isNew;
    QColor rowColour;
    QColor selectedColour;
    QColor hoverColour;
    QVector<QLine> separatorLines;
    QList<QRect> textRects;
};
