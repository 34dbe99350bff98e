#pragma once

#include <QLine>
#include <QList>
#include <QMimeData>
#include <QRect>
#include <QStringList>
#include <QVector>
#include <QWidget>

class QGraphicsRectItem;
class QGraphicsScene;
class configurationLineItem;
class customQGraphicsView;

// The painted file table of a tab: a grey header bar of column titles over striped 17-pixel rows.
// A click selects a row and clears the others, a second click clears it again; the table reports
// the clicked row and leaves the meaning of the selection to its owner.
class customListView : public QWidget
{
    Q_OBJECT
public:
    // One title and one width in pixels per column; rect is the table's geometry in its parent.
    customListView(QStringList headers, QList<int> widths, QRect rect, QWidget* parent = nullptr);
    ~customListView() override;

    void addLineItem(QStringList cells, bool isNew);
    // An index past the last row removes nothing.
    void removeLineItem(int index);
    // Several rows at once: the rows below move up and are restriped once.
    void removeLineItems(QList<int> indexes);
    void clearSelection();
    void updateLineItemContent(int index, int column, QString text);
    QList<QStringList> getAllLineTexts() const;
    void updateListGeometry();

    int lineCount() const { return int(lineItems.size()); }
    configurationLineItem* lineItem(int index) const { return lineItems.value(index); }
    int getTotalWidth() const { return totalWidth; }
    QList<QRect> getTextRects() const { return textRects; }
    QVector<QLine> getSeparatorLines() const { return separatorLines; }
    customQGraphicsView* getHeaderView() const { return headerView; }
    customQGraphicsView* getRowsView() const { return rowsView; }

Q_SIGNALS:
    // The clicked row, whether it became selected or not.
    void selectionChange(int index);
    // The user let go of the vertical scroll bar's slider.
    void cancelAllSelection();
    void enterViewEvent(int side);
    void leaveViewEvent();
    void dropViewEvent(const QMimeData* data);

protected:
    void paintEvent(QPaintEvent* event) override;

private Q_SLOTS:
    void currentLineItemReleased(int releaseIndex);

private:
    void connectDragSignals(customQGraphicsView* view);

    QGraphicsScene* headerScene;
    customQGraphicsView* headerView;
    QGraphicsRectItem* headerRoot;
    QGraphicsScene* rowsScene;
    customQGraphicsView* rowsView;
    QGraphicsRectItem* rowsRoot;
    QRect geometryRect;
    QList<QRect> textRects;
    QVector<QLine> separatorLines;
    int totalWidth;
    double lineHeight;
    QList<configurationLineItem*> lineItems;
};
