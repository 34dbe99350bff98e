/*
 * Tests adding files to a real usbManagerWidget opened over a stick folder built by
 * managerStickFixture. Each test gets a fresh fixture from init(): the stick with its layout
 * folders, and a PC-side folder of byte-named sources that makeSource fills through the archive,
 * vrc and plain-file helpers. Files reach the manager by drag events sent straight to the window,
 * by a table's signals, by addSelectedFiles, or by the add button's file dialog. The test then
 * waits for settled() and compares what lies on the stick, the record counts and the watcher's
 * files. cleanup() takes things down in a fixed order: stray windows, the manager, the worker
 * threads, then the folders.
 */
#include "manager/usbManagerWidget.h"

#include "app/qtTranslations.h"
#include "drives/UsbStickWidget.h"
#include "drives/usbMemoryWidget.h"
#include "manager/customTabWidget.h"
#include "manager/dialogs/shpOrLocalizedSprayingDialog.h"
#include "platform/nativeFileSystem.h"
#include "platform/stickWatcher.h"
#include "platform/volumeLane.h"
#include "widgets/customListView.h"
#include "widgets/doubleCircleButtonsContainer.h"
#include "widgets/multiButtonContainer.h"
#include "workers/fileWorkerThread.h"

#include "support/byteNamedFiles.h"
#include "support/byteNamedTemporaryDir.h"
#include "support/fileReadGate.h"
#include "support/isolatedRun.h"
#include "support/managerStickFixture.h"
#include "support/managerTesting.h"
#include "support/mediaRootFixture.h"
#include "support/overlayDialogTesting.h"
#include "support/quorixArchiveFixture.h"
#include "support/stallMeter.h"
#include "support/stickFixture.h"
#include "support/stoppedFuseMount.h"
#include "support/testFolders.h"
#include "support/testMain.h"
#include "support/testSkips.h"
#include "support/vrcFixture.h"

#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFrame>
#include <QGraphicsEffect>
#include <QLabel>
#include <QLibraryInfo>
#include <QMimeData>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTimer>
#include <QTranslator>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>

#include <sys/stat.h>
#include <unistd.h>

using managerTesting::sortedRows;
using nativeFileSystem::EntryKind;

namespace {
// The dispatch rows expect 8001234, the number inside this name, as the QMF record's serial
// number; the name without its other parts ("badjob") must not parse.
const QString jobName = QStringLiteral("filesCollection_8001234_25122020_1530.qmf");

// Scans every widget, not only top-level windows, and keeps only visible ones, so a dialog that
// has faded out and hidden is no longer counted. The order follows allWidgets(), so callers that
// need one dialog pick it by its contents, not by its place in the list.
template <typename Dialog> QList<Dialog*> openDialogs()
{
    QList<Dialog*> found;
    for (QWidget* window : QApplication::allWidgets())
        if (auto* dialog = qobject_cast<Dialog*>(window); dialog && dialog->isVisible())
            found << dialog;
    return found;
}

// Every byte but '/' is percent-encoded, so blanks, quotes and a lone Latin-1 byte all travel as
// %XX and the manager has to decode them back to the same bytes.
QUrl urlOf(const QString& path)
{
    // By the bytes of the name, as a file manager writes a name that is not UTF-8.
    return QUrl::fromEncoded(QByteArray("file://") +
                             nativeFileSystem::encodeName(path).toPercentEncoding("/"));
}

// The caller owns the returned object; every caller here holds it in a unique_ptr that lives until
// all events built on it have been sent.
QMimeData* mimeOf(const QStringList& paths)
{
    auto* mime = new QMimeData;
    QList<QUrl> urls;
    for (const QString& path : paths)
        urls << urlOf(path);
    mime->setUrls(urls);
    return mime;
}

// What lies on the stick (hidden names too), the layout's empty folders left out.
QStringList filesBelow(const QString& folder, const QString& prefix = QString())
{
    // Recursion carries the path below the starting folder in prefix, so a file two levels down is
    // listed as "shape/X.shp". A folder adds no entry of its own, which is why empty layout
    // folders such as sprayer/version vanish from the list.
    QStringList files;
    for (const nativeFileSystem::entry& e : nativeFileSystem::listFolder(folder)) {
        const QString path = folder + QLatin1Char('/') + e.name;
        if (e.kind == EntryKind::Folder)
            files << filesBelow(path, prefix + e.name + QLatin1Char('/'));
        else
            files << prefix + e.name;
    }
    // Sorting the whole list, nested entries included, lets tests compare it with a literal list
    // written in order.
    files.sort();
    return files;
}
} // namespace

// Adding files to the real manager over a stick folder: drags and drops as the window receives
// them, the dispatch by kind, the copy queue, the free names, the shape sets and licences, and
// copies that fail on a full FAT stick.
class TestManagerAdding : public QObject
{
    Q_OBJECT
private:
    // Owns the stick and the manager; manager and stick below are borrowed pointers into it and
    // must be nulled before it goes.
    std::unique_ptr<managerStickFixture> fixture;
    // The stick folder's path; tests join names straight to it, as in root + "A.LIC", and
    // fullStick and the stopped-stick test replace it with another stick's.
    QString root;
    stickFixture* stick = nullptr;
    // The PC side: sources are made here, and every test checks they are left as they were.
    std::unique_ptr<byteNamedTemporaryDir> pc;
    usbManagerWidget* manager = nullptr;

    QString pcPath(const QString& name) const { return pc->path() + QLatin1Char('/') + name; }

    // Opens on the configuration tab so every test starts from the same tab and the same slide
    // positions.
    void openManager()
    {
        QVERIFY(fixture->openManager());
        manager = fixture->manager.get();
        manager->tabs()->setCurrentIndex(usbManagerWidget::ConfigurationTab);
    }

    // The borrowed pointer is cleared before the owner deletes the widget, so nothing here reaches
    // a deleted manager. Tests also call this mid-run to close the manager while copies are under
    // way.
    void closeManager()
    {
        manager = nullptr;
        fixture->manager.reset();
    }

    // Nothing left at work, the queue empty and its spinner gone.
    bool settled() const
    {
        // A null waitContainer() means the spinner is gone; all three must hold, since the queue
        // can be empty while the spinner still fades.
        return managerTesting::idle(manager) && !manager->stickWritesPending() &&
               !manager->stickWidget()->waitContainer();
    }

