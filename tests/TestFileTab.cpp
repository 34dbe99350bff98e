/*
 * Exercises fileTab, which pairs a list of records with the rows of a customListView, on a real
 * table placed in a throwaway window. Each test builds its own tab and binds it to the table made
 * in init. It fills the tab with jobs whose path ends in their name, then changes it by appending,
 * removing, replacing or removing by path. After each change it checks that row i still shows
 * record i with index i, that a selection does not outlive shifted rows, and that path lookups
 * follow the records. The last test uses QFileInfo records.
 */
#include "manager/tabs/fileTab.h"

#include "widgets/configurationLineItem.h"
#include "widgets/customListView.h"

#include "support/testMain.h"

// A tab's records and the rows of its real file table stay in step through every change.
class TestFileTab : public QObject
{
    Q_OBJECT
private:
    // The window is the table's parent, so resetting it in cleanup also deletes the table; the raw
    // pointer owns nothing.
    std::unique_ptr<QWidget> window;
    customListView* table = nullptr;

    // The path is built from the name so a test can name a record by its path: "b" gives serial
    // "B" and path /media/STICK/b.
    static qmfFileInfoStruct job(const QString& name)
    {
        qmfFileInfoStruct record;
        record.fileName = name;
        record.serialNumber = name.toUpper();
        record.filePath = QStringLiteral("/media/STICK/") + name;
        return record;
    }

    // Serial first, then name, matching the two columns made in init.
    static QStringList cellsOf(const qmfFileInfoStruct& record)
    {
        return {record.serialNumber, record.fileName};
    }

    // Row i shows record i.
    static void verifyInStep(const fileTab<qmfFileInfoStruct>& tab)
    {
        // Row and record counts are compared first, so the loop below never asks for a row that
        // does not exist.
        QCOMPARE(tab.table()->lineCount(), tab.count());
        for (int i = 0; i < tab.count(); ++i) {
            QCOMPARE(tab.table()->lineItem(i)->getTexts(), cellsOf(tab.records().at(i)));
            // Each row's stored index must equal its position, so every row below a removal must
            // be renumbered.
            QCOMPARE(tab.table()->lineItem(i)->getIndex(), i);
        }
    }

    void fill(fileTab<qmfFileInfoStruct>& tab, const QStringList& names)
    {
        // The table is bound before appending, so each append also adds a row.
        tab.setTable(table);
        // Names starting with 'n' are appended as new rows; in the first test this marks "new" but
        // not "a" or "c".
        for (const QString& name : names)
            tab.append(job(name), cellsOf(job(name)), name.startsWith(QLatin1Char('n')));
    }

private Q_SLOTS:
    void init()
    {
        // A fresh window and table for every test, so no rows carry over from an earlier one.
        window = std::make_unique<QWidget>();
        table = new customListView({QStringLiteral("Serial"), QStringLiteral("Name")}, {100, 200},
                                   QRect(0, 0, 300, 200), window.get());
    }
    void cleanup() { window.reset(); }

    void appendKeepsRecordAndRowTogether()
    {
        fileTab<qmfFileInfoStruct> tab;
        fill(tab, {"a", "new", "c"});
        QCOMPARE(tab.count(), 3);
        verifyInStep(tab);
        QVERIFY(!table->lineItem(0)->isNewRow());
        QVERIFY(table->lineItem(1)->isNewRow());
    }

