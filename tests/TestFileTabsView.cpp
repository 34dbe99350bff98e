/*
 * Builds a fileTabsView over a fileTabs model and an XML_Thread text source on a plain window of
 * fixed size, and checks what the view puts on it. init makes a new window, model and text source
 * for each test, with the view as a child of the window. cleanup resets the window first, so the
 * view is gone before the model and texts it was built on. The tests cover the tab widget's place,
 * the record count in the captions, how a table is bound with its shadow backing, and the dots
 * that mark new files on other tabs.
 */
#include "manager/tabs/fileTabsView.h"

#include "app/XML_Thread.h"
#include "manager/customTabWidget.h"
#include "manager/fileAddedIndicator.h"
#include "manager/tabs/fileTabs.h"
#include "widgets/configurationLineItem.h"
#include "widgets/customListView.h"

#include "support/testMain.h"

#include <QGraphicsDropShadowEffect>

// The five tabs as the window shows them, on a plain window: captions that count the records,
// tables bound to the model's rows over their own shadow, and the dots of new files.
class TestFileTabsView : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<QWidget> window;
    std::unique_ptr<fileTabs> model;
    std::unique_ptr<XML_Thread> texts;
    fileTabsView* view = nullptr;

    // Files are named field0.shp, field1.shp and so on, and every row has the same date cell, so a
    // row's cells can be predicted from its index.
    void addShapeFiles(int count)
    {
        for (int i = 0; i < count; ++i) {
            const QFileInfo file(QStringLiteral("/media/STICK/shp/field%1.shp").arg(i));
            model->shpTab.append(file, {file.fileName(), QStringLiteral("01/01/2026 - 10:00")}, false);
        }
    }