    // sendEvent is synchronous, so the manager's handlers have run when this returns. No DragMove
    // is ever sent; an enter or a drop that is not accepted fails the test.
    void sendDrag(QEvent::Type type, const QPoint& at, QMimeData* mime = nullptr)
    {
        if (type == QEvent::DragLeave) {
            QDragLeaveEvent leave;
            QCoreApplication::sendEvent(manager, &leave);
            return;
        }
        if (type == QEvent::DragEnter) {
            QDragEnterEvent enter(at, Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(manager, &enter);
            QVERIFY(enter.isAccepted());
            return;
        }
        QDropEvent drop(QPointF(at), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(manager, &drop);
        QVERIFY(drop.isAccepted());
    }

    // A whole drag: in at the window's middle, the drop, the slide back.
    void dropFiles(const QStringList& paths)
    {
        // Both events have returned before the mime data is freed at the end of the function.
        std::unique_ptr<QMimeData> mime(mimeOf(paths));
        sendDrag(QEvent::DragEnter, QPoint(600, 300), mime.get());
        sendDrag(QEvent::Drop, QPoint(600, 300), mime.get());
    }

    // Kinds not listed, "licence" and "job" among them, are written as plain bytes: a job
    // collection is known by its name alone. The package's "3_1_4.htm" entry is what dispatch
    // reads back as "V3.1-4". An empty result means the helper failed, and callers check for it.
    QString makeSource(const QString& kind, const QString& name, const QByteArray& bytes = "data")
    {
        const QString path = pcPath(name);
        bool made = false;
        if (kind == QLatin1String("package"))
            made = quorixArchiveFixture::makePackage(path, {{"fw.bin", bytes}}, "3_1_4.htm");
        else if (kind == QLatin1String("export"))
            made = quorixArchiveFixture::makeExport(path, {{"a.bin", bytes}});
        else if (kind == QLatin1String("update"))
            made = vrcFixture::writeUpdateFile(path);
        else if (kind == QLatin1String("configuration"))
            made = vrcFixture::writeConfigurationFile(path);
        else
            made = byteNamedFiles::writeFile(path, bytes);
        return made ? path : QString();
    }

    // Answers the one shape-kind dialog open; true for a variable-rate set.
    bool answerShapeDialog(bool variableRate)
    {
        // Exactly one dialog must be open; with two, this returns false, so twoShapeSets first
        // picks the upper one itself. The click waits until the fade has finished.
        const auto dialogs = openDialogs<shpOrLocalizedSprayingDialog>();
        if (dialogs.size() != 1 || !overlayDialogTesting::waitForFade(dialogs.first()))
            return false;
        return overlayDialogTesting::clickChild(dialogs.first(),
                                                variableRate ? QStringLiteral("shpButton")
                                                             : QStringLiteral("localizedSprayingButton"));
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Packages and exports are archives made by this archiver, so without it no test in the
        // class can run.
        if (quorixArchiveFixture::archiver().isEmpty())
            TILLVANE_SKIP(testSkips::missing(QStringLiteral("7-Zip archiver (p7zip-full)")));
    }

    void init()
    {
        // Layout folders the stick starts with; an empty result means the stick is ready,
        // otherwise the text says why it is not.
        fixture = std::make_unique<managerStickFixture>();
        const QString unavailable = fixture->useStick(
            QStringLiteral("STICK"), {QStringLiteral("sprayer/version"), QStringLiteral("shape"),
                                      QStringLiteral("localizedSpraying")});
        QVERIFY2(unavailable.isEmpty(), qPrintable(unavailable));
        root = fixture->root;
        stick = fixture->stick.get();
        pc = std::make_unique<byteNamedTemporaryDir>();
        QVERIFY(pc->isValid());
    }

    void cleanup()
    {
        // Deletes dialogs a failed test left open. Workers must end before pc and fixture go, so
        // no copy still reads a source or writes the stick while its folder is being removed.
        for (QWidget* window : QApplication::topLevelWidgets())
            if (window != manager && window->testAttribute(Qt::WA_DeleteOnClose))
                delete window;
        stick = nullptr;
        closeManager();
        QTRY_COMPARE(fileWorkerThread::liveCount(), 0);
        pc.reset();
        fixture.reset();
    }

    // The content slides away from the side where the drag came in, a full window's width, and
    // comes back when it leaves; the licence label keeps its place beside the add button.
    void dragSlide_data()
    {
        // end is the value posY reaches; ±880 is the full window width the comment speaks of.
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("end");
        QTest::newRow("right half") << 700 << 880;
        // 440 is half of 880; the slide goes right only for x beyond it, so 440 goes left like
        // 100.
        QTest::newRow("middle counts as left") << 440 << -880;
        QTest::newRow("left half") << 100 << -880;
    }

    void dragSlide()
    {
        QFETCH(int, x);
        QFETCH(int, end);
        QVERIFY(stick->addFile("A.LIC", "licence"));
        openManager();
        QVERIFY(manager->licenceLabel());
        const int tabsX = manager->tabs()->x();
        const int buttonX = manager->addDeleteButton()->x();
        const int stickX = manager->stickWidget()->x();
        std::unique_ptr<QMimeData> mime(mimeOf({pcPath("a.LIC")}));

        sendDrag(QEvent::DragEnter, QPoint(x, 300), mime.get());
        // Every moved widget stands at its resting x minus posY: with end 880 the tabs move 880 to
        // the left.
        QTRY_COMPARE(manager->property("posY").toReal(), qreal(end));
        QCOMPARE(manager->tabs()->x(), tabsX - end);
        QCOMPARE(manager->stickWidget()->x(), stickX - end);
        QCOMPARE(manager->addDeleteButton()->x(), buttonX - end);
        // The label follows the add button, offset by 100 less one window width, rather than
        // moving by posY alone.
        QCOMPARE(manager->licenceLabel()->x(), manager->addDeleteButton()->x() - 880 + 100);

        sendDrag(QEvent::DragLeave, QPoint());
        QTRY_COMPARE(manager->property("posY").toReal(), 0.0);
        QCOMPARE(manager->tabs()->x(), tabsX);
        QCOMPARE(manager->addDeleteButton()->x(), buttonX);
        // At rest the label goes back to its own place at x = 20, not to a place derived from the
        // button.
        QCOMPARE(manager->licenceLabel()->x(), 20);
    }

    // A leave during the entry turns the slide back from where it stands, not from its end.
    void slideReversesFromWhereItStands()
    {
        openManager();
        const int tabsX = manager->tabs()->x();
        // Taken as the manager's first QPropertyAnimation child; the test relies on it being the
        // slide.
        auto* slide = manager->findChild<QPropertyAnimation*>();
        QVERIFY(slide);
        std::unique_ptr<QMimeData> mime(mimeOf({pcPath("a.LIC")}));
        sendDrag(QEvent::DragEnter, QPoint(700, 300), mime.get());
        QCOMPARE(slide->state(), QAbstractAnimation::Running);
        QCOMPARE(slide->duration(), 500);
        // Pausing at 250 of 500 ms freezes the slide half-way, so the leave below arrives
        // mid-entry; the bounds allow any easing curve.
        slide->pause();
        slide->setCurrentTime(250);
        const qreal turned = manager->property("posY").toReal();
        QVERIFY(turned > 100 && turned < 780);
        QCOMPARE(manager->tabs()->x(), tabsX - int(turned));
        sendDrag(QEvent::DragLeave, QPoint());
        // The reverse starts from the frozen value, not from 880, so the content does not jump
        // before going back.
        QCOMPARE(slide->startValue().toReal(), turned);
        QCOMPARE(slide->endValue().toReal(), 0.0);
        QTRY_COMPARE(manager->property("posY").toReal(), 0.0);
        QCOMPARE(manager->tabs()->x(), tabsX);
    }

    // The property takes a real and keeps it truncated toward zero; the content moves by the
    // difference of the kept values.
    void posYTruncates_data()
    {
        QTest::addColumn<qreal>("written");
        QTest::addColumn<int>("kept");
        // Truncation toward zero: 12.9 keeps 12 and -12.9 keeps -12, where rounding down would
        // give -13; 0.7 keeps 0, so the tabs do not move at all.
        QTest::newRow("positive") << 12.9 << 12;
        QTest::newRow("negative") << -12.9 << -12;
        QTest::newRow("below one") << 0.7 << 0;
    }

    void posYTruncates()
    {
        QFETCH(qreal, written);
        QFETCH(int, kept);
        openManager();
        const int tabsX = manager->tabs()->x();
        manager->setProperty("posY", written);
        QCOMPARE(manager->property("posY").toReal(), qreal(kept));
        QCOMPARE(manager->tabs()->x(), tabsX - kept);
    }

    // The drop zone's colour follows the slide: grey at rest, blue at its end.
    void dropZoneColour()
    {
        openManager();
        std::unique_ptr<QMimeData> mime(mimeOf({pcPath("a.LIC")}));
        // x = 100 lies in the left half, so the slide ends at -880.
        sendDrag(QEvent::DragEnter, QPoint(100, 300), mime.get());
        QTRY_COMPARE(manager->property("posY").toReal(), -880.0);
        // The palette's Window colour marks the zone's state: this blue at the slide's end, and
        // 240 grey at rest.
        QTRY_COMPARE(manager->palette().color(QPalette::Window), QColor(107, 168, 240));
        const QImage shown = manager->grab().toImage();
        // (50, 300) lies inside the zone, left of its border at x = 106..114.
        QCOMPARE(shown.pixelColor(50, 300), QColor(107, 168, 240));
        // The dotted white border on the zone's left edge, and the black message in its middle.
        int white = 0;
        int dark = 0;
        // Only counts are bounded, so the exact dot pattern and font may change; more than 50
        // white pixels on the edge and 50 dark ones in the message area are enough.
        for (int y = 150; y < 500; ++y)
            for (int x = 106; x < 115; ++x)
                white += shown.pixelColor(x, y) == Qt::white;
        for (int y = 290; y < 360; ++y)
            for (int x = 300; x < 580; ++x)
                dark += shown.pixelColor(x, y).lightness() < 60;
        QVERIFY(white > 50);
        QVERIFY(dark > 50);
        sendDrag(QEvent::DragLeave, QPoint());
        QTRY_COMPARE(manager->property("posY").toReal(), 0.0);
        QTRY_COMPARE(manager->palette().color(QPalette::Window), QColor(240, 240, 240));
    }

    // A drop on a child (a table, the stick card) is taken like a drop on the window, and the
    // content comes back.
    void dropOnChild()
    {
        openManager();
        const QString source = makeSource("licence", "B.LIC");
        std::unique_ptr<QMimeData> mime(mimeOf({source}));
        customListView* table = manager->listView(usbManagerWidget::QmfTab);
        // An entry signal with 1 slides the content to +880, as an entry by the right half does.
        Q_EMIT table->enterViewEvent(1);
        QTRY_COMPARE(manager->property("posY").toReal(), 880.0);
        Q_EMIT table->dropViewEvent(mime.get());
        Q_EMIT table->leaveViewEvent();
        QTRY_VERIFY(settled());
        // The licence lands in the stick's root with makeSource's default bytes.
        QCOMPARE(testFolders::readFile(root + "B.LIC"), QByteArray("data"));
        QTRY_COMPARE(manager->property("posY").toReal(), 0.0);
    }

    // Of 40 dropped files only the first 32 are looked at.
    void dropLimit()
    {
        openManager();
        QStringList sources;
        // Zero-padded numbers keep the sorted file list in numeric order, so L00..L31 form the
        // expected first 32.
        for (int i = 0; i < 40; ++i)
            sources << makeSource("licence", QStringLiteral("L%1.LIC").arg(i, 2, 10, QLatin1Char('0')));
        dropFiles(sources);
        QTRY_VERIFY(settled());
        QStringList expected;
        for (int i = 0; i < 32; ++i)
            expected << QStringLiteral("L%1.LIC").arg(i, 2, 10, QLatin1Char('0'));
        QCOMPARE(filesBelow(root), expected);
        QCOMPARE(manager->licenceFiles().size(), 32);
    }

    // Each kind lands in its place and gets its row, whoever gives it its row (the watcher, an
    // archive chain, the copy queue, the add itself); odd names arrive by their bytes.
    void dispatch_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QString>("onStick");
        // -1 marks a licence, which has no tab of its own and is checked through licenceFiles()
        // instead.
        QTest::addColumn<int>("tab");
        // The expected row: table cells joined by '|' as sortedRows gives them, or the QMF serial
        // number for the job tab.
        QTest::addColumn<QString>("row");
        QTest::newRow("Solvik configuration")
            << "configuration" << QByteArray("CONF.vrc") << "sprayer/CONF.vrc" << 0
            << "Solvik|CONF.vrc|8000512258|15/06/2025 - 14:30";
        QTest::newRow("Solvik update") << "update" << QByteArray("UPD.vrc") << "sprayer/version/UPD.vrc" << 1
                                       << "Update Cab console|V12.03-4";
        QTest::newRow("Quorix export") << "export" << QByteArray("EXP.qcf") << "sprayer/EXP.qcf" << 0
                                       << "Quorix|EXP.qcf|SN1|05/11/2020 - 08:04";
        QTest::newRow("Quorix package")
            << "package" << QByteArray("PKG.quf") << "PKG.quf" << 1 << "Update Quorix|V3.1-4";
        QTest::newRow("job collection") << "job" << jobName.toUtf8() << jobName << 2 << "8001234";
        // The TRANSFERED_ prefix keeps the same serial number and turns the record's exportState
        // to "Yes".
        QTest::newRow("sent job collection")
            << "job" << ("TRANSFERED_" + jobName).toUtf8() << "TRANSFERED_" + jobName << 2 << "8001234";
        QTest::newRow("licence") << "licence" << QByteArray("A.LIC") << "A.LIC" << -1 << "A.LIC";
        QTest::newRow("quotes, blanks, dash") << "package" << QByteArray("-x \"q\" 'y'.quf")
                                              << "-x \"q\" 'y'.quf" << 1 << "Update Quorix|V3.1-4";
        QTest::newRow("non-ASCII") << "licence" << QByteArray("Clé été.LIC") << "Clé été.LIC" << -1
                                   << "Clé été.LIC";
        // A lone 0xE9 byte is not valid UTF-8; the expected stick name and row are whatever
        // decodeName makes of the same bytes, so the test holds however that decoding shows it.
        QTest::newRow("Latin-1 bytes")
            << "licence" << QByteArray("caf\xe9.LIC") << nativeFileSystem::decodeName("caf\xe9.LIC") << -1
            << nativeFileSystem::decodeName("caf\xe9.LIC");
    }

    void dispatch()
    {
        QFETCH(QString, kind);
        QFETCH(QByteArray, name);
        QFETCH(QString, onStick);
        QFETCH(int, tab);
        QFETCH(QString, row);
        openManager();
        const QString source = makeSource(kind, nativeFileSystem::decodeName(name));
        QVERIFY(!source.isEmpty());
        // Read before the drop, so the stick copy and the untouched source are both compared with
        // the original bytes.
        const QByteArray bytes = byteNamedFiles::readFile(source);
        dropFiles({source});
        QTRY_VERIFY_WITH_TIMEOUT(settled(), 20000);

        QCOMPARE(byteNamedFiles::readFile(root + onStick), bytes);
        QCOMPARE(byteNamedFiles::readFile(source), bytes); // the source is left as it was
        // Licences get no row; the licence list, its label and the watcher must all know the file
        // instead.
        if (tab < 0) {
            QCOMPARE(manager->licenceFiles().size(), 1);
            QCOMPARE(manager->licenceFiles().first().filePath(), root + onStick);
            QVERIFY(manager->licenceLabel());
            QVERIFY(manager->watcher()->files().contains(root + onStick));
            return;
        }
        // Waiting for the row, then for settled, then checking the count again catches a second
        // row added late, for instance by the watcher's folder check.
        QTRY_COMPARE_WITH_TIMEOUT(manager->recordCount(tab), 1, 20000);
        QTRY_VERIFY(settled());
        QCOMPARE(manager->recordCount(tab), 1);
        // QMF records are checked by their fields, because the row text holds only the serial
        // number.
        if (tab == usbManagerWidget::QmfTab) {
            const qmfFileInfoStruct& info = manager->qmfRecords().first();
            QCOMPARE(info.serialNumber, row);
            QCOMPARE(info.filePath, root + onStick);
            QCOMPARE(info.fileName, onStick);
            QCOMPARE(info.exportState, QString(onStick.startsWith("TRANSFERED_") ? "Yes" : "No"));
        } else {
            QCOMPARE(sortedRows(manager->listView(tab)), QStringList{row});
        }
        QVERIFY(manager->watcher()->files().contains(root + onStick));
    }

    // What is not a file of the program, or not a file at all, adds nothing and breaks nothing.
    void skipped_data()
    {
        QTest::addColumn<QString>("what");
        QTest::newRow("folder") << "folder";
        QTest::newRow("FIFO") << "fifo";
        QTest::newRow("device behind a link") << "device";
        QTest::newRow("dangling link") << "dangling";
        QTest::newRow("no known extension") << "other";
        QTest::newRow("quf without its dot") << "nodot";
        QTest::newRow("job collection whose name does not parse") << "badjob";
        QTest::newRow("vrc in a folder name, not a Solvik file") << "vrcfolder";
        QTest::newRow("not a local file") << "remote";
    }

    void skipped()
    {
        QFETCH(QString, what);
        openManager();
        const QStringList before = filesBelow(root);
        QStringList dropped;
        // For kinds that are not plain files, one entry is made under each extension the manager
        // knows, so no kind's dispatch sees a real file.
        const auto eachKind = [&](const std::function<bool(const QString&)>& make) {
            for (const char* kind : {".LIC", ".quf", ".qmf", ".shp", ".vrc", ".qcf"}) {
                const QString path = pcPath(what + QLatin1String(kind));
                QVERIFY(make(path));
                dropped << path;
            }
        };
        if (what == QLatin1String("folder"))
            eachKind([](const QString& path) { return QDir().mkpath(path); });
        else if (what == QLatin1String("fifo"))
            eachKind(
                [](const QString& path) { return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0; });
        else if (what == QLatin1String("device"))
            eachKind([](const QString& path) { return QFile::link("/dev/zero", path); });
        else if (what == QLatin1String("dangling"))
            eachKind([this](const QString& path) { return QFile::link(pcPath("gone"), path); });
        else if (what == QLatin1String("other"))
            dropped << makeSource("licence", "notes.txt") << makeSource("licence", "LIC.txt");
        else if (what == QLatin1String("nodot"))
            dropped << makeSource("licence", "PKGquf");
        else if (what == QLatin1String("badjob"))
            dropped << makeSource("licence", "notes.qmf")
                    << makeSource("licence", "filesCollection_8001234.qmf");
        else if (what == QLatin1String("vrcfolder") && QDir().mkpath(pcPath("backup.vrc")))
            dropped << makeSource("licence", "backup.vrc/notes.txt", "not a Solvik file");
        // Every makeSource call above must have made its file.
        QVERIFY(!dropped.contains(QString()));
        std::unique_ptr<QMimeData> mime(mimeOf(dropped));
        // The remote case replaces the URLs entirely; dropped is empty for it.
        if (what == QLatin1String("remote"))
            mime->setUrls({QUrl("http://localhost/a.LIC"), QUrl("ftp://localhost/b.quf")});
        sendDrag(QEvent::DragEnter, QPoint(600, 300), mime.get());
        sendDrag(QEvent::Drop, QPoint(600, 300), mime.get());
        QTRY_VERIFY_WITH_TIMEOUT(settled(), 20000);
        QCOMPARE(filesBelow(root), before);
        for (int tab = 0; tab < usbManagerWidget::TabCount; ++tab)
            QCOMPARE(manager->recordCount(tab), 0);
        QVERIFY(manager->licenceFiles().isEmpty());
        // No shape dialog may open either, so a folder, FIFO or link named .shp asks nothing.
        QVERIFY(openDialogs<shpOrLocalizedSprayingDialog>().isEmpty());
    }

    // The manager's free-name rule: the file name changes, never its folder.
    void freeName_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QStringList>("taken");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("extension");
        QTest::addColumn<QString>("expected");
        // Worked cases: a free name stays; x.quf taken gives x(2).quf, and with x(2).quf also
        // taken gives x(3).quf; x(9).quf goes on to x(10).quf, not x(9)(2).quf.
        QTest::newRow("free") << "" << QStringList() << "x.quf"
                              << "quf"
                              << "x.quf";
        QTest::newRow("taken") << "" << QStringList{"x.quf"} << "x.quf"
                               << "quf"
                               << "x(2).quf";
        QTest::newRow("taken twice") << "" << QStringList{"x.quf", "x(2).quf"} << "x.quf"
                                     << "quf"
                                     << "x(3).quf";
        QTest::newRow("numbered") << "" << QStringList{"x(9).quf"} << "x(9).quf"
                                  << "quf"
                                  << "x(10).quf";
        // The (1) and the .qmf in folder names must not be read as a number or an extension; only
        // the file name changes.
        QTest::newRow("stick in a numbered folder") << "JOBS(1)/" << QStringList{"x.quf"} << "x.quf"
                                                    << "quf"
                                                    << "x(2).quf";
        QTest::newRow("extension in the folder's name") << "A.qmf.d/" << QStringList{"x.qmf"} << "x.qmf"
                                                        << "qmf"
                                                        << "x(2).qmf";
        // The extension is matched regardless of case and kept as it was written: X(2).QUF.
        QTest::newRow("extension in other case") << "" << QStringList{"X.QUF"} << "X.QUF"
                                                 << "quf"
                                                 << "X(2).QUF";
        // A name lacking the given extension still gets its number at the end.
        QTest::newRow("no extension at all") << "" << QStringList{"x"} << "x"
                                             << "quf"
                                             << "x(2)";
    }

