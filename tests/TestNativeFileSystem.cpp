/*
 * Tests nativeFileSystem on file names as raw bytes. decodeName and encodeName must round-trip any
 * byte string, and hasEscapedBytes flags those that are not valid UTF-8. Listing, opening, status,
 * renaming and removal must all work on the decoded names that listFolder returns. Files are made
 * with POSIX calls in a byteNamedTemporaryDir, so their names are exact bytes and are not passed
 * through Qt's encoding. It also checks that opening refuses links unless told to follow, never
 * creates a file through a link and refuses non-regular files, and that isLinkFreeBelow rejects
 * paths that pass through a link or leave the root.
 */
#include "platform/nativeFileSystem.h"
#include "platform/stickFileSystem.h"

#include "support/baseTestMain.h"
#include "support/byteNamedTemporaryDir.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace nfs = nativeFileSystem;

namespace {
// Creates a file under a name given as raw bytes, as another system would have written it.
bool writeRaw(const QByteArray& path, const QByteArray& content)
{
    // O_TRUNC replaces any existing content; the result is false when the open fails or the write
    // is short.
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return false;
    // A failed write returns -1, which never equals the size, so ok is false.
    const bool ok = ::write(fd, content.constData(), size_t(content.size())) == content.size();
    ::close(fd);
    return ok;
}

// lstat, not stat, so a dangling link still counts as existing.
bool existsRaw(const QByteArray& path)
{
    struct stat st;
    return ::lstat(path.constData(), &st) == 0;
}
} // namespace

