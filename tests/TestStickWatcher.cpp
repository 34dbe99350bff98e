#include "platform/stickWatcher.h"

#include "platform/nativeFileSystem.h"
#include "support/baseTestMain.h"
#include "support/stickFixture.h"

#include <QSignalSpy>

namespace {
// The paths that the spy's notices named so far, each once.
QStringList noticed(const QSignalSpy& spy)
{
    QStringList paths;
    for (const QList<QVariant>& notice : spy)
        if (!paths.contains(notice.first().toString()))
            paths << notice.first().toString();
    return paths;
}
} // namespace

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

    // Thousands of files in one folder: all are watched, listed in order and heard.
    void manyFiles()
    {
        const int count = 2058;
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

    // The files that one read tells come once more together, each once and after their own
    // notices, before the folders': a file written and then removed in one read is in it once.
    void filesOfOneReadTogether()
    {
        const int count = 1500;
        QStringList paths;
        for (int i = 0; i < count; ++i) {
            const QString name = QStringLiteral("sprayer/C%1.vrc").arg(i, 4, 10, QLatin1Char('0'));
            QVERIFY(stick->addFile(name, "1"));
            paths << stick->path(name);
        }
        const QString sprayer = stick->path(QStringLiteral("sprayer"));
        stickWatcher watcher({sprayer});
        for (const QString& path : std::as_const(paths))
            QVERIFY(watcher.addPath(path));
        QStringList order;
        QList<QStringList> batches;
        connect(&watcher, &stickWatcher::fileChanged, this, [&](const QString&) { order << "file"; });
        connect(&watcher, &stickWatcher::filesChanged, this, [&](const QStringList& batch) {
            order << "batch";
            batches << batch;
        });
        connect(&watcher, &stickWatcher::directoryChanged, this, [&](const QString&) { order << "folder"; });

        QVERIFY(stick->addFile(paths.first().mid(stick->root().size()), "changed"));
        for (const QString& path : std::as_const(paths))
            QVERIFY(QFile::remove(path));
        QTRY_COMPARE(batches.size(), 1);
        QCOMPARE(batches.first(), paths);
        QCOMPARE(order.count("file"), count);
        QCOMPARE(order.indexOf("batch"), count);
        QCOMPARE(order.mid(count + 1).count("folder"), order.size() - count - 1);
        QCOMPARE(watcher.fileCount(), 0);

        // A read that tells no file tells no batch.
        const qsizetype before = order.size();
        QVERIFY(stick->addFile(QStringLiteral("sprayer/new.vrc"), "2"));
        QTRY_VERIFY(order.size() > before);
        QCOMPARE(order.mid(before).count("folder"), order.size() - before);
        QCOMPARE(batches.size(), 1);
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

    // A name that is not UTF-8 is watched by its bytes: its change and its removal are reported.
    void latin1Names()
    {
        const QByteArray bytes = "caf\xe9.LIC";
        QVERIFY(stick->addFileByBytes(bytes, "1"));
        const QString licence = stick->root() + nativeFileSystem::decodeName(bytes);
        QVERIFY(nativeFileSystem::hasEscapedBytes(licence));
        const QString root = stick->root();
        stickWatcher watcher({root});
        QVERIFY(watcher.addPath(licence));
        QCOMPARE(watcher.files(), QStringList{licence});

        QSignalSpy fileNotices(&watcher, &stickWatcher::fileChanged);
        QFile file;
        QVERIFY(nativeFileSystem::openFile(file, licence, QIODevice::WriteOnly | QIODevice::Append));
        QVERIFY(file.write("changed") == 7);
        file.close();
        QTRY_COMPARE(noticed(fileNotices), QStringList{licence});
        QCOMPARE(watcher.fileCount(), 1); // a change keeps the watch

        fileNotices.clear();
        QSignalSpy folderNotices(&watcher, &stickWatcher::directoryChanged);
        QVERIFY(nativeFileSystem::removeFile(licence));
        QTRY_COMPARE(noticed(fileNotices), QStringList{licence});
        QTRY_COMPARE(noticed(folderNotices), QStringList{root});
        QCOMPARE(watcher.fileCount(), 0);
    }

    // A file copied in tells its folder once its writing has ended; a watched file that is
    // rewritten tells itself only, also when its watch was dropped on the first notice.
    void writesThatEnd()
    {
        const QString sprayer = stick->path(QStringLiteral("sprayer"));
        QVERIFY(stick->addFile(QStringLiteral("sprayer/listed.vrc"), "1"));
        const QString listed = stick->path(QStringLiteral("sprayer/listed.vrc"));
        stickWatcher watcher({sprayer});
        QVERIFY(watcher.addPath(listed));
        QSignalSpy folderNotices(&watcher, &stickWatcher::directoryChanged);
        QSignalSpy fileNotices(&watcher, &stickWatcher::fileChanged);
        // As the manager does: the first notice ends the watch.
        connect(&watcher, &stickWatcher::fileChanged, &watcher, &stickWatcher::removePath);

        QFile rewrite(listed);
        QVERIFY(rewrite.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QVERIFY(rewrite.write("changed") == 7);
        QVERIFY(rewrite.flush());
        QTRY_COMPARE(noticed(fileNotices), QStringList{listed});
        QCOMPARE(watcher.fileCount(), 0);
        QVERIFY(rewrite.write(" again") == 6);
        rewrite.close();

        // A file that appears and is written: its folder is reported, at the latest when it is closed.
        QFile copy(stick->path(QStringLiteral("sprayer/new.vrc")));
        QVERIFY(copy.open(QIODevice::WriteOnly));
        QTRY_COMPARE(noticed(folderNotices), QStringList{sprayer});
        folderNotices.clear();
        QVERIFY(copy.write(QByteArray(100000, 'x')) == 100000);
        copy.close();
        QTRY_COMPARE(noticed(folderNotices), QStringList{sprayer});
        // The rewritten file never reported its folder.
        QCOMPARE(noticed(fileNotices), QStringList{listed});
    }

    // What happened to a name before its file was watched is not the file's change.
    void eventsBeforeTheWatch()
    {
        const QString sprayer = stick->path(QStringLiteral("sprayer"));
        stickWatcher watcher({sprayer});
        QVERIFY(stick->addFile(QStringLiteral("sprayer/early.vrc"), "written before the watch"));
        const QString early = stick->path(QStringLiteral("sprayer/early.vrc"));
        QVERIFY(watcher.addPath(early));
        QSignalSpy folderNotices(&watcher, &stickWatcher::directoryChanged);
        QSignalSpy fileNotices(&watcher, &stickWatcher::fileChanged);
        QTRY_COMPARE(noticed(folderNotices), QStringList{sprayer});
        QCOMPARE(fileNotices.size(), 0);
        QCOMPARE(watcher.fileCount(), 1);
    }

    // A watched folder that is removed and made again is watched again, and reported.
    void folderMadeAgain()
    {
        QVERIFY(stick->addFile(QStringLiteral("sprayer/version/UPD.vrc"), "1"));
        const QString root = stick->root();
        const QString sprayer = stick->path(QStringLiteral("sprayer/"));
        const QString version = stick->path(QStringLiteral("sprayer/version"));
        const QString update = version + QStringLiteral("/UPD.vrc");
        stickWatcher watcher({root, version, sprayer});
        QVERIFY(watcher.addPath(update));
        QSignalSpy folderNotices(&watcher, &stickWatcher::directoryChanged);
        QSignalSpy fileNotices(&watcher, &stickWatcher::fileChanged);

        QVERIFY(QDir(stick->path(QStringLiteral("sprayer"))).removeRecursively());
        QTRY_COMPARE(noticed(fileNotices), QStringList{update});
        QTRY_VERIFY(watcher.directories() == QStringList{root});
        QCOMPARE(watcher.fileCount(), 0);

        folderNotices.clear();
        QVERIFY(QDir().mkpath(version));
        QTRY_COMPARE(QSet<QString>(watcher.directories().cbegin(), watcher.directories().cend()),
                     (QSet<QString>{root, sprayer, version}));
        QTRY_VERIFY(noticed(folderNotices).contains(version));
        QVERIFY(noticed(folderNotices).contains(sprayer));

        // Heard again, with a file made after the folder came back.
        folderNotices.clear();
        QVERIFY(stick->addFile(QStringLiteral("sprayer/version/NEW.vrc"), "2"));
        QTRY_COMPARE(noticed(folderNotices), QStringList{version});
    }

    // A watched file replaced by a link is reported and no longer watched; the link is never followed.
    void fileReplacedByALink()
    {
        stickFixture away;
        QVERIFY(away.addFile(QStringLiteral("target.qmf"), "outside"));
        QVERIFY(stick->addFile(QStringLiteral("job.qmf"), "1"));
        const QString job = stick->path(QStringLiteral("job.qmf"));
        stickWatcher watcher({stick->root()});
        QVERIFY(watcher.addPath(job));
        QSignalSpy fileNotices(&watcher, &stickWatcher::fileChanged);
        QVERIFY(QFile::remove(job));
        QVERIFY(stick->addLink(QStringLiteral("job.qmf"), away.path(QStringLiteral("target.qmf"))));
        QTRY_COMPARE(noticed(fileNotices), QStringList{job});
        QCOMPARE(watcher.fileCount(), 0);

        // A folder reached through a link is not watched.
        QVERIFY(stick->addLink(QStringLiteral("linked"), away.root()));
        QVERIFY(!watcher.addPath(stick->path(QStringLiteral("linked"))));
        QCOMPARE(watcher.directories(), QStringList{stick->root()});
    }

    // Removing a path ends its notices; a folder that is both watched and holds watched files
    // keeps its watch for what is left.
    void removePaths()
    {
        QVERIFY(stick->addFile(QStringLiteral("sprayer/a.vrc"), "1"));
        const QString sprayer = stick->path(QStringLiteral("sprayer"));
        const QString file = stick->path(QStringLiteral("sprayer/a.vrc"));
        stickWatcher watcher({sprayer});
        QVERIFY(watcher.addPath(file));
        QVERIFY(watcher.removePath(sprayer));
        QVERIFY(!watcher.removePath(sprayer));
        QCOMPARE(watcher.directories(), QStringList());
        QSignalSpy folderNotices(&watcher, &stickWatcher::directoryChanged);
        QSignalSpy fileNotices(&watcher, &stickWatcher::fileChanged);
        QVERIFY(stick->addFile(QStringLiteral("sprayer/b.vrc"), "2"));
        QVERIFY(stick->addFile(QStringLiteral("sprayer/a.vrc"), "changed"));
        QTRY_COMPARE(noticed(fileNotices), QStringList{file});
        QCOMPARE(folderNotices.size(), 0);
    }
};

TILLVANE_GUILESS_TEST_MAIN(TestStickWatcher)
#include "TestStickWatcher.moc"
