/*
 * Builds a two-part table: a header scene holding one fileListHeader bar at the top, and below it
 * a rows scene of configurationLineItem rows, each one line height below the one before. Column
 * offsets give the header and every row the same text rectangles and separator lines, so the cells
 * line up. Rows are added at the bottom and removed by index, with the rest shifted up and
 * re-indexed. The rows view grows with the row count until it fills the table, then scrolls. Drag
 * signals from both views are forwarded unchanged.
 */
#include "widgets/customListView.h"

#include "app/logCategories.h"
#include "widgets/configurationLineItem.h"
#include "widgets/customQGraphicsView.h"
#include "widgets/fileListHeader.h"

#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>

namespace {

constexpr int textInset = 5;

} // namespace

customListView::customListView(QStringList headers, QList<int> widths, QRect rect, QWidget* parent)
    : QWidget(parent), headerScene(nullptr), headerView(nullptr), headerRoot(nullptr), rowsScene(nullptr),
      rowsView(nullptr), rowsRoot(nullptr), geometryRect(rect), totalWidth(0), lineHeight(17)
{
    qCDebug(lcWidgets) << "\n 0:) --- customListView CONSTRUCTOR \n";
    const int line = int(lineHeight);

    QList<int> offsets;
    // Offsets are running sums: widths 100, 80 and 60 give offsets 0, 100 and 180 and a total of
    // 240.
    for (int width : std::as_const(widths)) {
        offsets.append(totalWidth);
        totalWidth += width;
    }
    // Header and rows always span at least the whole table.
    totalWidth = std::max(totalWidth, geometryRect.width());

    // Each text rect sits inside its column by textInset on both sides: a column at offset 100, 80
    // wide, gives x 105 and width 70.
    for (qsizetype i = 0; i < widths.size(); ++i)
        textRects.append(QRect(offsets.at(i) + textInset, 0, widths.at(i) - 2 * textInset, line));
    // Separators go only between columns, none before the first, so three columns give two lines.
    for (qsizetype i = 1; i < widths.size(); ++i)
        separatorLines.append(QLine(offsets.at(i), 0, offsets.at(i), line));

    headerScene = new QGraphicsScene(this);
    headerScene->setBackgroundBrush(QColor(255, 0, 0));
    headerView = new customQGraphicsView(0);
    headerView->setScene(headerScene);
    headerView->setParent(this);
    headerView->setAcceptDrops(true);
    connectDragSignals(headerView);
    headerView->setRenderHints(QPainter::Antialiasing);
    headerView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    headerView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    headerView->setBackgroundBrush(QColor(255, 0, 0));
    headerRoot = new QGraphicsRectItem();
    headerRoot->setZValue(1);
    headerScene->addItem(headerRoot);
    auto* header = new fileListHeader(headers, totalWidth, line, textRects, separatorLines, headerRoot);
    header->setPos(0, 0);
    // Sized to its scene outright: a natural size would be capped at a share of the screen.
    headerView->setGeometry(0, 0, totalWidth, line);

    rowsScene = new QGraphicsScene(this);
    rowsScene->setBackgroundBrush(Qt::white);
    rowsView = new customQGraphicsView(0);
    rowsView->setScene(rowsScene);
    rowsView->setParent(this);
    rowsView->setAcceptDrops(true);
    rowsView->setRenderHints(QPainter::Antialiasing);
    rowsView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    rowsView->setBackgroundBrush(Qt::white);
    connectDragSignals(rowsView);
    // Letting go of the slider only emits cancelAllSelection for the owner; the rows' own
    // selection is left as it is.
    connect(rowsView->verticalScrollBar(), &QScrollBar::sliderReleased, this,
            &customListView::cancelAllSelection);
    rowsRoot = new QGraphicsRectItem();
    rowsRoot->setZValue(1);
    rowsScene->addItem(rowsRoot);

    // It paints its whole area: what lies beneath (a shadow) need not be painted again with it.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setGeometry(rect);
    updateListGeometry();
}

// The root items, and with them the header and rows they parent, go here, before the scenes, which
// are child objects deleted later with the widget.
customListView::~customListView()
{
    delete rowsRoot;
    delete headerRoot;
    qCDebug(lcWidgets) << "\n 0:( --- customListView DESTRUCTOR";
}

void customListView::connectDragSignals(customQGraphicsView* view)
{
    connect(view, &customQGraphicsView::enterViewEvent, this, &customListView::enterViewEvent);
    connect(view, &customQGraphicsView::leaveViewEvent, this, &customListView::leaveViewEvent);
    connect(view, &customQGraphicsView::dropViewEvent, this, &customListView::dropViewEvent);
}

