/*
 * Draws one table row as a graphics item and tracks its mouse state. The background is chosen in
 * order: pressed or selected first, then hovered, then the stripe of the row's index. Separator
 * lines and cell texts are drawn over it. Press, move and release keep a pressed flag, and a
 * release that started with a press on the row emits released with the row's index. Whoever
 * handles that signal sets the selection back through setRowSelected, and hover events only switch
 * the hover tint.
 */
#include "widgets/configurationLineItem.h"

#include "app/logCategories.h"
#include "widgets/paintedControlFont.h"

#include <QGraphicsSceneMouseEvent>
#include <QPainter>
#include <QPointer>

namespace {

QColor stripeFor(int index)
{
    // Even indexes are white and odd ones light grey, so row 0 is white and row 1 grey.
    return index % 2 == 0 ? QColor(255, 255, 255) : QColor(245, 245, 245);
}

} // namespace

configurationLineItem::configurationLineItem(QStringList cellTexts, int rowIndex, int rowWidth, int rowHeight,
                                             QList<QRect> rects, QVector<QLine> lines, bool newRow,
                                             QGraphicsItem* parent)
    : QObject(nullptr), QGraphicsItem(parent), texts(std::move(cellTexts)), index(rowIndex),
      font(paintedControlFont(60)), width(rowWidth), height(rowHeight), pressed(false), hovered(false),
      selected(false), isNew(newRow), rowColour(stripeFor(rowIndex)), selectedColour(197, 222, 253),
      hoverColour(240, 247, 255), separatorLines(std::move(lines)), textRects(std::move(rects))
{
    qCDebug(lcWidgets) << " configurationLineItem CONSTRUCTOR" << texts;
    setAcceptHoverEvents(true);
    setCacheMode(QGraphicsItem::NoCache);
}

configurationLineItem::~configurationLineItem() = default;

void configurationLineItem::setIndex(int newIndex)
{
    index = newIndex;
    rowColour = stripeFor(newIndex);
    update();
}

void configurationLineItem::setCellText(int column, const QString& text)
{
    if (column < 0)
        return;
    // Pads with empty strings so a column past the end can be set: with two cells, column 4 adds
    // cells 2 to 4 and fills only the last.
    while (texts.size() <= column)
        texts.append(QString());
    texts[column] = text;
    update();
}

void configurationLineItem::setRowSelected(bool value)
{
    selected = value;
    update();
}

QRectF configurationLineItem::boundingRect() const
{
    return QRectF(0, 0, width, height);
}

QPainterPath configurationLineItem::shape() const
{
    QPainterPath path;
    path.addRect(boundingRect());
    return path;
}

void configurationLineItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    painter->save();
    painter->setOpacity(1);
    // Pressed or selected wins over hovered, which wins over the stripe; only the plain stripe is
    // drawn without an outline.
    if (pressed || selected) {
        painter->setPen(QColor(185, 215, 252));
        painter->setBrush(selectedColour);
    } else if (hovered) {
        painter->setPen(QColor(185, 215, 252));
        painter->setBrush(hoverColour);
    } else {
        painter->setPen(Qt::NoPen);
        painter->setBrush(rowColour);
    }
    painter->drawRect(boundingRect());

    painter->setPen(QColor(220, 220, 220, 150));
    painter->drawLines(separatorLines);

    painter->setFont(font);
    painter->setPen(isNew ? QColor(10, 50, 250) : QColor(Qt::black));
    painter->setBrush(Qt::NoBrush);
    // A row never has more cells drawn than the table has columns.
    const qsizetype cells = std::min(texts.size(), textRects.size());
    for (qsizetype i = 0; i < cells; ++i)
        painter->drawText(textRects.at(i), Qt::AlignLeft | Qt::AlignVCenter, texts.at(i));
    painter->restore();
}

void configurationLineItem::mousePressEvent(QGraphicsSceneMouseEvent*)
{
    pressed = true;
    update();
}

void configurationLineItem::mouseMoveEvent(QGraphicsSceneMouseEvent* event)
{
    // Dragging off the row cancels the press, so a release outside no longer counts as a click;
    // moving back onto the row does not restore it.
    if (pressed && !boundingRect().contains(event->pos())) {
        pressed = false;
        update();
    }
}

void configurationLineItem::mouseReleaseEvent(QGraphicsSceneMouseEvent*)
{
    // A release with no press still held on the row is ignored.
    if (!pressed)
        return;
    // The table may act on the click by deleting itself with its rows.
    const QPointer<configurationLineItem> alive(this);
    Q_EMIT released(index);
    // If a receiver deleted the row, none of its members may be touched any more.
    if (!alive)
        return;
    pressed = false;
    update();
}

void configurationLineItem::hoverEnterEvent(QGraphicsSceneHoverEvent*)
{
    hovered = true;
    update();
}

void configurationLineItem::hoverLeaveEvent(QGraphicsSceneHoverEvent*)
{
    hovered = false;
    update();
}
