#include "manager/stickWatcher.h"

#include "support/stickFixture.h"
#include "support/testMain.h"

#include <QSignalSpy>

// The manager's watcher on real folders and real file-system notices.
class TestStickWatcher : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<stickFixture> stick;

private Q_SLOTS:
    void init()
    {
        stick = std::make_unique<stickFixture>();
        QVERIFY(stick->addFolder(QStringLiteral("sprayer")));
    }
    void cleanup() { stick.reset(); }

    void watchesFoldersAndFiles()
    {
        QVERIFY(stick->addFile(QStringLiteral("job.qmf"), "1"));
        const QString sprayer = stick->path(QStringLiteral("sprayer"));
        const QString job = stick->path(QStringLiteral("job.qmf"));
        stickWatcher watcher({sprayer});
        QVERIFY(watcher.addPath(job));
        QVERIFY(watcher.addPath(job)); // once only
        QVERIFY(!watcher.addPath(stick->path(QStringLiteral("missing.qmf"))));
        QCOMPARE(watcher.directories(), QStringList{sprayer});
        QCOMPARE(watcher.files(), QStringList{job});
        QCOMPARE(watcher.fileCount(), 1);

        QSignalSpy folderNotices(&watcher, &stickWatcher::directoryChanged);
        QVERIFY(stick->addFile(QStringLiteral("sprayer/new.vrc")));
        QVERIFY(folderNotices.wait(5000));
        QCOMPARE(folderNotices.first().first().toString(), sprayer);

        QSignalSpy fileNotices(&watcher, &stickWatcher::fileChanged);
        QVERIFY(stick->addFile(QStringLiteral("job.qmf"), "changed"));
        QVERIFY(fileNotices.wait(5000));
        QCOMPARE(fileNotices.first().first().toString(), job);

        QVERIFY(watcher.removePath(job));
        QVERIFY(!watcher.removePath(job));
        QCOMPARE(watcher.files(), QStringList());
    }

    // More files than one inner watcher holds: all are watched, listed and heard.
    void spreadsOverInnerWatchers()
    {
        const int count = stickWatcher::pathsPerWatcher + 10;
        QStringList paths;
        for (int i = 0; i < count; ++i) {
            const QString name = QStringLiteral("filesCollection_%1_01012020_0101.qmf").arg(i);
            QVERIFY(stick->addFile(name));
            paths << stick->path(name);
        }
        stickWatcher watcher({stick->path(QStringLiteral("sprayer"))});
        for (const QString& path : std::as_const(paths))
            QVERIFY(watcher.addPath(path));
        QCOMPARE(watcher.fileCount(), count);
        QCOMPARE(watcher.files(), paths);

        QSignalSpy fileNotices(&watcher, &stickWatcher::fileChanged);
        QVERIFY(stick->addFile(paths.last().mid(stick->root().size()), "changed"));
        QVERIFY(fileNotices.wait(5000));
        QCOMPARE(fileNotices.first().first().toString(), paths.last());

        QVERIFY(watcher.removePath(paths.last()));
        QCOMPARE(watcher.fileCount(), count - 1);
        QVERIFY(!watcher.files().contains(paths.last()));
    }

    // The watch of a removed file ends by itself; the file, made again, is watched again.
    void removedFileIsWatchedAgain()
    {
        QVERIFY(stick->addFile(QStringLiteral("A.LIC")));
        const QString licence = stick->path(QStringLiteral("A.LIC"));
        stickWatcher watcher({});
        QVERIFY(watcher.addPath(licence));
        QSignalSpy fileNotices(&watcher, &stickWatcher::fileChanged);
        QVERIFY(QFile::remove(licence));
        QVERIFY(fileNotices.wait(5000));
        QTRY_COMPARE(watcher.fileCount(), 0);

        QVERIFY(stick->addFile(QStringLiteral("A.LIC")));
        QVERIFY(watcher.addPath(licence));
        QCOMPARE(watcher.files(), QStringList{licence});
        fileNotices.clear();
        QVERIFY(stick->addFile(QStringLiteral("A.LIC"), "changed"));
        QVERIFY(fileNotices.wait(5000));
    }
};

TILLVANE_TEST_MAIN(TestStickWatcher)
#include "TestStickWatcher.moc"