    void removeAt_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QStringList>("left");
        QTest::newRow("first") << 0 << QStringList({"b", "c", "d"});
        QTest::newRow("middle") << 2 << QStringList({"a", "b", "d"});
        QTest::newRow("last") << 3 << QStringList({"a", "b", "c"});
        // An index past the end and a negative one both leave records and rows as they were.
        QTest::newRow("past the end") << 4 << QStringList({"a", "b", "c", "d"});
        QTest::newRow("negative") << -1 << QStringList({"a", "b", "c", "d"});
    }
    void removeAt()
    {
        QFETCH(int, index);
        QFETCH(QStringList, left);
        fileTab<qmfFileInfoStruct> tab;
        fill(tab, {"a", "b", "c", "d"});
        tab.removeAt(index);
        QStringList names;
        for (const qmfFileInfoStruct& record : tab.records())
            names << record.fileName;
        QCOMPARE(names, left);
        verifyInStep(tab);
    }

    // A removal shifts the rows: no selection survives it, neither the index nor the blue row.
    void removalClearsTheSelection()
    {
        fileTab<qmfFileInfoStruct> tab;
        fill(tab, {"a", "b", "c"});
        tab.toggleSelection(2);
        // The tab's selected index and the row's highlight are kept apart, so the test sets both.
        table->lineItem(2)->setRowSelected(true); // as the table's own click does
        tab.removeAt(0);
        // After removing row 0, the former row 2 sits at 1; keeping index 2 would point past the
        // end.
        QCOMPARE(tab.selected(), -1);
        for (int i = 0; i < table->lineCount(); ++i)
            QVERIFY(!table->lineItem(i)->isRowSelected());
    }

    // One batch of notices: each path takes the first record of its own that is left, as one
    // removal after another would, whatever the order of the paths; a doubled path is "b".
    void removePaths_data()
    {
        QTest::addColumn<QStringList>("paths");
        QTest::addColumn<QStringList>("removed");
        QTest::addColumn<QStringList>("left");
        const QString stick = QStringLiteral("/media/STICK/");
        // Path "z" matches no record, so nothing goes and the order stays as filled.
        QTest::newRow("none listed") << QStringList{stick + "z"} << QStringList()
                                     << QStringList({"a", "b", "c", "b", "d"});
        QTest::newRow("one") << QStringList{stick + "c"} << QStringList{"c"}
                             << QStringList({"a", "b", "b", "d"});
        // The removed records come back in record order, "a" then "d", even though the paths
        // arrive as d, z, a.
        QTest::newRow("several, in another order") << QStringList({stick + "d", stick + "z", stick + "a"})
                                                   << QStringList({"a", "d"}) << QStringList({"b", "c", "b"});
        QTest::newRow("a doubled path once")
            << QStringList{stick + "b"} << QStringList{"b"} << QStringList({"a", "c", "b", "d"});
        // Two "b" paths take both "b" records, at positions 1 and 3.
        QTest::newRow("a doubled path twice") << QStringList({stick + "b", stick + "b"})
                                              << QStringList({"b", "b"}) << QStringList({"a", "c", "d"});
        // The second "c" path finds no "c" left, so only one record goes.
        QTest::newRow("a path twice for one record") << QStringList({stick + "c", stick + "c"})
                                                     << QStringList{"c"} << QStringList({"a", "b", "b", "d"});
        // A path written with backslashes matches the record's forward-slash path.
        QTest::newRow("backslashes") << QStringList{"\\media\\STICK\\a"} << QStringList{"a"}
                                     << QStringList({"b", "c", "b", "d"});
        QTest::newRow("all") << QStringList({stick + "b", stick + "a", stick + "d", stick + "b", stick + "c"})
                             << QStringList({"a", "b", "c", "b", "d"}) << QStringList();
    }
    void removePaths()
    {
        QFETCH(QStringList, paths);
        QFETCH(QStringList, removed);
        QFETCH(QStringList, left);
        fileTab<qmfFileInfoStruct> tab;
        // Five records with "b" at positions 1 and 3; the selection is put on "d" at 4 so each row
        // shows whether it survives.
        fill(tab, {"a", "b", "c", "b", "d"});
        tab.toggleSelection(4);
        table->lineItem(4)->setRowSelected(true);

        const QList<qmfFileInfoStruct> gone = tab.removePaths(paths);
        QStringList goneNames, leftNames;
        for (const qmfFileInfoStruct& record : gone)
            goneNames << record.fileName;
        for (const qmfFileInfoStruct& record : tab.records())
            leftNames << record.fileName;
        QCOMPARE(goneNames, removed);
        QCOMPARE(leftNames, left);
        verifyInStep(tab);
        // The selection goes only when rows went.
        QCOMPARE(tab.selected(), removed.isEmpty() ? 4 : -1);
        QList<int> selectedRows;
        for (int i = 0; i < table->lineCount(); ++i) {
            if (table->lineItem(i)->isRowSelected())
                selectedRows << i;
        }
        QCOMPARE(selectedRows, removed.isEmpty() ? QList<int>{4} : QList<int>());
        // Whether a path is held must match whether its name is left: after one "b" is removed,
        // "b" is still held.
        for (const QString name : {"a", "b", "c", "d", "z"})
            QCOMPARE(tab.holds(QStringLiteral("/media/STICK/") + name), left.contains(name));
    }

    // Whether a path is listed follows every change of the records, a rename included.
    void holdsFollowsTheRecords()
    {
        fileTab<qmfFileInfoStruct> tab;
        fill(tab, {"a", "b", "b"});
        const QString a = QStringLiteral("/media/STICK/a");
        const QString b = QStringLiteral("/media/STICK/b");
        // holds also accepts the backslash form of a listed path.
        QVERIFY(tab.holds(a) && tab.holds("\\media\\STICK\\a"));
        // Replacing record 0 drops its old path from what holds reports and adds the new one.
        tab.replaceAt(0, job(QStringLiteral("x")), cellsOf(job(QStringLiteral("x"))));
        QVERIFY(!tab.holds(a));
        QVERIFY(tab.holds(QStringLiteral("/media/STICK/x")));
        // Records are now x, b, b, so removing position 1 leaves one "b".
        tab.removeAt(1);
        QVERIFY(tab.holds(b)); // the other "b" stays
        // The remaining "b" has moved up to position 1.
        QCOMPARE(tab.indexOfPath(b), 1);
        tab.removeAt(1);
        QVERIFY(!tab.holds(b));
        QCOMPARE(tab.indexOfPath(b), -1);
    }

    void selection()
    {
        fileTab<qmfFileInfoStruct> tab;
        fill(tab, {"a", "b"});
        QCOMPARE(tab.selected(), -1);
        tab.toggleSelection(1);
        QCOMPARE(tab.selected(), 1);
        // Toggling another row moves the selection there; it does not add a second one.
        tab.toggleSelection(0);
        QCOMPARE(tab.selected(), 0);
        tab.toggleSelection(0); // the selected row again
        QCOMPARE(tab.selected(), -1);
        tab.toggleSelection(1);
        table->lineItem(1)->setRowSelected(true);
        // clearSelection also takes the highlight off the table's row.
        tab.clearSelection();
        QCOMPARE(tab.selected(), -1);
        QVERIFY(!table->lineItem(1)->isRowSelected());
    }

    void findByPath_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("index");
        QTest::newRow("first") << "/media/STICK/a" << 0;
        QTest::newRow("later") << "/media/STICK/c" << 2;
        QTest::newRow("backslashes") << "\\media\\STICK\\b" << 1;
        // Path matching is case-sensitive: "A" finds nothing although "a" is listed.
        QTest::newRow("other case") << "/media/STICK/A" << -1;
        QTest::newRow("missing") << "/media/STICK/z" << -1;
    }
    void findByPath()
    {
        QFETCH(QString, path);
        QFETCH(int, index);
        fileTab<qmfFileInfoStruct> tab;
        fill(tab, {"a", "b", "c"});
        QCOMPARE(tab.indexOfPath(path), index);
    }

    void replaceAtRewritesRecordAndCells()
    {
        fileTab<qmfFileInfoStruct> tab;
        fill(tab, {"a", "b"});
        qmfFileInfoStruct renamed = job(QStringLiteral("TRANSFERED_b"));
        tab.replaceAt(1, renamed, cellsOf(renamed));
        // Index 5 lies outside the two records, so the count stays 2 and no row changes.
        tab.replaceAt(5, renamed, cellsOf(renamed)); // outside: nothing
        QCOMPARE(tab.records().at(1).filePath, renamed.filePath);
        QCOMPARE(tab.count(), 2);
        verifyInStep(tab);
    }

    void shapeSetsAreFoundByTheirShpFile()
    {
        // With QFileInfo records, a path matches only the file's own path, so the .shx companion
        // of F.shp is not found.
        fileTab<QFileInfo> tab;
        tab.setTable(table);
        tab.append(QFileInfo(QStringLiteral("/media/STICK/shape/F.shp")), {QStringLiteral("F.shp")}, false);
        QCOMPARE(tab.indexOfPath(QStringLiteral("/media/STICK/shape/F.shp")), 0);
        QCOMPARE(tab.indexOfPath(QStringLiteral("/media/STICK/shape/F.shx")), -1);
    }
};

TILLVANE_TEST_MAIN(TestFileTab)
#include "TestFileTab.moc"
