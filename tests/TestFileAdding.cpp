/*
 * Drives fileAdding and the real copyQueue against a temporary PC folder and a stick fixture, with
 * windowStandIn answering both host interfaces and logging every callback as a short string. Each
 * test calls an entry point (addSelectedFiles, shpOrLocalizedSprayingFile or handleDropData) and
 * waits until the queue reports no pending writes. It then compares the recorded call sequence and
 * the files that reached the stick. init rebuilds stick, window, queue and adder for every test,
 * and cleanup waits for writes before tearing them down in reverse. A package copy stays pending
 * until the test itself ends its reading through copyThreadDestroyed.
 */
#include "manager/dialogs/shpOrLocalizedSprayingDialog.h"
#include "manager/flows/copyQueue.h"
#include "manager/flows/fileAdding.h"
#include "workers/fileInfoMetaTypes.h"

#include "support/objectStickFixture.h"
#include "support/testFolders.h"
#include "support/testMain.h"

#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>
#include <QWidget>

#include <memory>

using testFolders::readFile;
using testFolders::writeFile;

namespace {
// What the adds ask of their window, written down in order; the free name is the wished one.
class windowStandIn : public copyQueue::host, public fileAdding::host
{
public:
    // Host callbacks in arrival order; tests compare the whole list, so an extra, missing or
    // reordered callback fails the row.
    QStringList calls;
    QWidget window;
    // Each dialog passed to showQuestion, kept so a test can call its answer slots directly
    // instead of clicking.
    objectStickFixture::keptDialogs<shpOrLocalizedSprayingDialog> questions;
    // Every info reported by jobCollectionCopied, kept beside its entry in calls.
    QList<qmfFileInfoStruct> jobCollections;
    // The package whose reading would now hold the queue (its address only).
    QObject* packageEntry = nullptr;

    // The package row expects "spinner on" with no "spinner off" until the test ends the package's
    // reading itself.
    void showCopySpinner(bool shown) override
    {
        calls << (shown ? QStringLiteral("spinner on") : QStringLiteral("spinner off"));
    }
    bool archiveChainsRunning() const override { return false; }

    QWidget* dialogParent() override { return &window; }
    bool overlayShown() const override { return false; }
    // Logs and keeps the dialog; nothing is shown, so the question stays open until the test
    // answers it.
    void showQuestion(shpOrLocalizedSprayingDialog* dialog) override
    {
        calls << QStringLiteral("question");
        questions << dialog;
    }
    void addQuorixExport(const QFileInfo& chosen) override
    {
        calls << QStringLiteral("export ") + chosen.fileName();
    }
    // Logs the asked name and the extension without its dot, then returns the path unchanged. For
    // example, package.quf logs "free name package.quf quf" and is copied under its own name, so
    // the stick file can be found by that name.
    QString freeStickName(const QString& path, const QString& extension) override
    {
        calls << QStringLiteral("free name ") + QFileInfo(path).fileName() + QLatin1Char(' ') + extension;
        return path;
    }
    // The entry is kept so routesByKind can hand it back to copyThreadDestroyed; while it is set,
    // the queue still counts a pending write.
    void packageCopied(QObject* queueEntry, const QString& path) override
    {
        calls << QStringLiteral("package ") + QFileInfo(path).fileName();
        packageEntry = queueEntry;
    }
    void solvikUpdateRead(const updateFileInfoStruct&, bool) override
    {
        calls << QStringLiteral("solvik update");
    }
    void solvikConfigurationRead(const configurationFileInfoStruct&, bool) override
    {
        calls << QStringLiteral("solvik configuration");
    }
    void updateConflict(const QList<updateFileInfoStruct>&) override { calls << QStringLiteral("conflict"); }
    void jobCollectionCopied(const qmfFileInfoStruct& info) override
    {
        calls << QStringLiteral("job collection ") + info.fileName;
        jobCollections << info;
    }
    void licenceAdded() override { calls << QStringLiteral("licence"); }
    // The flag picks the prefix, so the same FIELD.shp logs "dose modulation FIELD.shp" or
    // "localized spraying FIELD.shp" depending on the answer.
    void shapeSetAdded(const QFileInfo& shpFile, bool isDoseModulation) override
    {
        calls << (isDoseModulation ? QStringLiteral("dose modulation ")
                                   : QStringLiteral("localized spraying ")) +
                     shpFile.fileName();
    }
    void watchStickFile(const QString& path) override
    {
        calls << QStringLiteral("watch ") + QFileInfo(path).fileName();
    }
    // Expected in every routesByKind row, even for missing, folder or unsupported names.
    void refreshFreeSpace() override { calls << QStringLiteral("free space"); }
};
} // namespace

