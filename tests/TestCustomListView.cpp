/*
 * Drives a customListView inside a throwaway top-level window. Each test builds a table with
 * makeTable and fills it with addRows or addLineItem. It then acts on the table with real mouse,
 * hover and drag events sent to the rows or header view's viewport. Checks cover both the line
 * items' own state and the pixels of the table's grab. Rows are 17 pixels high below a 17-pixel
 * header, so row k's middle is at viewport y 17k+8 and its band in the grab runs from y 17k+17 to
 * 17k+33. init and cleanup recreate the window around every test.
 */
#include "widgets/configurationLineItem.h"
#include "widgets/customListView.h"
#include "widgets/customQGraphicsView.h"

#include "support/paintedControlTesting.h"
#include "support/testMain.h"

#include <QPointer>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>

using namespace paintedControlTesting;

// The file table, filled, clicked and hovered through its rows view with real mouse events and
// read back from its own painting.
class TestCustomListView : public QObject
{
    Q_OBJECT
private:
    // Parent of each test's table. It is recreated in init and reset in cleanup, so deleting the
    // window also deletes whatever table a test left in it.
    std::unique_ptr<QWidget> window;

    // Expected fills for sameColour checks: white for even rows, stripe for odd rows, ground for
    // the table's area below the last row.
    const QColor white{255, 255, 255};
    const QColor stripe{245, 245, 245};
    const QColor ground{248, 248, 248};

    // Builds a table with one "Title i" column per entry of widths, at the given size inside the
    // window. The window is then shown so grabs and mouse events reach laid-out, painted views.
    // With the default widths the columns span 100+150+200 = 450 pixels.
    customListView* makeTable(int width, int height, QList<int> widths = {100, 150, 200})
    {
        QStringList titles;
        for (qsizetype i = 0; i < widths.size(); ++i)
            titles << QStringLiteral("Title %1").arg(i);
        // The table is a child of the window, so it goes when cleanup resets the window; only
        // deletedWithRowsPending deletes one itself.
        auto* table = new customListView(titles, widths, QRect(0, 0, width, height), window.get());
        window->show();
        // A failed exposure only warns, so a later pixel or event check is what fails instead.
        if (!QTest::qWaitForWindowExposed(window.get()))
            qWarning() << "window not exposed";
        return table;
    }

    // Appends count two-cell rows, none marked new. Numbering starts at the current line count, so
    // names stay unique across calls: after four rows, addRows(table, 1) adds {"r4", "b4"}.
    static void addRows(customListView* table, int count)
    {
        const int first = table->lineCount();
        for (int i = first; i < first + count; ++i)
            table->addLineItem({QStringLiteral("r%1").arg(i), QStringLiteral("b%1").arg(i)}, false);
    }

    // The middle of row k in the rows view's viewport (rows start below the header, at scene y 17).
    static QPoint rowPoint(int row, int x = 60) { return QPoint(x, 17 * row + 8); }

    // Mouse and hover events go to the viewport, the widget of a graphics view that receives them,
    // not to the view itself.
    static QWidget* rows(customListView* table) { return table->getRowsView()->viewport(); }

    // Reads the selection from each line item's own flag rather than from signals, listing indexes
    // in ascending order.
    static QList<int> selectedRows(customListView* table)
    {
        QList<int> selected;
        for (int i = 0; i < table->lineCount(); ++i) {
            if (table->lineItem(i)->isRowSelected())
                selected << i;
        }
        return selected;
    }

    // The colour of a text-free spot of row k in the table's own grab.
    static QColor rowColourAt(customListView* table, int row)
    {
        // Grab y is 17 for the header, plus 17·row, plus 8 to reach the band's middle. x 60 lies
        // past the short "rN" text in the first column. Example: in a three-row table, row 3 gives
        // y 76, below the last row, so the result is the ground colour.
        return grabImage(table).pixelColor(60, 17 * row + 25);
    }