void customListView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(248, 248, 248));
    painter.drawRect(0, 0, geometryRect.width(), geometryRect.height());
}

void customListView::addLineItem(QStringList cells, bool isNew)
{
    const int line = int(lineHeight);
    const int index = int(lineItems.size());
    auto* row = new configurationLineItem(std::move(cells), index, totalWidth, line, textRects,
                                          separatorLines, isNew, rowsRoot);
    row->setZValue(index);
    connect(row, &configurationLineItem::released, this, &customListView::currentLineItemReleased);
    connect(row, &configurationLineItem::itemSelectionChange, this, &customListView::selectionChange);
    // The first row goes at y equal to one line height, under the header band, and each later row
    // one line below the last, so with 17-pixel lines row 3 sits at y 68.
    row->setPos(0, lineItems.isEmpty() ? line : lineItems.last()->y() + line);
    lineItems.append(row);
    updateListGeometry();
}

void customListView::removeLineItem(int index)
{
    removeLineItems({index});
}

void customListView::removeLineItems(QList<int> indexes)
{
    // Sorted and without duplicates, the indexes can be matched to rows in one pass; negative
    // indexes and indexes past the last row match nothing.
    std::sort(indexes.begin(), indexes.end());
    indexes.erase(std::unique(indexes.begin(), indexes.end()), indexes.end());
    QList<configurationLineItem*> kept;
    kept.reserve(lineItems.size());
    int removed = 0;
    auto next = indexes.cbegin();
    for (qsizetype i = 0; i < lineItems.size(); ++i) {
        configurationLineItem* row = lineItems.at(i);
        while (next != indexes.cend() && *next < i)
            ++next;
        if (next != indexes.cend() && *next == i) {
            // The row may be the one whose click is being handled: it goes once control returns
            // to the event loop, hidden and deaf until then so that no late click reaches the table.
            disconnect(row, nullptr, this, nullptr);
            row->hide();
            row->deleteLater();
            ++removed;
            continue;
        }
        // Each row below moves up and takes the stripe of its new place once, however many went.
        if (removed > 0) {
            // A row below two removed rows moves up two line heights (34 pixels with 17-pixel
            // lines) and takes its position in kept as its new index.
            row->moveBy(0, -lineHeight * removed);
            row->setIndex(int(kept.size()));
        }
        kept.append(row);
    }
    lineItems.swap(kept);
    updateListGeometry();
}

void customListView::clearSelection()
{
    for (configurationLineItem* row : std::as_const(lineItems))
        row->setRowSelected(false);
}

void customListView::updateLineItemContent(int index, int column, QString text)
{
    qCDebug(lcWidgets) << "customListView::updateLineItemContent() / indexToUpdate : " << index;
    // A row or column outside the table is ignored; the column limit is the number of text rects,
    // not the row's current cell count.
    if (index < 0 || index >= lineItems.size() || column < 0 || column >= textRects.size())
        return;
    lineItems.at(index)->setCellText(column, text);
}

QList<QStringList> customListView::getAllLineTexts() const
{
    QList<QStringList> all;
    all.reserve(lineItems.size());
    for (const configurationLineItem* row : lineItems)
        all.append(row->getTexts());
    return all;
}

void customListView::updateListGeometry()
{
    const int line = int(lineHeight);
    const int w = geometryRect.width();
    const int h = geometryRect.height();
    const int rowsHeight = line * int(lineItems.size());
    // The rows scene starts at y = line, matching where rows are placed, and is exactly as tall as
    // the rows.
    rowsScene->setSceneRect(0, line, w, rowsHeight);
    // While all rows fit below the header, the view shrinks to them with no scroll bar: in a table
    // 200 high with 17-pixel lines, 10 rows fit (170 <= 183), and the 11th (187) turns the bar on
    // and caps the view at 183.
    if (h - line >= rowsHeight) {
        rowsView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        rowsView->setGeometry(0, line, w, rowsHeight);
    } else {
        rowsView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        rowsView->setGeometry(0, line, w, h - line);
    }
}

void customListView::currentLineItemReleased(int releaseIndex)
{
    if (releaseIndex < 0 || releaseIndex >= lineItems.size())
        return;
    configurationLineItem* clicked = lineItems.at(releaseIndex);
    for (configurationLineItem* row : std::as_const(lineItems)) {
        if (row != clicked)
            row->setRowSelected(false);
    }
    // Clearing every other row first leaves at most one row selected; the clicked row flips, so a
    // second click deselects it.
    clicked->setRowSelected(!clicked->isRowSelected());
    // Emitted on the row's object; the connection made in addLineItem carries it on to
    // selectionChange with the same index.
    Q_EMIT clicked->itemSelectionChange(releaseIndex);
}