    void freeName()
    {
        QFETCH(QString, folder);
        QFETCH(QStringList, taken);
        QFETCH(QString, name);
        QFETCH(QString, extension);
        QFETCH(QString, expected);
        openManager();
        const QString base = root + folder;
        for (const QString& file : taken)
            QVERIFY(testFolders::writeFile(base + file, "taken"));
        // Takes and returns whole paths; the taken files exist before the call, so the answer is
        // read from the folder itself.
        QCOMPARE(manager->findSuitableName(base + name, extension), base + expected);
    }

    // A package of a name the stick holds comes as name(2); the same package twice before its
    // copy ran gets one target, so the second copy fails, leaves its queue entry and no row.
    void packageNames()
    {
        // The stick already holds x.quf, so the manager opens with its one update row, V1.0-0.
        QVERIFY(quorixArchiveFixture::makePackage(root + "x.quf", {{"fw.bin", "old"}}, "1_0_0.htm"));
        openManager();
        QCOMPARE(manager->recordCount(usbManagerWidget::UpdateTab), 1);
        const QString source = makeSource("package", "x.quf", "new");
        const QByteArray bytes = testFolders::readFile(source);
        // The same source twice in one call: both copies get x(2).quf as their target, so the
        // stick ends with only two files and one new row.
        manager->addSelectedFiles({source, source});
        // The spinner is already up when the call returns, before any copy has finished.
        QVERIFY(manager->stickWidget()->waitContainer());
        QTRY_VERIFY_WITH_TIMEOUT(settled(), 20000);
        QCOMPARE(filesBelow(root), (QStringList{"x(2).quf", "x.quf"}));
        QCOMPARE(testFolders::readFile(root + "x(2).quf"), bytes);
        QCOMPARE(sortedRows(manager->listView(usbManagerWidget::UpdateTab)),
                 (QStringList{"Update Quorix|V1.0-0", "Update Quorix|V3.1-4"}));
    }