    // Counts text pixels of row k that are clearly blue or clearly dark grey.
    static QPair<int, int> textInks(customListView* table, int row)
    {
        // One grab is taken, then every pixel of row k's 17-pixel band within x 0..94 (the first
        // column) is classed.
        const QImage image = grabImage(table);
        int blue = 0;
        int dark = 0;
        // Band from 17(k+1) to 17(k+2)−1; for row 2 that is y 51..67.
        for (int y = 17 * row + 17; y < 17 * row + 34; ++y) {
            for (int x = 0; x < 95; ++x) {
                const QColor c = image.pixelColor(x, y);
                // Blue exceeding red by more than 80 counts as blue ink. Otherwise, red below 120
                // with red and blue within 20 of each other counts as dark. White and stripe fills
                // have red near 245–255, so they count as neither.
                if (c.blue() - c.red() > 80)
                    ++blue;
                else if (c.red() < 120 && qAbs(c.red() - c.blue()) < 20)
                    ++dark;
            }
        }
        // First: the blue count. Second: the dark count.
        return {blue, dark};
    }

private Q_SLOTS:
    // Runs once, before any table is built or painted.
    void initTestCase() { useApplicationLook(); }

    void init()
    {
        window = std::make_unique<QWidget>();
        // 700 wide, so the 600-pixel table of the columns test fits inside the window.
        window->resize(700, 300);
    }

    void cleanup() { window.reset(); }

    // A 400-wide table is narrower than the 450 pixels of the default columns, and its total width
    // stays 450. A 600-wide table is wider, and its total follows the table to 600.
    void columns_data()
    {
        QTest::addColumn<int>("tableWidth");
        QTest::addColumn<int>("totalWidth");
        QTest::newRow("wider columns than table") << 400 << 450;
        QTest::newRow("table wider than columns") << 600 << 600;
    }

    void columns()
    {
        QFETCH(int, tableWidth);
        QFETCH(int, totalWidth);
        customListView* table = makeTable(tableWidth, 200);
        QCOMPARE(table->getTotalWidth(), totalWidth);
        // Each text rect starts 5 pixels into its column and is 10 pixels narrower. Column 1 spans
        // 100..250, giving QRect(105, 0, 140, 17). Separators sit on the inner boundaries 100 and
        // 250, with none after the last column.
        QCOMPARE(table->getTextRects(),
                 QList<QRect>({QRect(5, 0, 90, 17), QRect(105, 0, 140, 17), QRect(255, 0, 190, 17)}));
        QCOMPARE(table->getSeparatorLines(),
                 QVector<QLine>({QLine(100, 0, 100, 17), QLine(250, 0, 250, 17)}));
        // The table keeps the geometry it was given even when its columns are wider than it.
        QCOMPARE(table->geometry(), QRect(0, 0, tableWidth, 200));

        // Header: grey bar with light separators, cut at the table's edge, never the red ground.
        table->addLineItem({QString(), QString(), QString()}, false);
        // Grabbed after adding one empty row, so rows-area pixels from y 17 to 33 belong to that
        // row.
        const QImage image = grabImage(table);
        QVERIFY(sameColour(image.pixelColor(60, 2), QColor(120, 120, 120)));
        // x = tableWidth−1 checks that the grey bar reaches the table's right edge, both when the
        // columns overflow (400) and when they fall short (600).
        QVERIFY(sameColour(image.pixelColor(tableWidth - 1, 2), QColor(120, 120, 120)));
        QVERIFY(sameColour(image.pixelColor(100, 2), QColor(200, 200, 200), 40));
        QVERIFY(sameColour(image.pixelColor(250, 2), QColor(200, 200, 200), 40));
        // The row spans the whole table, its separators faint over white.
        QVERIFY(sameColour(image.pixelColor(tableWidth - 1, 25), white));
        // At grab y 25, inside the row, the column separator at x 100 must be a light grey: red
        // strictly between 210 and 250.
        const QColor rowSeparator = image.pixelColor(100, 25);
        QVERIFY(rowSeparator.red() < 250 && rowSeparator.red() > 210);
        // y 40 lies below the single row (17..33), so the ground shows there.
        QVERIFY(sameColour(image.pixelColor(60, 40), ground));
        // Every pixel across the header at y 8 is compared with pure red at tolerance 60.
        for (int x = 0; x < tableWidth; ++x)
            QVERIFY(!sameColour(image.pixelColor(x, 8), QColor(255, 0, 0), 60));
    }

    // With no rows, the text list is empty. Everything below the header, down to the bottom-right
    // pixel (299, 99), shows ground.
    void emptyTableShowsHeaderOverGround()
    {
        customListView* table = makeTable(300, 100);
        QCOMPARE(table->getAllLineTexts(), QList<QStringList>());
        const QImage image = grabImage(table);
        QVERIFY(sameColour(image.pixelColor(60, 2), QColor(120, 120, 120)));
        QVERIFY(sameColour(image.pixelColor(60, 30), ground));
        QVERIFY(sameColour(image.pixelColor(299, 99), ground));
    }