// The adds made without the window: a fake host, plain folders as the PC and the stick, the real
// copy queue and copy workers behind them.
class TestFileAdding : public QObject
{
    Q_OBJECT

    QTemporaryDir pcFolder;
    // The PC folder path with a trailing slash, so file names are simply appended.
    QString pc;
    // Recreated in init for each test, so stick files and tab lists from one row never reach the
    // next.
    std::unique_ptr<objectStickFixture> stick;
    std::unique_ptr<windowStandIn> window;
    // Built on the stick root and the window; fileAdding holds it by reference, so it must outlive
    // the adder.
    std::unique_ptr<copyQueue> copies;
    std::unique_ptr<fileAdding> adding;

    // Every write the adds started has ended.
    bool settled() const { return !copies->writesPending(); }

private Q_SLOTS:
    // Writes the PC source files once for all tests; none of the tests changes them, so later rows
    // can compare stick copies against them byte for byte.
    void initTestCase()
    {
        QVERIFY(pcFolder.isValid());
        registerFileInfoMetaTypes();
        pc = pcFolder.path() + QLatin1Char('/');
        QVERIFY(writeFile(pc + QStringLiteral("FARM.LIC"), "licence"));
        QVERIFY(writeFile(pc + QStringLiteral("export.qcf"), "export"));
        QVERIFY(writeFile(pc + QStringLiteral("package.quf"), "package"));
        QVERIFY(writeFile(pc + QStringLiteral("notes.txt"), "notes"));
        QVERIFY(writeFile(pc + QStringLiteral("filesCollection_800051200000_15_06_2025_14_30.qmf"), "jobs"));
        QVERIFY(writeFile(pc + QStringLiteral("jobs.qmf"), "no serial in the name"));
        // A directory carrying a licence extension, used to check that a folder is never added
        // even when its name matches a kind.
        QVERIFY(QDir().mkpath(pc + QStringLiteral("folder.LIC")));
        // FIELD gets its .shx and .dbf companions; LONE.shp below has none, for the incomplete-set
        // row.
        for (const char* extension : {".shp", ".shx", ".dbf"})
            QVERIFY(writeFile(pc + QStringLiteral("FIELD") + QLatin1String(extension), extension));
        QVERIFY(writeFile(pc + QStringLiteral("LONE.shp"), "no companions"));
    }

    // Construction order follows the references: copyQueue needs the stick root and window, and
    // fileAdding needs the tabs, layout, queue and window.
    void init()
    {
        stick = std::make_unique<objectStickFixture>();
        stick->layout.makeFolders();
        window = std::make_unique<windowStandIn>();
        copies = std::make_unique<copyQueue>(stick->root(), *window);
        adding = std::make_unique<fileAdding>(stick->tabs, stick->layout, *copies, *window);
    }

    // Waits up to 10 s for pending writes, then resets in the reverse of construction, so nothing
    // is destroyed while the adder or queue still refers to it.
    void cleanup()
    {
        QTRY_VERIFY_WITH_TIMEOUT(settled(), 10000);
        adding.reset();
        copies.reset();
        window.reset();
        stick.reset();
    }