    // Two packages and a job collection: one copy at a time, in order, each package unpacked
    // before the next copy starts; the spinner from the first copy until the last entry leaves.
    void copyQueue()
    {
        openManager();
        // 3, 2 and 1 MiB, large enough for each copy to span several samples.
        const QStringList sources{makeSource("package", "P1.quf", testFolders::patterned(3 << 20)),
                                  makeSource("package", "P2.quf", testFolders::patterned(2 << 20)),
                                  makeSource("job", jobName, testFolders::patterned(1 << 20))};
        bool inOrder = true;
        int mostCopies = 0;
        bool spinnerAlong = true;
        int samples = 0;
        QTimer sampler;
        // A zero-interval timer runs on every pass of the event loop while the QTRY macros below
        // wait.
        connect(&sampler, &QTimer::timeout, this, [&] {
            ++samples;
            const auto rows = manager->recordCount(usbManagerWidget::UpdateTab);
            const bool p2 = QFile::exists(root + "P2.quf");
            const bool job = QFile::exists(root + jobName);
            // Entries named .tillvane-* in the stick root are counted as copies under way; more
            // than one at any sample breaks the one-at-a-time rule.
            mostCopies = std::max(
                mostCopies, int(nativeFileSystem::listFolder(root, {QStringLiteral(".tillvane-*")}).size()));
            // P2 on the stick before P1's row means P1 was not yet unpacked when P2's copy
            // started; the job file needs both rows first.
            if ((p2 && rows < 1) || (job && rows < 2))
                inOrder = false;
            const bool done = rows == 2 && manager->recordCount(usbManagerWidget::QmfTab) == 1;
            // Until both update rows and the QMF row exist, every sample must still see the
            // spinner.
            if (!done && !manager->stickWidget()->waitContainer())
                spinnerAlong = false;
        });
        manager->addSelectedFiles(sources);
        QVERIFY(manager->stickWidget()->waitContainer());
        sampler.start(0);
        QTRY_COMPARE_WITH_TIMEOUT(manager->recordCount(usbManagerWidget::QmfTab), 1, 30000);
        QTRY_VERIFY_WITH_TIMEOUT(settled(), 20000);
        sampler.stop();
        // Without samples, the three flags would pass untested.
        QVERIFY(samples > 0);
        QVERIFY(inOrder);
        QVERIFY(mostCopies <= 1);
        QVERIFY(spinnerAlong);
        QCOMPARE(manager->recordCount(usbManagerWidget::UpdateTab), 2);
        QCOMPARE(filesBelow(root), (QStringList{"P1.quf", "P2.quf", jobName}));
        for (const QString& source : sources)
            QCOMPARE(testFolders::readFile(root + QFileInfo(source).fileName()),
                     testFolders::readFile(source));
    }