    // Counts pixels with red above 230 in the first column's text rect (x 5..94) of the header.
    // The bar itself is grey 120, so only title text can pass; more than 10 such pixels are
    // required.
    void headerTitlesAreWhite()
    {
        customListView* table = makeTable(450, 100);
        const QImage image = grabImage(table);
        int whiteInk = 0;
        for (int y = 0; y < 17; ++y) {
            for (int x = 5; x < 95; ++x)
                whiteInk += image.pixelColor(x, y).red() > 230 ? 1 : 0;
        }
        QVERIFY(whiteInk > 10);
    }

    // Rows sit 17 apart from scene y 17 and alternate white and stripe, starting with white at
    // index 0. Row 2's z value is 2.0. Colours are checked both as recorded on the items and as
    // painted.
    void rowsAreStriped()
    {
        customListView* table = makeTable(450, 200);
        addRows(table, 3);
        QCOMPARE(table->lineItem(0)->pos(), QPointF(0, 17));
        QCOMPARE(table->lineItem(1)->pos(), QPointF(0, 34));
        QCOMPARE(table->lineItem(2)->pos(), QPointF(0, 51));
        QCOMPARE(table->lineItem(2)->zValue(), 2.0);
        QCOMPARE(table->lineItem(0)->getRowColour(), white);
        QCOMPARE(table->lineItem(1)->getRowColour(), stripe);
        QCOMPARE(table->lineItem(2)->getRowColour(), white);
        QVERIFY(sameColour(rowColourAt(table, 0), white));
        QVERIFY(sameColour(rowColourAt(table, 1), stripe));
        QVERIFY(sameColour(rowColourAt(table, 2), white));
        // Below the last row the table's own ground shows.
        QCOMPARE(table->getRowsView()->geometry(), QRect(0, 17, 450, 51));
        // The rows view is 51 high for three rows, so rowColourAt for row 3 (grab y 76) falls
        // below it onto the table's ground.
        QVERIFY(sameColour(rowColourAt(table, 3), ground));
    }

    void newRowsAreBlue()
    {
        customListView* table = makeTable(450, 200);
        // Single-cell rows: only the first column holds text, which is where textInks looks.
        table->addLineItem({QStringLiteral("plain.qcf")}, false);
        table->addLineItem({QStringLiteral("old.qcf")}, false);
        table->addLineItem({QStringLiteral("NEW.qcf")}, true);
        QVERIFY(!table->lineItem(0)->isNewRow());
        QVERIFY(table->lineItem(2)->isNewRow());
        const auto plain = textInks(table, 0);
        // A plain row has dark ink and not a single blue pixel.
        QVERIFY(plain.second > 5);
        QCOMPARE(plain.first, 0);
        const auto marked = textInks(table, 2);
        QVERIFY(marked.first > 5);
        // Still blue after moving up into another stripe.
        table->removeLineItem(0);
        // After row 0 is removed, the new row sits at index 1, a stripe row, and its text is still
        // drawn blue.
        const auto moved = textInks(table, 1);
        QVERIFY(moved.first > 5);
    }