    // Each kind of file goes to its add; what is no file is not added; the free space is read
    // once the adds have started.
    void routesByKind_data()
    {
        // name is taken from the PC folder, calls is the exact expected log, and onTheStick is the
        // path whose content must equal the source (empty means no copy check).
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<QString>("onTheStick");
        // The licence copy is watched and reported after the free space read, which starts as soon
        // as the adds are under way.
        QTest::newRow("licence") << "FARM.LIC" << QStringList{"free space", "watch FARM.LIC", "licence"}
                                 << "FARM.LIC";
        // An export is handed to addQuorixExport and nothing is copied to the stick.
        QTest::newRow("export") << "export.qcf" << QStringList{"export export.qcf", "free space"}
                                << QString();
        // The package asks for a free name, turns the spinner on and is reported; "spinner off"
        // comes only when the test ends its reading.
        QTest::newRow("package") << "package.quf"
                                 << QStringList{"free name package.quf quf", "spinner on", "free space",
                                                "package package.quf"}
                                 << "package.quf";
        // A collection name in the expected pattern is copied between spinner on and spinner off.
        QTest::newRow("job collection")
            << "filesCollection_800051200000_15_06_2025_14_30.qmf"
            << QStringList{"spinner on", "free space",
                           "job collection filesCollection_800051200000_15_06_2025_14_30.qmf", "spinner off"}
            << "filesCollection_800051200000_15_06_2025_14_30.qmf";
        // A .qmf without that name pattern is not copied; only the free space read is logged.
        QTest::newRow("job collection without serial")
            << "jobs.qmf" << QStringList{"free space"} << QString();
        // The shape set only raises the question; no copy happens until it is answered.
        QTest::newRow("shape set") << "FIELD.shp" << QStringList{"question", "free space"} << QString();
        QTest::newRow("folder") << "folder.LIC" << QStringList{"free space"} << QString();
        QTest::newRow("missing") << "gone.LIC" << QStringList{"free space"} << QString();
        QTest::newRow("other kind") << "notes.txt" << QStringList{"free space"} << QString();
    }
    // Adds one file by name, waits for the exact log, ends a package's reading if one was
    // reported, and then checks the copy and the licence list.
    void routesByKind()
    {
        QFETCH(QString, name);
        QFETCH(QStringList, calls);
        QFETCH(QString, onTheStick);
        adding->addSelectedFiles({pc + name});
        // Polls for up to 10 s until the whole list matches, since copies finish on workers after
        // addSelectedFiles returns.
        QTRY_COMPARE_WITH_TIMEOUT(window->calls, calls, 10000);
        // A package's turn ends with its reading, which is the window's: ended here.
        if (window->packageEntry) {
            // Before its reading ends, the package entry still counts as a pending write.
            QVERIFY(copies->writesPending());
            // Ending the entry's reading is what lets the queue send the closing "spinner off".
            copies->copyThreadDestroyed(window->packageEntry);
            QCOMPARE(window->calls.last(), QStringLiteral("spinner off"));
        }
        QVERIFY(settled());
        if (!onTheStick.isEmpty())
            QCOMPARE(readFile(stick->path(onTheStick)), readFile(pc + name));
        // Only the licence row adds an entry to licFileInfoList; every other kind leaves it empty.
        QCOMPARE(stick->tabs.licFileInfoList.size(), name == QLatin1String("FARM.LIC") ? 1 : 0);
    }

    // A licence is never written over one of its name: the stick's stays, and the list too.
    void licenceNeverReplaced()
    {
        // A licence of the same name is already on the stick before the add.
        QVERIFY(stick->addFile(QStringLiteral("FARM.LIC"), "the stick's own"));
        adding->addSelectedFiles({pc + QStringLiteral("FARM.LIC")});
        QTRY_VERIFY_WITH_TIMEOUT(settled(), 10000);
        // The add is refused silently: no watch or licence callback, only the free space read.
        QCOMPARE(window->calls, QStringList{"free space"});
        QCOMPARE(readFile(stick->path(QStringLiteral("FARM.LIC"))), QByteArray("the stick's own"));
        QVERIFY(stick->tabs.licFileInfoList.isEmpty());
    }