    // A licence of a name the stick holds is not copied over it.
    void licenceExists()
    {
        QVERIFY(stick->addFile("A.LIC", "on the stick"));
        openManager();
        QCOMPARE(manager->licenceFiles().size(), 1);
        dropFiles({makeSource("licence", "A.LIC", "from the PC")});
        QTRY_VERIFY(settled());
        QCOMPARE(testFolders::readFile(root + "A.LIC"), QByteArray("on the stick"));
        // Unlike a package, a licence gets no free name: no A(2).LIC appears.
        QCOMPARE(filesBelow(root), QStringList{"A.LIC"});
        QCOMPARE(manager->licenceFiles().size(), 1);
    }

    // A shape set goes whole, where the user says, or not at all; what the stick held stays.
    void shapeSet_data()
    {
        QTest::addColumn<QString>("shp");
        QTest::addColumn<QStringList>("companions");
        QTest::addColumn<QStringList>("onStick");
        QTest::addColumn<bool>("variableRate");
        QTest::addColumn<bool>("added");
        const QStringList both{".shx", ".dbf"};
        // Each row gives the set's file name, the companions made beside it, what the target
        // folder already holds, the answer to the dialog, and whether the set is expected to be
        // copied.
        QTest::newRow("variable rate") << "FIELD.shp" << both << QStringList() << true << true;
        QTest::newRow("localized spraying") << "FIELD.shp" << both << QStringList() << false << true;
        QTest::newRow("set in a folder named .shp")
            << "maps.shp/FIELD.shp" << both << QStringList() << true << true;
        QTest::newRow("odd name") << "-a \"b\" é.shp" << both << QStringList() << false << true;
        QTest::newRow("no .shx") << "FIELD.shp" << QStringList{".dbf"} << QStringList() << true << false;
        QTest::newRow("no .dbf") << "FIELD.shp" << QStringList{".shx"} << QStringList() << true << false;
        QTest::newRow("set on the stick")
            << "FIELD.shp" << both << QStringList{"FIELD.shp", "FIELD.shx", "FIELD.dbf"} << true << false;
        QTest::newRow("only its .dbf on the stick")
            << "FIELD.shp" << both << QStringList{"FIELD.dbf"} << false << false;
    }