    void scrollBarOnlyWhenRowsDoNotFit()
    {
        // A 100-high table leaves 100 − 17 = 83 pixels for rows. That is room for four 17-pixel
        // rows (68) but not five (85).
        customListView* table = makeTable(200, 100);
        QScrollBar* bar = table->getRowsView()->verticalScrollBar();
        addRows(table, 4);
        QCOMPARE(table->getRowsView()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        // While the rows fit, the rows view shrinks to exactly their height: 4 × 17 = 68.
        QCOMPARE(table->getRowsView()->geometry(), QRect(0, 17, 200, 68));
        QVERIFY(!bar->isVisible());

        addRows(table, 1);
        // Five rows no longer fit, so the policy switches to always on and the view takes the
        // whole 83 pixels.
        QCOMPARE(table->getRowsView()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        QCOMPARE(table->getRowsView()->geometry(), QRect(0, 17, 200, 83));
        // The bar's visibility follows the policy change later, so it is polled.
        QTRY_VERIFY(bar->isVisible());
        // The bar runs in scene coordinates, from the first row's top at 17.
        QCOMPARE(bar->maximum() - bar->minimum(), 2);
        // At the end of the range, the bottom of row 4 (scene 17 + 85 = 102) maps inside the
        // viewport. The range of 2 is 85 pixels of rows minus the 83-pixel view.
        bar->setValue(bar->maximum());
        const QPoint lastBottom = table->getRowsView()->mapFromScene(QPointF(0, 17 + 85));
        QVERIFY(lastBottom.y() <= table->getRowsView()->viewport()->height());

        addRows(table, 1); // it stays on while the rows do not fit
        QCOMPARE(table->getRowsView()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        // Six rows take 102 pixels, so the range grows to 102 − 83 = 19.
        QCOMPARE(bar->maximum() - bar->minimum(), 19);

        // Removing the highest index first keeps index 4 valid for the second call. Back at four
        // rows, the bar turns off and the view returns to 68.
        table->removeLineItem(5);
        table->removeLineItem(4);
        QCOMPARE(table->getRowsView()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        QCOMPARE(table->getRowsView()->geometry(), QRect(0, 17, 200, 68));
    }

    void sliderReleaseCancelsSelection()
    {
        customListView* table = makeTable(200, 100);
        addRows(table, 8);
        // Row 1 is selected before the drag, to show that the slider's release leaves it selected
        // even though cancelAllSelection is emitted.
        QTest::mouseClick(rows(table), Qt::LeftButton, {}, rowPoint(1));
        QSignalSpy cancelled(table, &customListView::cancelAllSelection);
        QScrollBar* bar = table->getRowsView()->verticalScrollBar();
        QTRY_VERIFY(bar->isVisible());
        // Drag the slider by its handle, at the top of the bar below the up arrow.
        const QStyleOptionSlider option = [&] {
            QStyleOptionSlider o;
            o.initFrom(bar);
            o.orientation = Qt::Vertical;
            o.minimum = bar->minimum();
            o.maximum = bar->maximum();
            o.sliderPosition = bar->sliderPosition();
            o.sliderValue = bar->value();
            o.pageStep = bar->pageStep();
            o.singleStep = bar->singleStep();
            o.subControls = QStyle::SC_All;
            return o;
        }();
        const QRect handle =
            bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, bar);
        // Press on the handle's centre, move 10 pixels down, release there: a slider drag.
        // isSliderDown confirms that the press hit the handle and not the groove.
        QTest::mousePress(bar, Qt::LeftButton, {}, handle.center());
        QVERIFY(bar->isSliderDown());
        QTest::mouseMove(bar, handle.center() + QPoint(0, 10));
        QTest::mouseRelease(bar, Qt::LeftButton, {}, handle.center() + QPoint(0, 10));
        // Exactly one cancelAllSelection for the release, while the rows' own flags still show row
        // 1 selected.
        QCOMPARE(cancelled.count(), 1);
        QCOMPARE(selectedRows(table), QList<int>({1}));
    }

    void removingARowMovesTheRestUp()
    {
        customListView* table = makeTable(450, 200);
        addRows(table, 4);
        // QPointer lets the test watch the removed item's deletion after removeLineItem returns.
        QPointer<configurationLineItem> removed = table->lineItem(1);
        configurationLineItem* third = table->lineItem(2);
        table->removeLineItem(1);
        QCOMPARE(table->lineCount(), 3);
        // The former row 2 object itself moves to index 1 and to y 34, and takes the stripe colour
        // of its new place.
        QCOMPARE(table->lineItem(1), third);
        QCOMPARE(third->getIndex(), 1);
        QCOMPARE(third->pos(), QPointF(0, 34));
        QCOMPARE(table->lineItem(2)->pos(), QPointF(0, 51));
        QCOMPARE(table->lineItem(1)->getRowColour(), stripe);
        QCOMPARE(table->lineItem(2)->getRowColour(), white);
        QCOMPARE(table->getAllLineTexts(), QList<QStringList>({{"r0", "b0"}, {"r2", "b2"}, {"r3", "b3"}}));
        // Three rows remain, so the rows view is 51 high.
        QCOMPARE(table->getRowsView()->geometry(), QRect(0, 17, 450, 51));
        QVERIFY(sameColour(rowColourAt(table, 1), stripe));
        QVERIFY(sameColour(rowColourAt(table, 2), white));
        QVERIFY(sameColour(rowColourAt(table, 3), ground));

        // The removed row goes once control returns to the event loop.
        QVERIFY(!removed.isNull());
        QTRY_VERIFY(removed.isNull());

        QSignalSpy changed(table, &customListView::selectionChange);
        // A click at row 1's place now lands on the moved item (r2) and emits its new index, 1.
        QTest::mouseClick(rows(table), Qt::LeftButton, {}, rowPoint(1));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.at(0).at(0).toInt(), 1);
        QCOMPARE(selectedRows(table), QList<int>({1}));
    }

    void removingPastTheEndChangesNothing()
    {
        customListView* table = makeTable(450, 200);
        addRows(table, 2);
        const auto before = table->getAllLineTexts();
        // Index 2 is one past the last of two rows; 50 and −1 lie further out. All three calls
        // leave the texts and the 34-pixel view as they were.
        table->removeLineItem(2);
        table->removeLineItem(50);
        table->removeLineItem(-1);
        QCOMPARE(table->getAllLineTexts(), before);
        QCOMPARE(table->getRowsView()->geometry(), QRect(0, 17, 450, 34));
    }

    // Several rows at once, given in any order, twice or out of range: the others close up in
    // order, each with the index and stripe of its new place, and answer clicks there.
    void removingSeveralRowsAtOnce()
    {
        customListView* table = makeTable(450, 200);
        addRows(table, 8);
        QList<QPointer<configurationLineItem>> removed;
        for (int i : {1, 3, 6})
            removed << table->lineItem(i);
        // Order does not matter, index 1 given twice counts once, and −2 and 40 are ignored. Rows
        // 1, 3 and 6 go, leaving 8 − 3 = 5 rows, hence the 85-pixel view.
        table->removeLineItems({6, 1, 3, 1, -2, 40});
        QCOMPARE(table->getAllLineTexts(),
                 QList<QStringList>({{"r0", "b0"}, {"r2", "b2"}, {"r4", "b4"}, {"r5", "b5"}, {"r7", "b7"}}));
        // Each survivor is renumbered to its place i, moved to y 17(i+1) and striped by the parity
        // of i. Both the recorded state and the painting are checked.
        for (int i = 0; i < table->lineCount(); ++i) {
            QCOMPARE(table->lineItem(i)->getIndex(), i);
            QCOMPARE(table->lineItem(i)->pos(), QPointF(0, 17 * (i + 1)));
            QCOMPARE(table->lineItem(i)->getRowColour(), i % 2 == 0 ? white : stripe);
            QVERIFY(sameColour(rowColourAt(table, i), i % 2 == 0 ? white : stripe));
        }
        QCOMPARE(table->getRowsView()->geometry(), QRect(0, 17, 450, 85));
        // Right after removal the removed items still exist, only hidden; their deletion comes
        // later, through the event loop.
        for (const QPointer<configurationLineItem>& row : std::as_const(removed))
            QVERIFY(row && !row->isVisible());
        QTRY_VERIFY(
            std::all_of(removed.cbegin(), removed.cend(), [](const auto& row) { return row.isNull(); }));

        QSignalSpy changed(table, &customListView::selectionChange);
        // Place 3 now holds r5, and the click emits index 3, not its old index 5.
        QTest::mouseClick(rows(table), Qt::LeftButton, {}, rowPoint(3));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.at(0).at(0).toInt(), 3);
        QCOMPARE(selectedRows(table), QList<int>({3}));

        // An empty list removes nothing.
        table->removeLineItems({});
        QCOMPARE(table->lineCount(), 5);
        // Removing every row leaves a rows view of zero height.
        table->removeLineItems({0, 1, 2, 3, 4});
        QCOMPARE(table->lineCount(), 0);
        QCOMPARE(table->getRowsView()->geometry(), QRect(0, 17, 450, 0));
    }

    void rowRemovedWhilePressedOrHovered()
    {
        customListView* table = makeTable(450, 200);
        addRows(table, 3);
        QSignalSpy changed(table, &customListView::selectionChange);
        // The press marks row 1 pressed. The row is then removed while the button is still down.
        QTest::mousePress(rows(table), Qt::LeftButton, {}, rowPoint(1));
        QVERIFY(table->lineItem(1)->isRowPressed());
        table->removeLineItem(1);
        // The release lands where the next row now lies: it is no click on that row.
        QTest::mouseRelease(rows(table), Qt::LeftButton, {}, rowPoint(1));
        QCOMPARE(changed.count(), 0);
        QCOMPARE(selectedRows(table), QList<int>());

        // Two rows remain (r0 and r2). Hovering place 1 marks r2 hovered just before it is
        // removed.
        hoverMove(rows(table), rowPoint(1));
        QVERIFY(table->lineItem(1)->isRowHovered());
        table->removeLineItem(1);
        // Flushes the deferred deletion now, so the hover moves that follow run with the removed
        // item already gone.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Entering row 0 and then moving below the rows (row 3's place) must leave r0 not hovered.
        hoverMove(rows(table), rowPoint(0));
        hoverMove(rows(table), rowPoint(3));
        QVERIFY(!table->lineItem(0)->isRowHovered());
        QCOMPARE(table->getAllLineTexts(), QList<QStringList>({{"r0", "b0"}}));
    }

    void clicksToggleSingleSelection()
    {
        customListView* table = makeTable(450, 200);
        addRows(table, 3);
        QSignalSpy changed(table, &customListView::selectionChange);
        // Collects the index argument of every selectionChange, in emission order.
        auto indexes = [&] {
            QList<int> list;
            for (const QList<QVariant>& call : std::as_const(changed))
                list << call.at(0).toInt();
            return list;
        };

        QTest::mouseClick(rows(table), Qt::LeftButton, {}, rowPoint(0));
        QCOMPARE(selectedRows(table), QList<int>({0}));
        QTest::mouseClick(rows(table), Qt::LeftButton, {}, rowPoint(2));
        QCOMPARE(selectedRows(table), QList<int>({2}));
        // The selected row paints (197, 222, 253). Selecting row 2 deselected row 0, which is
        // white again.
        QVERIFY(sameColour(rowColourAt(table, 2), QColor(197, 222, 253)));
        QVERIFY(sameColour(rowColourAt(table, 0), white));
        // A second click on the selected row deselects it and still emits its index, giving 0, 2,
        // 2.
        QTest::mouseClick(rows(table), Qt::LeftButton, {}, rowPoint(2));
        QCOMPARE(selectedRows(table), QList<int>());
        QCOMPARE(indexes(), QList<int>({0, 2, 2}));

        // Hover paints the row light blue; the pointer leaving restores its stripe.
        hoverMove(rows(table), rowPoint(1));
        QVERIFY(table->lineItem(1)->isRowHovered());
        QVERIFY(sameColour(rowColourAt(table, 1), QColor(240, 247, 255)));
        // Row 3's place lies below the three rows, so the pointer leaves row 1.
        hoverMove(rows(table), rowPoint(3));
        QVERIFY(!table->lineItem(1)->isRowHovered());
        QVERIFY(sameColour(rowColourAt(table, 1), stripe));

        // Clearing from the owner emits nothing.
        QTest::mouseClick(rows(table), Qt::LeftButton, {}, rowPoint(1));
        // The click above was the fourth emission. clearSelection adds none, so the count stays at
        // 4.
        table->clearSelection();
        QCOMPARE(selectedRows(table), QList<int>());
        QCOMPARE(changed.count(), 4);
    }

    void pressMoveOffReleaseIsNoClick()
    {
        customListView* table = makeTable(450, 200);
        addRows(table, 3);
        // Row 0 is selected before the spy starts, so the test can show it is still the selection
        // afterwards.
        QTest::mouseClick(rows(table), Qt::LeftButton, {}, rowPoint(0));
        QSignalSpy changed(table, &customListView::selectionChange);
        QTest::mousePress(rows(table), Qt::LeftButton, {}, rowPoint(1));
        QVERIFY(table->lineItem(1)->isRowPressed());
        // While pressed, row 1 already paints the selection colour.
        QVERIFY(sameColour(rowColourAt(table, 1), QColor(197, 222, 253)));
        // Moving onto row 2 drops the pressed state, and moving back does not restore it. The
        // release on row 1 therefore emits nothing.
        QTest::mouseMove(rows(table), rowPoint(2));
        QVERIFY(!table->lineItem(1)->isRowPressed());
        QTest::mouseMove(rows(table), rowPoint(1));
        QTest::mouseRelease(rows(table), Qt::LeftButton, {}, rowPoint(1));
        QCOMPARE(changed.count(), 0);
        QCOMPARE(selectedRows(table), QList<int>({0}));
    }

    void cellTexts()
    {
        customListView* table = makeTable(450, 200);
        QCOMPARE(table->getAllLineTexts(), QList<QStringList>());
        table->addLineItem({"a", "b", "c"}, false);
        table->addLineItem({"d", "e", "f"}, true);
        table->addLineItem({"g"}, false);
        // Arguments are row, column, text: row 1's third cell becomes "renamed", even though that
        // row is marked new.
        table->updateLineItemContent(1, 2, QStringLiteral("renamed"));
        QCOMPARE(table->getAllLineTexts(),
                 QList<QStringList>({{"a", "b", "c"}, {"d", "e", "renamed"}, {"g"}}));
        // A short row grows to the column it is given; calls outside the table change nothing.
        table->updateLineItemContent(2, 1, QStringLiteral("h"));
        // Row 3 and row −1 do not exist. Column 3 lies outside the table's three columns, although
        // it would extend row 0 by one cell just as column 1 extended row 2 from {g} to {g, h}.
        // All three calls change nothing.
        table->updateLineItemContent(3, 0, QStringLiteral("x"));
        table->updateLineItemContent(-1, 0, QStringLiteral("x"));
        table->updateLineItemContent(0, 3, QStringLiteral("x"));
        QCOMPARE(table->getAllLineTexts(),
                 QList<QStringList>({{"a", "b", "c"}, {"d", "e", "renamed"}, {"g", "h"}}));
        // A row with more cells than columns draws only what fits.
        table->addLineItem({"1", "2", "3", "4", "5"}, false);
        // All five cells are kept as texts although only three columns exist; painting such a row
        // only has to produce a grab.
        QCOMPARE(table->getAllLineTexts().last().size(), 5);
        QVERIFY(!grabImage(table).isNull());
    }

    void dragsAreForwarded_data()
    {
        QTest::addColumn<bool>("overHeader");
        QTest::newRow("rows view") << false;
        QTest::newRow("header view") << true;
    }

    void dragsAreForwarded()
    {
        QFETCH(bool, overHeader);
        // Two columns, 60 and 40 wide, fill a 100-wide table, so the tested view is 100 wide.
        customListView* table = makeTable(100, 100, {60, 40});
        addRows(table, 2);
        customQGraphicsView* view = overHeader ? table->getHeaderView() : table->getRowsView();
        QCOMPARE(view->getForcedSide(), 0);
        QCOMPARE(view->width(), 100);
        QStringList order;
        // The lambdas append to order, so the sequence of enter, leave and drop reports can be
        // compared at the end.
        connect(table, &customListView::enterViewEvent, this,
                [&](int side) { order << QStringLiteral("enter %1").arg(side); });
        connect(table, &customListView::leaveViewEvent, this, [&] { order << QStringLiteral("leave"); });
        connect(table, &customListView::dropViewEvent, this, [&](const QMimeData* data) {
            order << QStringLiteral("drop ") + data->urls().value(0).fileName();
        });
        // Drag data carrying one file URL; the drop handler records that URL's file name.
        const auto data = fileDragData({QStringLiteral("/tmp/shape.shp")});
        // Entering at x 50 reports side −1 and at x 51 reports side 1, so the side changes between
        // those two points of the 100-wide view. The move to x 10 adds no report, and the drop is
        // followed by a leave.
        QVERIFY(dragEnter(view->viewport(), QPoint(50, 5), data.get()));
        QVERIFY(dragLeave(view->viewport()));
        QVERIFY(dragEnter(view->viewport(), QPoint(51, 5), data.get()));
        QVERIFY(dragMove(view->viewport(), QPoint(10, 5), data.get()));
        QVERIFY(drop(view->viewport(), QPoint(10, 5), data.get()));
        QCOMPARE(order, QStringList({"enter -1", "leave", "enter 1", "drop shape.shp", "leave"}));
    }

    // A row is removed, and the table is deleted before the event loop runs. The removed item is
    // already gone once delete returns, and the final flush then delivers whatever deferred
    // deletion was still queued.
    void deletedWithRowsPending()
    {
        customListView* table = makeTable(450, 200);
        addRows(table, 3);
        QPointer<configurationLineItem> removed = table->lineItem(0);
        table->removeLineItem(0);
        delete table;
        QVERIFY(removed.isNull());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

TILLVANE_TEST_MAIN(TestCustomListView)
#include "TestCustomListView.moc"