    // The answer to the question copies the whole set into its folder; an incomplete set or one
    // that meets a file of its name on the stick leaves nothing.
    void shapeSetByAnswer_data()
    {
        // variableRate picks the answer, shp the PC file, and alreadyThere a stick file made
        // first. calls is the log after answering, and copied lists every file found in both shape
        // folders afterwards.
        QTest::addColumn<bool>("variableRate");
        QTest::addColumn<QString>("shp");
        QTest::addColumn<QString>("alreadyThere");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<QStringList>("copied");
        QTest::newRow("dose modulation")
            << true << "FIELD.shp" << QString()
            << QStringList{"dose modulation FIELD.shp", "watch FIELD.shp", "free space"}
            << QStringList{"shape/FIELD.dbf", "shape/FIELD.shp", "shape/FIELD.shx"};
        QTest::newRow("localized spraying")
            << false << "FIELD.shp" << QString()
            << QStringList{"localized spraying FIELD.shp", "watch FIELD.shp", "free space"}
            << QStringList{"localizedSpraying/FIELD.dbf", "localizedSpraying/FIELD.shp",
                           "localizedSpraying/FIELD.shx"};
        // An incomplete set still raises the question, but answering it copies nothing and logs
        // nothing, not even the free space read.
        QTest::newRow("incomplete") << true << "LONE.shp" << QString() << QStringList() << QStringList();
        // A .dbf of the set's name already in shape/ stops the whole set: only that file remains,
        // and it keeps its own content.
        QTest::newRow("companion on the stick")
            << true << "FIELD.shp"
            << "shape/FIELD.dbf" << QStringList{"free space"} << QStringList{"shape/FIELD.dbf"};
    }
    void shapeSetByAnswer()
    {
        QFETCH(bool, variableRate);
        QFETCH(QString, shp);
        QFETCH(QString, alreadyThere);
        QFETCH(QStringList, calls);
        QFETCH(QStringList, copied);
        if (!alreadyThere.isEmpty())
            QVERIFY(stick->addFile(alreadyThere, "the stick's own"));
        // Calls the shape entry point directly, so no free space read comes before the question.
        adding->shpOrLocalizedSprayingFile(QFileInfo(pc + shp));
        QCOMPARE(window->calls, QStringList{"question"});
        QCOMPARE(window->questions.size(), 1);
        QVERIFY(window->questions.first());
        // Cleared so the comparison below sees only what the answer caused.
        window->calls.clear();

        // handleIsShp leads to the dose modulation set in shape/, and handleIsLocalizedSpraying to
        // localizedSpraying/.
        if (variableRate)
            window->questions.first()->handleIsShp();
        else
            window->questions.first()->handleIsLocalizedSpraying();
        QTRY_VERIFY_WITH_TIMEOUT(settled(), 10000);
        QCOMPARE(window->calls, calls);
        QStringList onTheStick;
        // Both folders are listed, sorted by name and prefixed with the folder, so a set copied to
        // the wrong folder also fails the comparison.
        for (const char* folder : {"shape", "localizedSpraying"}) {
            const QString relative = QLatin1String(folder);
            for (const QString& name : QDir(stick->path(relative)).entryList(QDir::Files, QDir::Name))
                onTheStick << relative + QLatin1Char('/') + name;
        }
        QCOMPARE(onTheStick, copied);
        if (!alreadyThere.isEmpty())
            QCOMPARE(readFile(stick->path(alreadyThere)), QByteArray("the stick's own"));
    }

    // Only local files of the stick's kinds are taken from a drop.
    void dropTakesLocalFilesOfItsKinds()
    {
        // Three URLs: a non-local one, a local file of an unsupported kind, and a local export;
        // only the export should reach a callback.
        QMimeData dropped;
        dropped.setUrls({QUrl(QStringLiteral("https://example.invalid/FARM.LIC")),
                         QUrl::fromLocalFile(pc + QStringLiteral("notes.txt")),
                         QUrl::fromLocalFile(pc + QStringLiteral("export.qcf"))});
        adding->handleDropData(&dropped);
        QCOMPARE(window->calls, (QStringList{"export export.qcf", "free space"}));

        window->calls.clear();
        // A null drop adds nothing but still triggers the free space read.
        adding->handleDropData(nullptr);
        QCOMPARE(window->calls, QStringList{"free space"});
    }

    // A drop of many files takes the first few dozen only.
    void dropIsBounded()
    {
        QMimeData dropped;
        // 100 copies of the same local export URL in one drop.
        dropped.setUrls(QList<QUrl>(100, QUrl::fromLocalFile(pc + QStringLiteral("export.qcf"))));
        adding->handleDropData(&dropped);
        // Only 32 of the 100 reach addQuorixExport.
        QCOMPARE(window->calls.count(QStringLiteral("export export.qcf")), 32);
    }
};

TILLVANE_TEST_MAIN(TestFileAdding)
#include "TestFileAdding.moc"
