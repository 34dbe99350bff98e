/*
 * Tests stickFileSystem, the class the program goes through to copy, remove, rename and make
 * folders on a stick, and its test of leftover part-file names. Before each test function, and
 * before each data row, init makes a fresh temporary base holding a "stick" folder and an
 * "outside" folder beside it; the FAT rows mount an image through mediaRootFixture instead, or
 * skip with the reason. Most refusals are checked by taking byteNamedFiles::tree snapshots before
 * the call and comparing them after. Links are put in place of folders between calls, or mid-copy
 * through fileReadGate, to show that the class never writes through them. Names built from raw
 * bytes with decodeName check that the class handles names by their bytes.
 */
#include "platform/nativeFileSystem.h"
#include "platform/stickFileSystem.h"

#include "support/baseTestMain.h"
#include "support/byteNamedFiles.h"
#include "support/fileReadGate.h"
#include "support/mediaRootFixture.h"
#include "support/testFolders.h"
#include "support/testSkips.h"

#include <QTemporaryDir>

#include <functional>
#include <memory>

#include <sys/stat.h>
#include <unistd.h>

using nativeFileSystem::EntryKind;
using testFolders::readFile;
using testFolders::writeFile;

using byteNamedFiles::fileLine;

namespace {
// True when fileStatus reports the entry at path as a link. The tests use it to check that a link
// put in place of a folder is still there afterwards.
bool isLink(const QString& path)
{
    return nativeFileSystem::fileStatus(path).kind == EntryKind::Link;
}
} // namespace

// The one way the program writes, removes and renames on a stick: real folders, links swapped in
// between calls and in the middle of a copy, a FAT image through fusefat.
class TestStickFileSystem : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> base;
    // Set only when makeStick mounts a FAT image. cleanup drops it before the base folder is
    // emptied.
    std::unique_ptr<mediaRootFixture> media;
    QString stick;   // ends in "/"
    QString outside; // a folder beside the stick, ends in "/"

    // A stick of the kind ("folder" or "FAT"); empty with the reason in why when none can be had.
    QString makeStick(const QString& kind, QString* why)
    {
        // Any kind other than "folder" is taken as FAT.
        if (kind == QLatin1String("folder"))
            return stick;
        *why = mediaRootFixture::fatStickUnavailable();
        // A non-empty reason means this machine cannot give a FAT stick, so no mount is tried and
        // the caller skips.
        if (!why->isEmpty())
            return QString();
        // Held in the member so the mounted stick lasts until cleanup.
        media = std::make_unique<mediaRootFixture>();
        const QString root = media->mountFatStick(QStringLiteral("FAT"), QStringLiteral("FAT"), 8192);
        // An empty root means the mount failed. The reason is filled in here so that the caller's
        // skip still says why.
        if (root.isEmpty())
            *why = mediaRootFixture::mountRefused();
        return root;
    }

    // The folder swapped for a link to outside + name, which holds what the folder held: another
    // program's doing, between two calls or in the middle of one.
    bool swapForLink(const QString& name)
    {
        // The rename keeps the real folder and its content on the stick under the ".old" name.
        // Because of the &&, the link at the old name, pointing at outside + name, is made only if
        // that rename worked. The caller must have filled outside + name already.
        return byteNamedFiles::rename(stick + name, stick + name + QStringLiteral(".old")) &&
               QFile::link(outside + name, stick + name);
    }

