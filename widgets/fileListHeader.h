/*
 * Declares a title bar item whose size, lines, title boxes and titles are fixed at construction
 * and never changed by the item.
 */
#pragma once

#include <QFont>
#include <QGraphicsItem>
#include <QLine>
#include <QList>
#include <QObject>
#include <QRect>
#include <QStringList>
#include <QVector>

// The grey title bar of the file table, with the same columns as its rows.
class fileListHeader : public QObject, public QGraphicsItem
{
    Q_OBJECT
    Q_INTERFACES(QGraphicsItem)
public:
    // The box is width by height with its top left at the origin; lines and rects are in item
    // coordinates, rect i framing title i.
    fileListHeader(QStringList titles, int width, int height, QList<QRect> textRects,
                   QVector<QLine> separatorLines, QGraphicsItem* parent = nullptr);
    ~fileListHeader() override;

    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget = nullptr) override;

private:
    QFont font;
    int width;
    int height;
    QVector<QLine> separatorLines;
    QList<QRect> textRects;
    QStringList titles;
};