    void shapeSet()
    {
        QFETCH(QString, shp);
        QFETCH(QStringList, companions);
        QFETCH(QStringList, onStick);
        QFETCH(bool, variableRate);
        QFETCH(bool, added);
        // The target folder follows the answer; what the row puts on the stick goes into that same
        // folder.
        const QString folder = variableRate ? QStringLiteral("shape/") : QStringLiteral("localizedSpraying/");
        for (const QString& name : onStick)
            QVERIFY(stick->addFile(folder + name, "on the stick"));
        openManager();
        const int tab = variableRate ? usbManagerWidget::ShpTab : usbManagerWidget::LocalizedSprayingTab;
        const int rowsBefore = manager->recordCount(tab);
        const QStringList before = filesBelow(root);
        const QString source = pcPath(shp);
        QVERIFY(testFolders::writeFile(source, "shp"));
        // Cutting the four characters of ".shp": "maps.shp/FIELD.shp" gives ".../maps.shp/FIELD",
        // beside which the companions are made.
        const QString base = source.left(source.size() - 4);
        for (const QString& companion : companions)
            QVERIFY(testFolders::writeFile(base + companion, companion.toUtf8()));

        dropFiles({source});
        // The dialog opens during the drop itself, even in rows where the set is incomplete or
        // already on the stick; the manager is blurred under it.
        QCOMPARE(openDialogs<shpOrLocalizedSprayingDialog>().size(), 1);
        QVERIFY(manager->graphicsEffect());
        QVERIFY(answerShapeDialog(variableRate));
        QTRY_VERIFY(openDialogs<shpOrLocalizedSprayingDialog>().isEmpty());
        QTRY_VERIFY(!manager->graphicsEffect());
        QTRY_VERIFY(settled());

        // Only the file name counts: the PC folder maps.shp is not carried onto the stick.
        const QString name = QFileInfo(shp).fileName();
        const QString stem = name.left(name.size() - 4);
        // Nothing added: the stick's earlier files keep their bytes and no row is added.
        if (!added) {
            QCOMPARE(filesBelow(root), before);
            for (const QString& file : onStick)
                QCOMPARE(testFolders::readFile(root + folder + file), QByteArray("on the stick"));
            QCOMPARE(manager->recordCount(tab), rowsBefore);
            return;
        }
        QCOMPARE(testFolders::readFile(root + folder + name), QByteArray("shp"));
        QCOMPARE(testFolders::readFile(root + folder + stem + ".shx"), QByteArray(".shx"));
        QCOMPARE(testFolders::readFile(root + folder + stem + ".dbf"), QByteArray(".dbf"));
        QCOMPARE(manager->recordCount(tab), 1);
        const QList<QFileInfo>& records =
            variableRate ? manager->shpRecords() : manager->localizedSprayingRecords();
        QCOMPARE(records.first().filePath(), root + folder + name);
        QVERIFY(manager->watcher()->files().contains(root + folder + name));
        QVERIFY(manager->tabIndicator(tab));
        // The folder check that the copies cause adds no second row.
        QTest::qWait(700);
        QTRY_VERIFY(settled());
        QCOMPARE(manager->recordCount(tab), 1);
    }

    // Two sets in one drop open two stacked dialogs: the blur stays until the lower one is
    // answered, and each answer adds its own set.
    void twoShapeSets()
    {
        openManager();
        QStringList sources;
        for (const QString& stem : {QStringLiteral("ONE"), QStringLiteral("TWO")}) {
            for (const QString& extension :
                 {QStringLiteral(".shp"), QStringLiteral(".shx"), QStringLiteral(".dbf")})
                QVERIFY(testFolders::writeFile(pcPath(stem + extension), stem.toUtf8()));
            sources << pcPath(stem + ".shp");
        }
        dropFiles(sources);
        QList<shpOrLocalizedSprayingDialog*> dialogs = openDialogs<shpOrLocalizedSprayingDialog>();
        QCOMPARE(dialogs.size(), 2);
        // The upper one is the one shown last: the set of TWO.
        shpOrLocalizedSprayingDialog* upper = nullptr;
        // The upper dialog is told apart by its file name label, since the list's order proves
        // nothing.
        for (auto* dialog : dialogs)
            if (overlayDialogTesting::sceneLabel(dialog, "fileNameLabel") &&
                overlayDialogTesting::sceneLabel(dialog, "fileNameLabel")->text() == "TWO.shp")
                upper = dialog;
        QVERIFY(upper);
        QVERIFY(overlayDialogTesting::waitForFade(upper));
        QVERIFY(overlayDialogTesting::clickChild(upper, "localizedSprayingButton"));
        QTRY_COMPARE(openDialogs<shpOrLocalizedSprayingDialog>().size(), 1);
        // With the lower dialog still open, the blur must stay.
        QVERIFY(manager->graphicsEffect());
        // Only the lower dialog, for ONE, is left now, so this answers it with variable rate.
        QVERIFY(answerShapeDialog(true));
        QTRY_VERIFY(openDialogs<shpOrLocalizedSprayingDialog>().isEmpty());
        QTRY_VERIFY(!manager->graphicsEffect());
        QTRY_VERIFY(settled());
        QCOMPARE(filesBelow(root + "localizedSpraying"), (QStringList{"TWO.dbf", "TWO.shp", "TWO.shx"}));
        QCOMPARE(filesBelow(root + "shape"), (QStringList{"ONE.dbf", "ONE.shp", "ONE.shx"}));
        QCOMPARE(manager->recordCount(usbManagerWidget::ShpTab), 1);
        QCOMPARE(manager->recordCount(usbManagerWidget::LocalizedSprayingTab), 1);
    }

    // The add button's file dialog: its filter as it stands, the chosen files added, a cancel
    // adding nothing.
    void fileDialog_data()
    {
        QTest::addColumn<bool>("accept");
        QTest::newRow("accepted") << true;
        QTest::newRow("cancelled") << false;
    }

    void fileDialog()
    {
        QFETCH(bool, accept);
        openManager();
        const QString source = makeSource("licence", "D.LIC");
        QStringList filters;
        QWidget* parent = nullptr;
        bool modal = false;
        // Runs from the dialog's own event loop: displaySelectFileDialog does not return until the
        // dialog is closed, so the lambda must close it itself.
        QTimer::singleShot(0, this, [&] {
            auto* dialog = manager->findChild<QFileDialog*>("selectFileDialog");
            if (!dialog)
                return;
            filters = dialog->nameFilters();
            parent = dialog->parentWidget();
            modal = dialog->isModal();
            if (!accept) {
                dialog->reject();
                return;
            }
            dialog->setDirectory(pc->path());
            dialog->selectFile(source);
            // accept() is called through the meta-object, as a queued click would be, after the
            // chosen file is set.
            QMetaObject::invokeMethod(dialog, "accept");
        });
        manager->displaySelectFileDialog();
        // The filter is compared character for character, as it stands.
        QCOMPARE(filters, QStringList{"Tillvane files (*.vrc ; *.qcf ; *quf ; *qmf ; *LIC ; *shp ; )"});
        QCOMPARE(parent, manager);
        QVERIFY(modal);
        // The dialog is gone once the call returns, so a second one cannot pile up.
        QVERIFY(!manager->findChild<QFileDialog*>());
        QTRY_VERIFY(settled());
        QCOMPARE(filesBelow(root), accept ? QStringList{"D.LIC"} : QStringList());
        QCOMPARE(manager->licenceFiles().size(), accept ? 1 : 0);
    }