class TestNativeFileSystem : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Valid rows include a four-byte sequence; invalid rows cover Latin-1 bytes, a valid and
    // invalid mix, an overlong encoding, an encoded surrogate, a cut sequence, a value above
    // U+10FFFF and lone continuation bytes.
    void namesRoundTrip_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("valid");
        QTest::newRow("ascii") << QByteArray("job 1.qmf") << true;
        QTest::newRow("utf-8") << QByteArray("\xc3\xa9t\xc3\xa9.vrc") << true;
        QTest::newRow("four-byte") << QByteArray("a\xf0\x9f\x8c\xbf.shp") << true;
        QTest::newRow("latin-1") << QByteArray("\xe9t\xe9.vrc") << false;
        QTest::newRow("mixed") << QByteArray("\xc3\xa9-\xe9") << false;
        QTest::newRow("overlong slash") << QByteArray("a\xc0\xaf"
                                                      "b")
                                        << false;
        QTest::newRow("encoded surrogate") << QByteArray("\xed\xa0\x80x") << false;
        QTest::newRow("cut at the end") << QByteArray("x\xe2\x82") << false;
        QTest::newRow("past unicode") << QByteArray("\xf4\x90\x80\x80") << false;
        QTest::newRow("lone continuation") << QByteArray("\x80\xbf") << false;
    }
    void namesRoundTrip()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, valid);
        // Every byte string, valid or not, must encode back to the same bytes; only invalid ones
        // carry escaped bytes.
        const QString name = nfs::decodeName(bytes);
        QCOMPARE(nfs::encodeName(name), bytes);
        QCOMPARE(nfs::hasEscapedBytes(name), !valid);
        if (valid)
            QCOMPARE(name, QString::fromUtf8(bytes)); // the same text Qt makes of it
    }

    void displayNameShowsLatin1Letters()
    {
        // The escaped bytes are shown as the Latin-1 letters they stand for, and a name without
        // escapes is unchanged.
        QCOMPARE(nfs::displayName(nfs::decodeName("\xe9t\xe9.vrc")), QString::fromUtf8("été.vrc"));
        QCOMPARE(nfs::displayName(QStringLiteral("plain")), QStringLiteral("plain"));
    }

    void listsEveryEntryByItsOwnKind()
    {
        byteNamedTemporaryDir dir;
        const QByteArray root = QFile::encodeName(dir.path());
        QVERIFY(writeRaw(root + "/caf\xe9.QMF", "latin"));
        QVERIFY(writeRaw(root + "/plain.qmf", "p"));
        QVERIFY(writeRaw(root + "/other.txt", "o"));
        QVERIFY(::mkdir(QByteArray(root + "/folder.qmf").constData(), 0755) == 0);
        QVERIFY(::symlink("/etc/passwd", QByteArray(root + "/link.qmf").constData()) == 0);
        QVERIFY(::mkfifo(QByteArray(root + "/pipe.qmf").constData(), 0644) == 0);

        bool ok = false;
        // An empty filter list lists all six entries, and ok is set to true.
        const QList<nfs::entry> all = nfs::listFolder(dir.path(), {}, &ok);
        QVERIFY(ok);
        QCOMPARE(all.size(), 6);

        QMap<QString, nfs::EntryKind> kinds;
        // "*.qmf" matches five entries, including the upper-case ".QMF", so matching ignores case;
        // the link is reported as Link, not as the file it points to.
        for (const nfs::entry& e : nfs::listFolder(dir.path(), {QStringLiteral("*.qmf")}))
            kinds.insert(e.name, e.kind);
        QCOMPARE(kinds.size(), 5);
        QCOMPARE(kinds.value(nfs::decodeName("caf\xe9.QMF")), nfs::EntryKind::File);
        QCOMPARE(kinds.value(QStringLiteral("plain.qmf")), nfs::EntryKind::File);
        QCOMPARE(kinds.value(QStringLiteral("folder.qmf")), nfs::EntryKind::Folder);
        QCOMPARE(kinds.value(QStringLiteral("link.qmf")), nfs::EntryKind::Link);
        QCOMPARE(kinds.value(QStringLiteral("pipe.qmf")), nfs::EntryKind::Other);

        // '?' matches one character: only plain.qmf.
        QCOMPARE(nfs::listFolder(dir.path(), {QStringLiteral("p?ain.*")}).size(), 1);
        // Filters combine as a union, and "PLAIN*" matches regardless of case: other.txt and
        // plain.qmf.
        QCOMPARE(nfs::listFolder(dir.path(), {QStringLiteral("*.txt"), QStringLiteral("PLAIN*")}).size(), 2);

        // A missing folder sets ok to false.
        nfs::listFolder(dir.path() + "/missing", {}, &ok);
        QVERIFY(!ok);
    }

    // A listed name that is not UTF-8 can be read, renamed and removed by what the listing gave.
    void worksOnListedLatin1Names()
    {
        byteNamedTemporaryDir dir;
        const QByteArray root = QFile::encodeName(dir.path());
        QVERIFY(writeRaw(root + "/\xe9t\xe9.vrc", "content"));
        const QList<nfs::entry> entries = nfs::listFolder(dir.path());
        QCOMPARE(entries.size(), 1);
        // The path is built only from the listed name, so each call below must turn the escaped
        // characters back into the original bytes.
        const QString path = dir.path() + QLatin1Char('/') + entries.first().name;
        QVERIFY(!QFileInfo::exists(path)); // what Qt's own classes would miss

        QFile file;
        QVERIFY(nfs::openFile(file, path, QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("content"));
        file.close();
        const nfs::status st = nfs::fileStatus(path);
        QCOMPARE(st.kind, nfs::EntryKind::File);
        // Seven bytes, the length of "content".
        QCOMPARE(st.size, 7);
        QVERIFY(st.lastModified.isValid());

        const QString renamed = dir.path() + nfs::decodeName("/\xe9t\xe9 2.vrc");
        // The rename keeps the raw bytes of the new name, as existsRaw then confirms at that exact
        // byte path.
        QVERIFY(stickFileSystem(dir.path()).rename(path, renamed));
        QVERIFY(existsRaw(root + "/\xe9t\xe9 2.vrc"));
        QVERIFY(nfs::removeFile(renamed));
        QVERIFY(!existsRaw(root + "/\xe9t\xe9 2.vrc"));
    }

    void openingRefusesLinksAndKeepsNewFilesNew()
    {
        byteNamedTemporaryDir dir;
        const QString target = dir.filePath("target.txt");
        QVERIFY(writeRaw(QFile::encodeName(target), "secret"));
        const QString link = dir.filePath("link.txt");
        QVERIFY(QFile::link(target, link));
        const QString dangling = dir.filePath("dangling.txt");
        QVERIFY(QFile::link(dir.filePath("nowhere.txt"), dangling));

        QFile file;
        // By default a link is refused for both reading and writing; true as the fourth argument
        // lets a read follow it.
        QVERIFY(!nfs::openFile(file, link, QIODevice::ReadOnly));
        QVERIFY(!nfs::openFile(file, link, QIODevice::WriteOnly));
        QVERIFY(nfs::openFile(file, link, QIODevice::ReadOnly, true));
        file.close();
        // A new file is never written through a link, not even a dangling one.
        QVERIFY(!nfs::openFile(file, dangling, QIODevice::WriteOnly | QIODevice::NewOnly, true));
        QVERIFY(!QFileInfo::exists(dir.filePath("nowhere.txt")));
        // NewOnly on an existing file fails.
        QVERIFY(!nfs::openFile(file, target, QIODevice::WriteOnly | QIODevice::NewOnly));

        // Without NewOnly the write replaces "secret", leaving only "new".
        QVERIFY(nfs::openFile(file, target, QIODevice::WriteOnly));
        QCOMPARE(file.write("new"), 3);
        file.close();
        QFile check(target);
        QVERIFY(check.open(QIODevice::ReadOnly));
        QCOMPARE(check.readAll(), QByteArray("new")); // write-only truncates, as QFile does
    }

    // Only a regular file opens; a FIFO is refused at once instead of waiting for a writer.
    void openingRegularFilesOnly()
    {
        byteNamedTemporaryDir dir;
        const QByteArray root = QFile::encodeName(dir.path());
        QVERIFY(writeRaw(root + "/\xe9t\xe9.vrc", "content"));
        QVERIFY(::mkfifo(QByteArray(root + "/fifo.vrc").constData(), 0644) == 0);
        // The link is made before its target exists; by the time it is opened the target holds
        // "through the link".
        QVERIFY(QFile::link(dir.filePath("target"), dir.filePath("link.vrc")));
        QVERIFY(writeRaw(root + "/target", "through the link"));

        QFile file;
        QVERIFY(nfs::openRegularFile(file, nfs::decodeName(root + "/\xe9t\xe9.vrc")));
        QCOMPARE(file.readAll(), QByteArray("content"));
        file.close();
        // Even when following links, a FIFO, a folder and a missing file are each refused.
        QVERIFY(!nfs::openRegularFile(file, dir.filePath("fifo.vrc"), true));
        QVERIFY(!nfs::openRegularFile(file, dir.path(), true));
        QVERIFY(!nfs::openRegularFile(file, dir.filePath("absent.vrc"), true));
        // The link opens only with following allowed, and then reads the target's content.
        QVERIFY(!nfs::openRegularFile(file, dir.filePath("link.vrc")));
        QVERIFY(nfs::openRegularFile(file, dir.filePath("link.vrc"), true));
        QCOMPARE(file.readAll(), QByteArray("through the link"));
    }

    void statusTellsLinksAndHardLinks()
    {
        byteNamedTemporaryDir dir;
        const QString file = dir.filePath("f");
        QVERIFY(writeRaw(QFile::encodeName(file), "x"));
        // linkCount counts hard links: 1, then 2 after ::link adds "g".
        QCOMPARE(nfs::fileStatus(file).linkCount, 1u);
        QVERIFY(::link(QFile::encodeName(file).constData(),
                       QFile::encodeName(dir.filePath("g")).constData()) == 0);
        QCOMPARE(nfs::fileStatus(file).linkCount, 2u);
        QVERIFY(QFile::link(dir.filePath("gone"), dir.filePath("dangling")));
        // fileStatus does not follow links: a dangling link is Link, and an absent path is
        // Missing.
        QCOMPARE(nfs::fileStatus(dir.filePath("dangling")).kind, nfs::EntryKind::Link);
        QCOMPARE(nfs::fileStatus(dir.filePath("missing")).kind, nfs::EntryKind::Missing);
        QCOMPARE(nfs::fileStatus(dir.path()).kind, nfs::EntryKind::Folder);
        // Through the links: what a copy would read.
        QVERIFY(QFile::link(file, dir.filePath("toFile")));
        QVERIFY(QFile::link(dir.path(), dir.filePath("toFolder")));
        // targetKind follows links, so a dangling link gives Missing, just as an absent path does.
        QCOMPARE(nfs::targetKind(dir.filePath("toFile")), nfs::EntryKind::File);
        QCOMPARE(nfs::targetKind(dir.filePath("toFolder")), nfs::EntryKind::Folder);
        QCOMPARE(nfs::targetKind(dir.filePath("dangling")), nfs::EntryKind::Missing);
        QCOMPARE(nfs::targetKind(dir.filePath("missing")), nfs::EntryKind::Missing);
    }

    // Paths are relative to the "STICK/" root; a part not made yet still counts as link-free,
    // while ".." climbing above the root does not.
    void linkFreeBelowRoot_data()
    {
        QTest::addColumn<QString>("relative");
        QTest::addColumn<bool>("linkFree");
        QTest::newRow("root itself") << "" << true;
        QTest::newRow("real folder") << "sprayer/version" << true;
        QTest::newRow("not made yet") << "sprayer/gps/out" << true;
        QTest::newRow("through a link") << "linked/version" << false;
        QTest::newRow("the link itself") << "linked" << false;
        QTest::newRow("climbing out") << "sprayer/../../x" << false;
    }
    void linkFreeBelowRoot()
    {
        QFETCH(QString, relative);
        QFETCH(bool, linkFree);
        byteNamedTemporaryDir dir;
        // The root carries a trailing slash, and "linked" inside it points to the "outside" folder
        // beside it.
        const QString root = dir.filePath("STICK") + QLatin1Char('/');
        QVERIFY(QDir().mkpath(root + "sprayer/version"));
        QVERIFY(QDir().mkpath(dir.filePath("outside/version")));
        QVERIFY(QFile::link(dir.filePath("outside"), root + "linked"));
        QCOMPARE(nfs::isLinkFreeBelow(root, root + relative), linkFree);
    }

    void linkFreeRefusesPathsOutsideTheRoot()
    {
        // Neither path exists; "/media/STICKY/a" does not begin with "/media/STICK/", so both lie
        // outside the root.
        QVERIFY(!nfs::isLinkFreeBelow(QStringLiteral("/media/STICK/"), QStringLiteral("/media/STICKY/a")));
        QVERIFY(!nfs::isLinkFreeBelow(QStringLiteral("/media/STICK/"), QStringLiteral("/etc/passwd")));
    }
};

TILLVANE_GUILESS_TEST_MAIN(TestNativeFileSystem)
#include "TestNativeFileSystem.moc"