private Q_SLOTS:
    void init()
    {
        // QDir::filePath joins the names as given, so both members keep their trailing "/". Later
        // code can then append names directly, as in stick + "kept.qmf".
        base = std::make_unique<QTemporaryDir>();
        QVERIFY(base->isValid());
        stick = base->filePath(QStringLiteral("stick/"));
        outside = base->filePath(QStringLiteral("outside/"));
        QVERIFY(QDir().mkpath(stick));
        QVERIFY(QDir().mkpath(outside));
    }

    void cleanup()
    {
        media.reset();
        // byteNamedFiles empties the base, links included, before the QTemporaryDir is destroyed.
        byteNamedFiles::removeContent(base->path());
        base.reset();
    }

    void copiesAsNew_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QByteArray>("name");
        // The \xe9 bytes do not make valid UTF-8, so the copy must write the name back out with
        // exactly the bytes decodeName started from.
        QTest::newRow("folder, a Latin-1 name") << "folder" << QByteArray("\xe9t\xe9.qmf");
        // FAT has no no-replace rename: the fallback runs.
        QTest::newRow("FAT") << "FAT" << QByteArray("job.qmf");
    }
    // Exact bytes, nothing left beside the copy, never over a name that is taken.
    void copiesAsNew()
    {
        QFETCH(QString, kind);
        QFETCH(QByteArray, name);
        QString why;
        const QString root = makeStick(kind, &why);
        if (root.isEmpty())
            TILLVANE_SKIP(why);
        // Every operation the tests call is made on a const instance.
        const stickFileSystem files(root);
        QVERIFY(files.makeFolders(root + "sprayer"));
        // The source name also holds a byte that is not UTF-8, and the source lies outside the
        // stick.
        const QString source = base->path() + nativeFileSystem::decodeName("/pc \xe9.qmf");
        const QString target = root + "sprayer/" + nativeFileSystem::decodeName(name);
        // 3 * 1024 * 1024 + 5 = 3145733 bytes. That is three full blocks and a short fourth, so
        // the copy runs through several reads and a final partial one.
        const QByteArray content = testFolders::patterned(3 * 1024 * 1024 + 5);
        QVERIFY(byteNamedFiles::writeFile(source, content));

        QVERIFY(files.copyAsNew(source, target));
        QCOMPARE(byteNamedFiles::readFile(target), content);
        // A single entry shows that no hidden part file was left beside the finished copy.
        QCOMPARE(byteNamedFiles::entries(root + "sprayer"), QStringList{nativeFileSystem::decodeName(name)});

        QVERIFY(byteNamedFiles::writeFile(source, "newer"));
        // The target name is taken now, so the copy is refused even though the source has changed,
        // and the first content stays.
        QVERIFY(!files.copyAsNew(source, target));
        QCOMPARE(byteNamedFiles::readFile(target), content);
        // A missing source is refused, and no target name is created; the count of two below
        // checks this.
        QVERIFY(!files.copyAsNew(base->filePath("absent"), root + "sprayer/absent.qmf"));
        QVERIFY(writeFile(base->filePath("empty")));
        // An empty source still makes a copy, of size 0.
        QVERIFY(files.copyAsNew(base->filePath("empty"), root + "sprayer/empty.qmf"));
        QCOMPARE(nativeFileSystem::fileStatus(root + "sprayer/empty.qmf").size, 0);
        QCOMPARE(byteNamedFiles::entries(root + "sprayer").size(), 2);
    }

    // A refused copy writes nothing anywhere and leaves what was there as it was.
    void copyRefused_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("target");
        QTest::newRow("target taken") << "pc.qmf"
                                      << "stick/kept.qmf";
        // A link that leads nowhere still takes the name, so the copy must not write through it to
        // outside/nowhere.qmf.
        QTest::newRow("target a dangling link") << "pc.qmf"
                                                << "stick/dangling.qmf";
        QTest::newRow("target a link to a file") << "pc.qmf"
                                                 << "stick/link.qmf";
        QTest::newRow("target folder missing") << "pc.qmf"
                                               << "stick/missing/job.qmf";
        QTest::newRow("target folder a link") << "pc.qmf"
                                              << "stick/linked/job.qmf";
        // Only the first part of the path is a link. Refusing this row means the check covers
        // every folder on the way down, not just the last one.
        QTest::newRow("target below a linked folder") << "pc.qmf"
                                                      << "stick/linked/sub/job.qmf";
        QTest::newRow("target outside the stick") << "pc.qmf"
                                                  << "outside/job.qmf";
        // stick2 begins with the same letters as stick, so a test on the leading characters alone,
        // without the separator, would wrongly accept it.
        QTest::newRow("target beside the stick, its name begun alike") << "pc.qmf"
                                                                       << "stick2/job.qmf";
        // Once resolved, the path stays inside the stick, yet any ".." in it is refused.
        QTest::newRow("target through ..") << "pc.qmf"
                                           << "stick/sub/../job.qmf";
        QTest::newRow("target the stick itself") << "pc.qmf"
                                                 << "stick";
        QTest::newRow("source missing") << "absent.qmf"
                                        << "stick/job.qmf";
        QTest::newRow("source a folder") << "stick"
                                         << "stick/job.qmf";
        // Opening a FIFO that has no writer blocks the reader, so a copy that opened it would hang
        // the test.
        QTest::newRow("source a FIFO, which must not block") << "fifo.qmf"
                                                             << "stick/job.qmf";
    }
    void copyRefused()
    {
        QFETCH(QString, source);
        QFETCH(QString, target);
        // All rows share this layout, so each row's refusal is checked against the same trees.
        QVERIFY(writeFile(base->filePath("pc.qmf"), "new content"));
        QVERIFY(writeFile(stick + "kept.qmf", "already there"));
        QVERIFY(QDir().mkpath(stick + "sub"));
        QVERIFY(writeFile(outside + "file.qmf", "outside"));
        QVERIFY(QDir().mkpath(outside + "sub"));
        QVERIFY(QDir().mkpath(base->filePath("stick2")));
        QVERIFY(QFile::link(outside + "nowhere.qmf", stick + "dangling.qmf"));
        QVERIFY(QFile::link(outside + "file.qmf", stick + "link.qmf"));
        // The folder link leads to outside, which has a "sub" folder, so the "below a linked
        // folder" row would land there if links were followed.
        QVERIFY(QFile::link(outside, stick + "linked"));
        QVERIFY(::mkfifo(QFile::encodeName(base->filePath("fifo.qmf")).constData(), 0644) == 0);
        const QStringList stickBefore = byteNamedFiles::tree(stick);
        const QStringList outsideBefore = byteNamedFiles::tree(outside);

        // Both paths are taken relative to base, so the "stick" row's target is the stick folder
        // without its trailing "/".
        QVERIFY(!stickFileSystem(stick).copyAsNew(base->filePath(source), base->filePath(target)));
        QCOMPARE(byteNamedFiles::tree(stick), stickBefore);
        QCOMPARE(byteNamedFiles::tree(outside), outsideBefore);
        // stick2 must stay empty, whatever the row.
        QCOMPARE(byteNamedFiles::tree(base->filePath("stick2")), QStringList());
    }

    // Asked between blocks, and once more when the copy has reached its medium: whenever the stop
    // comes, no copy is made and nothing is left.
    void stopsBetweenBlocks_data()
    {
        // The callback returns true, meaning stop, from this question number on.
        QTest::addColumn<int>("stopAtQuestion");
        QTest::addColumn<bool>("copied");
        QTest::newRow("before it begins") << 1 << false;
        QTest::newRow("after the first block") << 3 << false;
        QTest::newRow("after the last block") << 6 << false;
        QTest::newRow("once on the medium") << 7 << false;
        // The count is never reached, since a full copy asks only seven questions.
        QTest::newRow("never") << 8 << true;
    }
    void stopsBetweenBlocks()
    {
        QFETCH(int, stopAtQuestion);
        QFETCH(bool, copied);
        // Three blocks and a few bytes: asked before it begins, before each of five reads (the
        // last finds the end) and once the copy is on the medium.
        const QByteArray content = testFolders::patterned(3 * 1024 * 1024 + 5);
        QVERIFY(writeFile(base->filePath("pc.qmf"), content));
        int questions = 0;
        // Trace for 3 MiB + 5 bytes: question 1 comes before the first read. Questions 2 to 6 come
        // before the five reads (1 MiB, 1 MiB, 1 MiB, 5 bytes, then the read that finds the end).
        // Question 7 comes once the copy is on the medium. So the "after the first block" row, at
        // 3, stops after one read.
        const bool made = stickFileSystem(stick).copyAsNew(base->filePath("pc.qmf"), stick + "job.qmf",
                                                           [&] { return ++questions >= stopAtQuestion; });
        QCOMPARE(made, copied);
        // The copy asks no more questions after the stop, so the count equals the stop number,
        // capped at the seven that a full copy asks.
        QCOMPARE(questions, std::min(stopAtQuestion, 7));
        // An empty listing on a stop shows that the hidden part file is removed too.
        QCOMPARE(byteNamedFiles::entries(stick), copied ? QStringList{"job.qmf"} : QStringList());
    }

    // The target's folder swapped for a link while the copy runs, with a file of the copy's own
    // hidden name planted where the link leads: the copy still ends where it began, on the stick.
    void folderSwappedDuringTheCopy()
    {
        QVERIFY(QDir().mkpath(stick + "sprayer"));
        QVERIFY(QDir().mkpath(outside + "sprayer"));
        const QByteArray content = testFolders::patterned(4 * 1024 * 1024);
        const QString source = base->filePath("pc.qmf");
        QVERIFY(writeFile(source, content));
        bool swapped = false;
        // The gate's action runs while the copy reads the source. It expects exactly one entry in
        // the stick's folder, the copy's hidden part file, and plants a file of that name in
        // outside/sprayer before the swap.
        fileReadGate gate(source, 2, [&] {
            const QStringList parts = byteNamedFiles::entries(stick + "sprayer");
            swapped = parts.size() == 1 && stickFileSystem::isLeftoverName(parts.first()) &&
                      writeFile(outside + "sprayer/" + parts.first(), "planted") && swapForLink("sprayer");
        });
        // Some machines cannot give the gate, so the test skips with the gate's reason.
        if (!gate.unavailable().isEmpty())
            TILLVANE_SKIP(gate.unavailable());

        // The copy still succeeds after the swap.
        QVERIFY(stickFileSystem(stick).copyAsNew(source, stick + "sprayer/job.qmf"));
        QVERIFY(gate.actionRan());
        QVERIFY(swapped);
        QVERIFY(isLink(stick + "sprayer"));
        // The copy landed in the folder the copy began in, now named sprayer.old, and not behind
        // the link.
        QCOMPARE(readFile(stick + "sprayer.old/job.qmf"), content);
        QCOMPARE(byteNamedFiles::entries(stick + "sprayer.old"), QStringList{"job.qmf"});
        const QStringList planted = byteNamedFiles::entries(outside + "sprayer");
        QCOMPARE(planted.size(), 1);
        // The planted file, reached through the link, keeps its own content.
        QCOMPARE(readFile(outside + "sprayer/" + planted.first()), QByteArray("planted"));
    }

    // A folder that became a link between two calls: the first call worked in it, the second is
    // refused and nothing where the link leads changes.
    void folderSwappedBetweenTwoCalls_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::newRow("copy") << "copy";
        QTest::newRow("removal") << "remove";
        QTest::newRow("rename") << "rename";
        QTest::newRow("folders") << "makeFolders";
    }
    void folderSwappedBetweenTwoCalls()
    {
        QFETCH(QString, operation);
        const stickFileSystem files(stick);
        const QString source = base->filePath("pc.qmf");
        QVERIFY(writeFile(source, "new"));
        // Both folders hold the same names, so a second call that followed the link would find
        // b.qmf and act on it.
        for (const QString& folder : QStringList{stick + "work/", outside + "work/"}) {
            QVERIFY(writeFile(folder + "a.qmf", "a"));
            QVERIFY(writeFile(folder + "b.qmf", "b"));
        }
        // A single call shape for all four operations, so every row runs the same two-step
        // sequence.
        const std::function<bool(const QString&)> call = [&](const QString& name) {
            const QString path = stick + "work/" + name;
            if (operation == QLatin1String("copy"))
                return files.copyAsNew(source, path + ".copy");
            if (operation == QLatin1String("remove"))
                return files.removeFile(path);
            if (operation == QLatin1String("rename"))
                return files.rename(path, path + ".renamed");
            return files.makeFolders(path + ".folder/inner");
        };
        // The first call works while "work" is still a real folder.
        QVERIFY(call(QStringLiteral("a.qmf")));
        // The snapshot is taken after the first call, so only the second call is measured.
        const QStringList outsideBefore = byteNamedFiles::tree(outside);
        QVERIFY(swapForLink(QStringLiteral("work")));
        QVERIFY(!call(QStringLiteral("b.qmf")));
        QCOMPARE(byteNamedFiles::tree(outside), outsideBefore);
    }

    // Paths the class refuses whatever it is asked to do with them, touching nothing.
    void refusedPaths_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("outside the stick") << "outside/victim.qmf";
        QTest::newRow("beside the stick, its name begun alike") << "stick2/victim.qmf";
        QTest::newRow("through ..") << "stick/sub/../victim.qmf";
        QTest::newRow("climbing out with ..") << "stick/../outside/victim.qmf";
        QTest::newRow("through .") << "stick/./victim.qmf";
        QTest::newRow("the stick itself") << "stick";
        QTest::newRow("relative") << "victim.qmf";
    }
    void refusedPaths()
    {
        QFETCH(QString, path);
        // Rows naming stick or outside, stick2 included, become paths under base; the "relative"
        // row stays a bare relative name.
        const QString target =
            path.startsWith(QLatin1String("stick")) || path.startsWith(QLatin1String("outside"))
                ? base->filePath(path)
                : path;
        QVERIFY(writeFile(base->filePath("pc.qmf"), "new"));
        // Victim files sit everywhere a wrongful write, removal or rename could reach, so any such
        // change shows in the tree.
        for (const char* victim :
             {"stick/victim.qmf", "stick/sub/keep.qmf", "outside/victim.qmf", "stick2/victim.qmf"})
            QVERIFY(writeFile(base->filePath(victim), "victim"));
        const QStringList before = byteNamedFiles::tree(base->path());
        const stickFileSystem files(stick);

        // The "2" gives a free name, so the refusal comes from the path itself and not from a
        // taken name.
        QVERIFY(!files.copyAsNew(base->filePath("pc.qmf"), target + "2"));
        QVERIFY(!files.removeFile(target));
        QVERIFY(!files.rename(target, stick + "taken.qmf"));
        // The rename starts from a file that is allowed, so only the target can cause the refusal.
        QVERIFY(!files.rename(stick + "victim.qmf", target + "2"));
        QVERIFY(!files.makeFolders(target + "2/inner"));
        // A refused folder counts no leftovers removed.
        QCOMPARE(files.removeLeftovers({target}), 0);
        // The whole base tree, outside and stick2 included, is unchanged.
        QCOMPARE(byteNamedFiles::tree(base->path()), before);
    }

    // A link goes as a link, its target stays; a folder is never removed; names by their bytes.
    void removesWithoutFollowing()
    {
        const stickFileSystem files(stick);
        QVERIFY(writeFile(outside + "target.qmf", "target"));
        QVERIFY(QFile::link(outside + "target.qmf", stick + "link.qmf"));
        QVERIFY(QDir().mkpath(stick + "folder"));
        const QString latin1 = stick + nativeFileSystem::decodeName("caf\xe9.LIC");
        QVERIFY(byteNamedFiles::writeFile(latin1, "l"));

        // Removing the link keeps the file it pointed to, as the next check shows.
        QVERIFY(files.removeFile(stick + "link.qmf"));
        QCOMPARE(readFile(outside + "target.qmf"), QByteArray("target"));
        // A folder is refused even when it is empty.
        QVERIFY(!files.removeFile(stick + "folder"));
        // A name whose bytes are not UTF-8 is found and removed.
        QVERIFY(files.removeFile(latin1));
        // A missing file is a failure, not a quiet success.
        QVERIFY(!files.removeFile(stick + "absent.qmf"));
        // Only the folder is left.
        QCOMPARE(byteNamedFiles::entries(stick), QStringList{"folder"});
    }

    void renameNeverReplaces_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("folder") << "folder";
        QTest::newRow("FAT") << "FAT";
    }
    void renameNeverReplaces()
    {
        QFETCH(QString, kind);
        QString why;
        const QString root = makeStick(kind, &why);
        if (root.isEmpty())
            TILLVANE_SKIP(why);
        const stickFileSystem files(root);
        QVERIFY(writeFile(root + "a.qmf", "a"));
        QVERIFY(writeFile(root + "b.qmf", "b"));
        QVERIFY(files.makeFolders(root + "sub"));
        // A taken name is refused, and the target keeps its own content.
        QVERIFY(!files.rename(root + "a.qmf", root + "b.qmf"));
        QCOMPARE(readFile(root + "b.qmf"), QByteArray("b"));
        if (kind == QLatin1String("folder")) {
            // A dangling link takes the name it sits at, so a rename onto it is refused, and the
            // link itself is left in place.
            QVERIFY(QFile::link(root + "gone", root + "dangling"));
            QVERIFY(!files.rename(root + "a.qmf", root + "dangling"));
            QVERIFY(isLink(root + "dangling"));
        } else {
            // FAT compares names without regard to case: "B.QMF" is "b.qmf".
            QVERIFY(!files.rename(root + "a.qmf", root + "B.QMF"));
            QCOMPARE(readFile(root + "b.qmf"), QByteArray("b"));
        }
        // A free name works.
        QVERIFY(files.rename(root + "a.qmf", root + "c.qmf"));
        // Moving into a subfolder on the same stick works too.
        QVERIFY(files.rename(root + "c.qmf", root + "sub/c.qmf"));
        QCOMPARE(readFile(root + "sub/c.qmf"), QByteArray("a"));
        // The source name is gone once it is moved.
        QVERIFY(!QFileInfo::exists(root + "a.qmf"));
    }

    // As mkpath, below the root and never through a link.
    void makesFolders()
    {
        const stickFileSystem files(stick);
        QVERIFY(files.makeFolders(stick + "sprayer/version"));
        QCOMPARE(nativeFileSystem::fileStatus(stick + "sprayer/version").kind, EntryKind::Folder);
        // A trailing "/" and a folder that already exists both count as success, as with mkpath.
        QVERIFY(files.makeFolders(stick + "sprayer/version/"));
        // The root itself is accepted, though refusedPaths shows other operations refuse it.
        QVERIFY(files.makeFolders(stick));
        QVERIFY(writeFile(stick + "shape", "a file"));
        // A file already at the name makes the call fail, with or without a deeper path.
        QVERIFY(!files.makeFolders(stick + "shape"));
        QVERIFY(!files.makeFolders(stick + "shape/inner"));
        QVERIFY(QFile::link(outside, stick + "linked"));
        // A link is refused even as the last name in the path, and the deeper call creates nothing
        // where it leads.
        QVERIFY(!files.makeFolders(stick + "linked"));
        QVERIFY(!files.makeFolders(stick + "linked/gps/out"));
        // Nothing was created outside through the link.
        QCOMPARE(byteNamedFiles::tree(outside), QStringList());
    }

    void leftoverNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("leftover");
        // Going by the rows, a leftover name is ".tillvane-", then exactly eight lower-case hex
        // digits, then ".part", with nothing more.
        QTest::newRow("the program's") << ".tillvane-0123abcd.part" << true;
        QTest::newRow("all digits") << ".tillvane-00000000.part" << true;
        QTest::newRow("upper-case hex") << ".tillvane-0123ABCD.part" << false;
        QTest::newRow("seven digits") << ".tillvane-0123abc.part" << false;
        QTest::newRow("nine digits") << ".tillvane-0123abcde.part" << false;
        QTest::newRow("not hex") << ".tillvane-0123abcg.part" << false;
        QTest::newRow("not hidden") << "tillvane-0123abcd.part" << false;
        QTest::newRow("a suffix after") << ".tillvane-0123abcd.part~" << false;
        QTest::newRow("another extension") << ".tillvane-0123abcd.qmf" << false;
        QTest::newRow("another program's") << ".tillvan-0123abcd.part" << false;
        // A single byte that is not UTF-8 in the digits makes the name not a leftover.
        QTest::newRow("a byte that is not UTF-8")
            << nativeFileSystem::decodeName(".tillvane-0123abc\xe9.part") << false;
    }
    void leftoverNames()
    {
        QFETCH(QString, name);
        QFETCH(bool, leftover);
        QCOMPARE(stickFileSystem::isLeftoverName(name), leftover);
    }

    // Only the program's own: a regular file with one link and exactly its name, in a folder that
    // is no link.
    void removesLeftovers()
    {
        const QString own = QStringLiteral(".tillvane-0123abcd.part");
        // Of everything set up, only this file and the one in shape/ fit every rule, giving the
        // count of two checked below.
        QVERIFY(writeFile(stick + own, "cut short"));
        QVERIFY(writeFile(stick + "shape/" + own, "cut short"));
        QVERIFY(writeFile(stick + "sprayer/.tillvane-89abcdef.part", "shared"));
        // A hard link from outside gives the file two links, so it is kept even though its name
        // fits.
        QVERIFY(::link(QFile::encodeName(stick + "sprayer/.tillvane-89abcdef.part").constData(),
                       QFile::encodeName(outside + "hard.part").constData()) == 0);
        QVERIFY(writeFile(outside + "target.part", "target"));
        // A link with a leftover name is kept, and so is its target.
        QVERIFY(QFile::link(outside + "target.part", stick + "sprayer/.tillvane-00000001.part"));
        QVERIFY(writeFile(stick + ".tillvane-0123ABCD.part", "similar"));
        // A folder with a leftover name is not a regular file, so it stays.
        QVERIFY(QDir().mkpath(stick + ".tillvane-00000002.part"));
        QVERIFY(writeFile(outside + "away/" + own, "behind a link"));
        // The folder reached through this link holds a file with the exact name, yet the file is
        // kept because the folder is a link.
        QVERIFY(QFile::link(outside + "away", stick + "localizedSpraying"));
        const QStringList outsideBefore = byteNamedFiles::tree(outside);

        // The missing folder is passed on purpose and simply adds nothing to the count.
        const QStringList folders{stick, stick + "sprayer/", stick + "shape/", stick + "localizedSpraying/",
                                  stick + "missing/"};
        QCOMPARE(stickFileSystem(stick).removeLeftovers(folders), 2);
        QStringList kept{".tillvane-00000002.part/",
                         fileLine(".tillvane-0123ABCD.part", "similar"),
                         "localizedSpraying -> " + outside + "away",
                         "shape/",
                         "sprayer/",
                         "sprayer/.tillvane-00000001.part -> " + outside + "target.part",
                         fileLine("sprayer/.tillvane-89abcdef.part", "shared")};
        // Sorted to match the order that tree gives.
        kept.sort();
        QCOMPARE(byteNamedFiles::tree(stick), kept);
        QCOMPARE(byteNamedFiles::tree(outside), outsideBefore);
    }

    // What a pulled stick keeps: the part files are where the copies were cut short, and FAT is
    // what the sticks carry (its files must count as having the one link).
    void removesLeftoversOnFat()
    {
        QString why;
        const QString root = makeStick(QStringLiteral("FAT"), &why);
        if (root.isEmpty())
            TILLVANE_SKIP(why);
        const stickFileSystem files(root);
        QVERIFY(files.makeFolders(root + "sprayer/version"));
        // The name lacks the leading dot, so it is a near-miss that must survive.
        QVERIFY(writeFile(root + "sprayer/tillvane-00000001.part", "similar"));
        const QStringList kept = byteNamedFiles::tree(root);
        for (const char* leftover : {".tillvane-0123abcd.part", "sprayer/version/.tillvane-ffffffff.part"})
            QVERIFY(writeFile(root + leftover, "cut short"));

        // Only the two hidden part files count, so a FAT file's link count must not stop their
        // removal.
        QCOMPARE(files.removeLeftovers({root, root + "sprayer/", root + "sprayer/version/"}), 2);
        QCOMPARE(byteNamedFiles::tree(root), kept);
        QVERIFY(kept.contains(fileLine("sprayer/tillvane-00000001.part", "similar")));
    }
};

// The test main used here is the one without a GUI, unlike the other two test files.
TILLVANE_GUILESS_TEST_MAIN(TestStickFileSystem)
#include "TestStickFileSystem.moc"