    // The dialog is Qt's own: its texts come from Qt's translation, French with the French language,
    // Qt's English with English.
    void fileDialogSpeaksTheLanguage_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QStringList>("texts"); // title, "Look in", "File name", open, cancel
        QTest::newRow("FR") << "FR"
                            << QStringList{"Ouvrir", "Voir dans :", "&Nom de fichier :", "&Ouvrir",
                                           "Annuler"};
        QTest::newRow("UK") << "UK" << QStringList{"Open", "Look in:", "File &name:", "&Open", "Cancel"};
    }

    void fileDialogSpeaksTheLanguage()
    {
        QFETCH(QString, language);
        QFETCH(QStringList, texts);
        // Without Qt's French catalogue the French row cannot pass, so the test skips.
        const QString translations = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
        if (!QFileInfo::exists(translations + QStringLiteral("/qtbase_fr.qm")))
            TILLVANE_SKIP(testSkips::missing(QStringLiteral("Qt's French (qt6-translations-l10n)")));
        // Deleting the translator takes it out of the application again.
        const std::unique_ptr<QTranslator> installed(qtTranslations(language).install());
        openManager();
        QStringList shown;
        QTimer::singleShot(0, this, [&] {
            auto* dialog = manager->findChild<QFileDialog*>("selectFileDialog");
            if (!dialog)
                return;
            // Object names of Qt's own widget dialog; a missing label or button gives an empty
            // text, which fails the comparison.
            const auto label = [dialog](const char* name) {
                auto* found = dialog->findChild<QLabel*>(QLatin1String(name));
                return found ? found->text() : QString();
            };
            const auto button = [dialog](QDialogButtonBox::StandardButton which) {
                auto* box = dialog->findChild<QDialogButtonBox*>();
                QPushButton* found = box ? box->button(which) : nullptr;
                return found ? found->text() : QString();
            };
            shown << dialog->windowTitle() << label("lookInLabel") << label("fileNameLabel")
                  << button(QDialogButtonBox::Open) << button(QDialogButtonBox::Cancel);
            dialog->reject();
        });
        manager->displaySelectFileDialog();
        QCOMPARE(shown, texts);
    }

    // Layout folders that are links to folders elsewhere: every kind added writes nothing there
    // and nothing there is listed; what belongs in the stick's root still lands there.
    void addsNothingThroughLinkedFolders_data()
    {
        QTest::addColumn<QStringList>("linked");
        QTest::newRow("sprayer") << QStringList{"sprayer"};
        QTest::newRow("sprayer/version") << QStringList{"sprayer/version"};
        QTest::newRow("shape and localizedSpraying") << QStringList{"shape", "localizedSpraying"};
        // sprayer/version is moved before sprayer, while its parent is still a real folder;
        // otherwise root + "sprayer/version" would lead through the new link into elsewhere.
        QTest::newRow("all four") << QStringList{"sprayer/version", "sprayer", "shape", "localizedSpraying"};
    }
    void addsNothingThroughLinkedFolders()
    {
        QFETCH(QStringList, linked);
        byteNamedTemporaryDir elsewhere;
        QVERIFY(elsewhere.isValid());
        // Each folder moves elsewhere with what it holds, files of every kind added to it, and a
        // link takes its place.
        for (const QString& name : linked) {
            // '/' becomes '_', so sprayer/version moves to elsewhere/sprayer_version.
            const QString away =
                elsewhere.filePath(QString(name).replace(QLatin1Char('/'), QLatin1Char('_')));
            QVERIFY(byteNamedFiles::rename(root + name, away));
            QVERIFY(QFile::link(away, root + name));
            // Files of every kind are put behind the links, so the test can show that none of them
            // is listed.
            QVERIFY(vrcFixture::writeConfigurationFile(away + "/AWAY.vrc"));
            QVERIFY(vrcFixture::writeUpdateFile(away + "/AWAY_UPD.vrc"));
            QVERIFY(quorixArchiveFixture::makeExport(away + "/AWAY.qcf", {{"a.bin", "away"}}));
            for (const char* extension : {".shp", ".shx", ".dbf"})
                QVERIFY(testFolders::writeFile(away + "/AWAY" + extension, "away"));
        }
        // Everything elsewhere is recorded now, after the links exist, so any later write there
        // shows.
        const QStringList elsewhereBefore = byteNamedFiles::tree(elsewhere.path());
        openManager();

        QStringList sources{makeSource("configuration", "CONF.vrc"),
                            makeSource("update", "UPD.vrc"),
                            makeSource("export", "EXP.qcf"),
                            makeSource("package", "PKG.quf"),
                            makeSource("job", jobName),
                            makeSource("licence", "A.LIC")};
        for (const QString& stem : {QStringLiteral("VR"), QStringLiteral("LS")}) {
            for (const char* extension : {".shp", ".shx", ".dbf"})
                QVERIFY(testFolders::writeFile(pcPath(stem + extension), stem.toUtf8()));
        }
        QVERIFY(!sources.contains(QString()));
        // The VR set joins the first drop and takes variable rate; LS follows in a drop of its own
        // and takes localized spraying, so each dialog is alone when answered.
        dropFiles(sources << pcPath("VR.shp"));
        QVERIFY(answerShapeDialog(true));
        QTRY_VERIFY(openDialogs<shpOrLocalizedSprayingDialog>().isEmpty());
        dropFiles({pcPath("LS.shp")});
        QVERIFY(answerShapeDialog(false));
        QTRY_VERIFY(openDialogs<shpOrLocalizedSprayingDialog>().isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(settled(), 30000);

        QCOMPARE(byteNamedFiles::tree(elsewhere.path()), elsewhereBefore);
        QStringList listed;
        for (const configurationFileInfoStruct& record : manager->configurationRecords())
            listed << record.configurationFilePath;
        for (const updateFileInfoStruct& record : manager->updateRecords())
            listed << record.filePath;
        for (const qmfFileInfoStruct& record : manager->qmfRecords())
            listed << record.filePath;
        // Pointers let one loop walk the three QFileInfo lists.
        for (const QList<QFileInfo>* files :
             {&manager->shpRecords(), &manager->localizedSprayingRecords(), &manager->licenceFiles()})
            for (const QFileInfo& file : *files)
                listed << file.filePath();
        listed << manager->watcher()->files();
        // No listed path, records and watched files alike, may pass through a link below the stick
        // root.
        for (const QString& path : std::as_const(listed))
            QVERIFY2(nativeFileSystem::isLinkFreeBelow(root, path), qPrintable(path));
        // Kinds that belong in the root still land and are listed there.
        for (const QString& inRoot : {QStringLiteral("PKG.quf"), jobName, QStringLiteral("A.LIC")})
            QVERIFY2(listed.contains(root + inRoot), qPrintable(inRoot));
    }

    // The manager goes while a copy runs (a close without eject, the program's end): the copy
    // stops between two blocks and leaves nothing, and the copies still waiting never start.
    void closingStopsTheCopies()
    {
        openManager();
        // 8 MiB, so the copy is still running when the gate stops it.
        const QString big = makeSource("job", jobName, testFolders::patterned(8 << 20));
        const QString waiting = makeSource("package", "PKG.quf");
        QVERIFY(!big.isEmpty() && !waiting.isEmpty());
        std::promise<void> closed;
        const std::shared_future<void> closedFuture = closed.get_future().share();
        std::atomic<bool> held{false};
        // The callback runs inside the read that the gate holds: it flags that the copy has
        // reached it and blocks for up to 20 s, until the manager is closed.
        fileReadGate gate(big, 2, [&] {
            held = true;
            closedFuture.wait_for(std::chrono::seconds(20));
        });
        if (!gate.unavailable().isEmpty())
            TILLVANE_SKIP(gate.unavailable());
        // Let the copy go on whatever happens below, before the gate is taken down.
        auto release = qScopeGuard([&] { closed.set_value(); });
        const QStringList before = byteNamedFiles::tree(root);

        dropFiles({big, waiting});
        QTRY_VERIFY_WITH_TIMEOUT(held.load(), 20000);
        closeManager();
        // Dismissed before the promise is set by hand, since a second set_value would throw.
        release.dismiss();
        closed.set_value();
        // All workers must end, the waiting copy among them, before the stick is compared.
        QTRY_COMPARE_WITH_TIMEOUT(fileWorkerThread::liveCount(), 0, 20000);
        QCOMPARE(byteNamedFiles::tree(root), before);
    }

    // A copy onto a full FAT stick fails part-way: no file, no partial file, no row, the source
    // as it was, the queue empty again.
    void fullStick_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("name");
        QTest::newRow("package") << "package"
                                 << "BIG.quf";
        QTest::newRow("job collection") << "job" << jobName;
        QTest::newRow("licence") << "licence"
                                 << "BIG.LIC";
        QTest::newRow("shape set") << "shape"
                                   << "BIG.shp";
        QTest::newRow("export") << "export"
                                << "BIG.qcf";
    }

    void fullStick()
    {
        QFETCH(QString, kind);
        QFETCH(QString, name);
        if (const QString why = mediaRootFixture::fatStickUnavailable(); !why.isEmpty())
            TILLVANE_SKIP(why);
        QVERIFY(fixture->useFatStick(QStringLiteral("FULL"), QStringLiteral("FULL")).isEmpty());
        root = fixture->root;
        openManager();
        const QStringList before = filesBelow(root);
        // Larger than the whole volume, and not compressible by the archiver.
        QByteArray big(10 << 20, Qt::Uninitialized);
        // fillRange counts 32-bit words, so a quarter of the byte size fills the whole array.
        QRandomGenerator(7).fillRange(reinterpret_cast<quint32*>(big.data()), big.size() / 4);
        QString source;
        if (kind == QLatin1String("shape")) {
            QVERIFY(testFolders::writeFile(pcPath("BIG.shp"), "shp"));
            QVERIFY(testFolders::writeFile(pcPath("BIG.shx"), "shx"));
            // The set's bulk is in its .dbf, so the copy fails part-way through the set.
            QVERIFY(testFolders::writeFile(pcPath("BIG.dbf"), big));
            source = pcPath("BIG.shp");
        } else {
            source = makeSource(kind, name, big);
        }
        QVERIFY(!source.isEmpty());
        const QByteArray sourceBytes = testFolders::readFile(source);
        // Shift binds before the comparison: the bulk file must exceed 8 MiB.
        QVERIFY(QFileInfo(kind == QLatin1String("shape") ? pcPath("BIG.dbf") : source).size() > 8 << 20);
        dropFiles({source});
        if (kind == QLatin1String("shape"))
            QVERIFY(answerShapeDialog(true));
        QTRY_VERIFY_WITH_TIMEOUT(settled(), 30000);
        // No file and no part of one remains, and no row appears in any tab.
        QCOMPARE(filesBelow(root), before);
        for (int tab = 0; tab < usbManagerWidget::TabCount; ++tab)
            QCOMPARE(manager->recordCount(tab), 0);
        QVERIFY(manager->licenceFiles().isEmpty());
        QCOMPARE(testFolders::readFile(source), sourceBytes);
    }

    // The stick stops answering once the manager is open: adding a licence and an export returns at
    // once and the window goes on; both land, and are counted, once the stick answers again. Run in
    // a child with a time limit and a private mount namespace.
    void addsToAStickThatStopsAnswering()
    {
        // The parent only checks that a FAT stick can be made, then runs this test as a child and
        // fails with the given message if the child does not end in time.
        if (!isolatedRun::isChild()) {
            const QString unavailable = mediaRootFixture::fatStickUnavailable();
            if (!unavailable.isEmpty())
                TILLVANE_SKIP(unavailable);
            isolatedRun::checkChild("the window hung on the stopped stick");
            return;
        }

        QTemporaryDir elsewhere;
        // A stick that can be stopped and resumed, mounted inside the temporary folder.
        auto fat = std::make_unique<stoppedFuseMount>(elsewhere.filePath(QStringLiteral("STICK")), false);
        QVERIFY(fat->isAnswering());
        root = fat->root();
        // Set on the fixture too, since openManager opens the manager over the fixture's root.
        fixture->root = root;
        openManager();
        const QStringList sources{makeSource("licence", "A.LIC"), makeSource("export", "E.qcf")};
        // Stopped after the manager is open and the sources exist, so only the adding meets the
        // stopped stick.
        QVERIFY(fat->stop());

        stallMeter meter;
        meter.start();
        QElapsedTimer clock;
        clock.start();
        dropFiles(sources);
        // The drop may block for at most the prompt wait, plus 100 ms of slack.
        QVERIFY2(clock.elapsed() < volumeLane::promptWaitMs + 100,
                 qPrintable(QString::number(clock.elapsed())));
        // The writes are queued, not done, while the stick stays silent.
        QVERIFY(manager->stickWritesPending());
        QTRY_VERIFY_WITH_TIMEOUT(manager->stickWidget()->memoryWidget()->isNotAnswering(),
                                 volumeLane::notAnsweringMs + 5000);
        QVERIFY(manager->licenceFiles().isEmpty());
        const double stall = meter.stop();
        // Only the loop's own stall is bounded; the total is printed for the failure message.
        QVERIFY2(meter.ownStall() < volumeLane::promptWaitMs + 100,
                 qPrintable(QStringLiteral("the event loop stalled %1 ms of its own, %2 ms in all")
                                .arg(meter.ownStall())
                                .arg(stall)));

        QVERIFY(fat->resume());
        QTRY_VERIFY_WITH_TIMEOUT(settled(), 30000);
        QCOMPARE(manager->licenceFiles().size(), 1);
        QCOMPARE(testFolders::readFile(root + "A.LIC"), QByteArray("data"));
        // The export gets its row only once the stick answers again.
        QCOMPARE(manager->recordCount(usbManagerWidget::ConfigurationTab), 1);
        QVERIFY(!manager->stickWidget()->memoryWidget()->isNotAnswering());
        // The manager goes before the mount it reads from is taken down.
        closeManager();
        fat.reset();
    }
};

TILLVANE_TEST_MAIN(TestManagerAdding)
#include "TestManagerAdding.moc"