private Q_SLOTS:
    void init()
    {
        window = std::make_unique<QWidget>();
        window->resize(880, 650);
        model = std::make_unique<fileTabs>();
        texts = std::make_unique<XML_Thread>();
        // The first rectangle becomes the tab widget's geometry and the second the geometry of
        // each table inside a page.
        view =
            new fileTabsView(*model, *texts, QRect(10, 110, 860, 470), QRect(80, 40, 700, 357), window.get());
    }
    void cleanup()
    {
        window.reset();
        model.reset();
        texts.reset();
    }

    void fivePagesOnTheWindow()
    {
        customTabWidget* tabs = view->tabs();
        QCOMPARE(tabs->parentWidget(), window.get());
        QCOMPARE(view->parent(), window.get());
        QCOMPARE(tabs->count(), int(fileTabs::TabCount));
        QCOMPARE(tabs->geometry(), QRect(10, 110, 860, 470));
        QVERIFY(!tabs->styleSheet().isEmpty());
    }

    void captionsCount_data()
    {
        QTest::addColumn<int>("tab");
        QTest::addColumn<int>("records");
        QTest::addColumn<QString>("caption");
        // A caption has three lines: title, kind and count. The count reads "file" for 0 and 1 and
        // "files" for 12.
        QTest::newRow("none") << int(fileTabs::ShpTab) << 0 << QStringLiteral("Variable rate\n(Shp)\n0 file");
        QTest::newRow("one") << int(fileTabs::ShpTab) << 1 << QStringLiteral("Variable rate\n(Shp)\n1 file");
        QTest::newRow("many") << int(fileTabs::ShpTab) << 12
                              << QStringLiteral("Variable rate\n(Shp)\n12 files");
        // Shape files counted on the Shp tab leave the configuration caption at 0.
        QTest::newRow("other tab") << int(fileTabs::ConfigurationTab) << 12
                                   << QStringLiteral("Configuration\n(Qcf/Vrc)\n0 file");
    }
    void captionsCount()
    {
        QFETCH(int, tab);
        QFETCH(int, records);
        QFETCH(QString, caption);
        addShapeFiles(records);
        view->refreshCaption(tab);
        QCOMPARE(view->tabs()->tabText(tab), caption);
        // buildCaption splits the title at '|' into lines and adds the count, so "Jobs|done" with
        // 2 gives "Jobs\ndone\n2 files".
        QCOMPARE(view->buildCaption(QStringLiteral("Jobs|done"), 2), QStringLiteral("Jobs\ndone\n2 files"));
    }

    void captionOutsideTheTabsIsIgnored()
    {
        const QString before = view->tabs()->tabText(fileTabs::LocalizedSprayingTab);
        // -1 and TabCount both lie outside the tabs and change no caption.
        view->refreshCaption(-1);
        view->refreshCaption(fileTabs::TabCount);
        QCOMPARE(view->tabs()->tabText(fileTabs::LocalizedSprayingTab), before);
    }

    // The table shows the model's rows; its shadow lies on a backing beneath, never on the table.
    void tableFollowsTheRows()
    {
        customListView* table =
            view->addTable(fileTabs::ShpTab, {QStringLiteral("Name"), QStringLiteral("Date")}, {400, 250});
        // The table is placed on the tab's own page.
        QCOMPARE(table->parentWidget(), view->tabs()->widget(fileTabs::ShpTab));
        QCOMPARE(table->geometry(), QRect(80, 40, 700, 357));
        // The model's rows for this tab now refer to this table, so later appends to the model
        // reach it.
        QCOMPARE(model->rows(fileTabs::ShpTab)->table(), table);
        QVERIFY(!table->graphicsEffect());
        const QList<QWidget*> siblings =
            table->parentWidget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
        // The page holds exactly the backing and the table, with the backing first among the
        // children.
        QCOMPARE(siblings.size(), 2);
        QWidget* backing = siblings.first();
        QCOMPARE(backing->geometry(), table->geometry());
        QVERIFY(qobject_cast<QGraphicsDropShadowEffect*>(backing->graphicsEffect()));

        // Rows appended after binding show up in the table: three files give three rows.
        addShapeFiles(3);
        QCOMPARE(table->lineCount(), 3);
        QCOMPARE(table->lineItem(2)->getTexts(),
                 QStringList({QStringLiteral("field2.shp"), QStringLiteral("01/01/2026 - 10:00")}));
    }

    void dotsMarkOtherTabsOnce()
    {
        customTabWidget* tabs = view->tabs();
        // Highlighting the tab already shown adds no dot.
        view->highlight(tabs->currentIndex());
        QVERIFY(!view->dot(tabs->currentIndex()));
        // Indices outside the tabs are ignored, so no indicator is made at all.
        view->highlight(-1);
        view->highlight(fileTabs::TabCount);
        QVERIFY(tabs->findChildren<fileAddedIndicator*>().isEmpty());

        view->highlight(fileTabs::QmfTab);
        fileAddedIndicator* dot = view->dot(fileTabs::QmfTab);
        QVERIFY(dot);
        // The dot belongs to the tab widget, not to a page.
        QCOMPARE(dot->parentWidget(), tabs);
        QCOMPARE(dot->geometry(), QRect(467, 2, 10, 10));
        // Highlighting the same tab again reuses its dot, so only one indicator exists.
        view->highlight(fileTabs::QmfTab);
        QCOMPARE(view->dot(fileTabs::QmfTab), dot);
        QCOMPARE(tabs->findChildren<fileAddedIndicator*>().size(), 1);

        // Removing at -1, or from a tab without a dot, leaves the Qmf dot in place.
        view->removeDot(-1);
        view->removeDot(fileTabs::ShpTab);
        QCOMPARE(view->dot(fileTabs::QmfTab), dot);
        view->removeDot(fileTabs::QmfTab);
        QVERIFY(!view->dot(fileTabs::QmfTab));
        QVERIFY(tabs->findChildren<fileAddedIndicator*>().isEmpty());
        view->highlight(fileTabs::QmfTab); // the tab may be marked again
        QVERIFY(view->dot(fileTabs::QmfTab));
    }
};

TILLVANE_TEST_MAIN(TestFileTabsView)
#include "TestFileTabsView.moc"
