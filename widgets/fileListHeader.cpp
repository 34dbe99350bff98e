/*
 * Paints the file table's title bar as a scene item from geometry fixed at construction: a grey
 * box with its corner at the item's origin, the given separator lines, and each title in the
 * rectangle of the same index. Its hit shape is the whole box.
 */
#include "widgets/fileListHeader.h"

#include "widgets/paintedControlFont.h"

#include <QPainter>
#include <QPainterPath>

fileListHeader::fileListHeader(QStringList columnTitles, int headerWidth, int headerHeight,
                               QList<QRect> rects, QVector<QLine> lines, QGraphicsItem* parent)
    : QObject(nullptr), QGraphicsItem(parent), font(paintedControlFont(90)), width(headerWidth),
      height(headerHeight), separatorLines(std::move(lines)), textRects(std::move(rects)),
      titles(std::move(columnTitles))
{
    setCacheMode(QGraphicsItem::NoCache);
}

fileListHeader::~fileListHeader() = default;

QRectF fileListHeader::boundingRect() const
{
    return QRectF(0, 0, width, height);
}

QPainterPath fileListHeader::shape() const
{
    QPainterPath path;
    path.addRect(boundingRect());
    return path;
}

void fileListHeader::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    painter->save();
    // Replaces the opacity the scene sets from the item's effective opacity, so the bar always
    // paints solid.
    painter->setOpacity(1);
    painter->setPen(Qt::NoPen);
    painter->setBrush(QColor(120, 120, 120));
    painter->drawRect(boundingRect());

    painter->setPen(QColor(200, 200, 200));
    painter->drawLines(separatorLines);

    painter->setFont(font);
    painter->setPen(Qt::white);
    painter->setBrush(Qt::NoBrush);
    // Titles and rectangles pair by index; the extra entries of the longer list are not drawn.
    const qsizetype count = std::min(titles.size(), textRects.size());
    for (qsizetype i = 0; i < count; ++i)
        painter->drawText(textRects.at(i), Qt::AlignLeft | Qt::AlignVCenter, titles.at(i));
    painter->restore();
}
