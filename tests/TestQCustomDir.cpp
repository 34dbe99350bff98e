/*
 * Checks QCustomDir(path).clean() against real trees built in a fresh QTemporaryDir per test, so
 * no state passes between tests. The tree must go entirely, with read-only, hidden and nested
 * entries, while its parent stays. Links are removed as links, and names that are not valid UTF-8
 * are removed by their raw bytes. When entries are blocked through chattr or a read-only folder,
 * only the blocked file and the folders above it stay, and a retry widens only the owner's rights
 * of files with a single link. A folder holding a hidden subfolder is kept, and a missing folder
 * is no error.
 */
#include "app/QCustomDir.h"

#include "support/baseTestMain.h"
#include "support/logCatcher.h"
#include "support/testFolders.h"
#include "support/testSkips.h"

#include "platform/nativeFileSystem.h"

#include <QProcess>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using testFolders::writeFile;

namespace {
// A file or folder made by its bytes, as a stick written elsewhere holds them.
bool makeByBytes(const QByteArray& path, bool folder)
{
    // Creates the folder with mode 0755; the result is true only if mkdir succeeded, so an
    // existing name counts as failure.
    if (folder)
        return mkdir(path.constData(), 0755) == 0;
    // O_EXCL makes the open fail if the name already exists, so two entries cannot silently share
    // one name.
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    // The file gets one byte; the result is true only when the open, the one-byte write and the
    // close all succeed.
    return fd >= 0 && ::write(fd, "x", 1) == 1 && ::close(fd) == 0;
}

// Returns the permission bits of the entry itself, since lstat does not follow a link; the 07777
// mask also keeps the setuid, setgid and sticky bits, and a failed lstat gives 0. Example: a file
// set with chmod 0044 gives 044.
uint modeOf(const QString& path)
{
    struct stat st;
    return lstat(QFile::encodeName(path).constData(), &st) == 0 ? uint(st.st_mode & 07777) : 0;
}

// A folder in which nothing can be removed while its files' rights can still change: immutable
// for root, read-only for anybody else.
struct lockedFolder
{
    QString path;
    // Chosen from the effective user at construction. Root passes permission checks, so a
    // read-only folder would not stop it from removing entries, and the immutable attribute is
    // needed instead.
    bool asRoot = geteuid() == 0;
    bool lock(const QString& folder)
    {
        // The path is kept before the attempt, so the destructor restores the folder whenever lock
        // was called, even if locking failed.
        path = folder;
        if (asRoot)
            return QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), path}) == 0;
        // Mode 0500 keeps read and search for the owner but drops write, so no entry inside can be
        // unlinked. chmod on the files inside still works, since it needs ownership of the file,
        // not write access to the folder.
        return chmod(QFile::encodeName(path).constData(), 0500) == 0;
    }
    // Undoes the lock so that the enclosing QTemporaryDir, destroyed later, can remove the tree.
    ~lockedFolder()
    {
        // An empty path means lock was never called, so there is nothing to undo.
        if (path.isEmpty())
            return;
        if (asRoot)
            QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), path});
        else
            chmod(QFile::encodeName(path).constData(), 0700);
    }
};
} // namespace

class TestQCustomDir : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void removesEverything()
    {
        QTemporaryDir root;
        const QString folder = root.filePath("TillvaneTemp");
        QVERIFY(writeFile(folder + "/readonly.txt", "r"));
        // The file keeps only owner read yet must still go, since unlinking depends on the
        // folder's rights, not the file's.
        QVERIFY(QFile::setPermissions(folder + "/readonly.txt", QFile::ReadOwner));
        QVERIFY(writeFile(folder + "/.hiddenfile", "h"));
        QVERIFY(writeFile(folder + "/sub/a.txt", "a"));
        QVERIFY(writeFile(folder + "/sub/deeper/b.txt", "b"));
        QVERIFY(QDir().mkpath(folder + "/empty"));

        QCustomDir(folder).clean();
        QVERIFY(!QFileInfo::exists(folder));
        // Only the named folder goes, not its parent.
        QVERIFY(QFileInfo::exists(root.path()));
    }

    // Links go as links: nothing outside the folder is touched.
    void neverFollowsLinks()
    {
        QTemporaryDir root;
        const QString outside = root.filePath("outside");
        QVERIFY(writeFile(outside + "/precious.txt", "keep"));
        QVERIFY(writeFile(outside + "/nested/also.txt", "keep"));
        QVERIFY(writeFile(root.filePath("lonely.txt"), "keep"));
        const QString folder = root.filePath("TillvaneTemp");
        QVERIFY(writeFile(folder + "/own.txt", "x"));
        QVERIFY(QDir().mkpath(folder + "/sub"));
        // Links to the outside folder sit at two depths, beside a link to a file and dangling
        // links, so each kind meets clean both at the top level and inside a subfolder.
        QVERIFY(QFile::link(outside, folder + "/linkToFolder"));
        QVERIFY(QFile::link(outside, folder + "/sub/deepLink"));
        QVERIFY(QFile::link(root.filePath("lonely.txt"), folder + "/linkToFile"));
        QVERIFY(QFile::link(root.filePath("gone"), folder + "/dangling"));
        QVERIFY(QFile::link(root.filePath("gone"), folder + "/sub/danglingToo"));

        {
            const logCatcher debug;
            QCustomDir(folder).clean();
            // Every link went at the first try: none is reported as left behind.
            QVERIFY2(!debug.has({QStringLiteral("cannot remove")}), qPrintable(debug.lines().join('|')));
        }
        QVERIFY(!QFileInfo::exists(folder));
        QVERIFY(!QFileInfo(folder + "/linkToFolder").isSymLink());
        QCOMPARE(testFolders::readFile(outside + "/precious.txt"), QByteArray("keep"));
        QCOMPARE(testFolders::readFile(outside + "/nested/also.txt"), QByteArray("keep"));
        QCOMPARE(testFolders::readFile(root.filePath("lonely.txt")), QByteArray("keep"));

        // The folder itself a link: the link goes, its target stays.
        QVERIFY(QFile::link(outside, folder));
        QCustomDir(folder).clean();
        // exists() would follow the link to its surviving target, so isSymLink is what shows the
        // link entry itself is gone.
        QVERIFY(!QFileInfo(folder).isSymLink());
        QCOMPARE(testFolders::readFile(outside + "/precious.txt"), QByteArray("keep"));
    }

    // Names that are not valid UTF-8 go by the bytes the system listed, with their folders.
    void removesNamesByTheirBytes()
    {
        QTemporaryDir root;
        const QByteArray folder = QFile::encodeName(root.filePath("t"));
        QVERIFY(makeByBytes(folder, true));
        QVERIFY(makeByBytes(folder + "/caf\xe9.txt", false));               // Latin-1 "café"
        QVERIFY(makeByBytes(folder + "/\xc9T\xc9", true));                  // Latin-1 "ÉTÉ"
        QVERIFY(makeByBytes(folder + "/\xc9T\xc9/\xe0 l'eau", false));      // Latin-1 "à l'eau"
        QVERIFY(makeByBytes(folder + "/\xc9T\xc9/caf\xc3\xa9.txt", false)); // UTF-8 "café"
        // The target does not exist, so the link is dangling and can only be removed as a link.
        QVERIFY(symlink("/nowhere", QByteArray(folder + "/\xe9lien").constData()) ==
                0); // a link, by its bytes
        QVERIFY(makeByBytes(folder + "/\xff\xfe", true));

        {
            const logCatcher debug;
            // decodeName turns the bytes into the QString that clean takes; clean must still reach
            // each entry by the bytes the system lists.
            QCustomDir(nativeFileSystem::decodeName(folder)).clean();
            QVERIFY2(!debug.has({QStringLiteral("cannot remove")}), qPrintable(debug.lines().join('|')));
        }
        struct stat st;
        // lstat returning -1 shows that nothing is left at that path, not even a dangling link,
        // which exists() could not tell.
        QCOMPARE(lstat(folder.constData(), &st), -1);
    }

    // A file that cannot go gets its owner's rights, not anybody else's; a file with another
    // hard link keeps its rights, since they are also those of the file outside.
    void retryChangesOnlyTheOwnersRights()
    {
        QTemporaryDir root;
        const QString outside = root.filePath("private.key");
        QVERIFY(writeFile(outside, "secret"));
        QVERIFY(QFile::setPermissions(outside, QFile::ReadOwner | QFile::WriteOwner));
        const QString folder = root.filePath("t");
        QVERIFY(QDir().mkpath(folder + "/sub"));
        QCOMPARE(link(QFile::encodeName(outside).constData(),
                      QFile::encodeName(folder + "/sub/linked").constData()),
                 0);
        const QString single = folder + "/sub/single";
        QVERIFY(writeFile(single, "x"));
        // Mode 0044 leaves the owner with no rights, while group and others may read.
        QCOMPARE(chmod(QFile::encodeName(single).constData(), 0044), 0);

        {
            lockedFolder locked;
            // Without a lockable folder nothing in sub would resist removal, so there would be no
            // retry to observe.
            if (!locked.lock(folder + "/sub"))
                TILLVANE_SKIP(testSkips::platform(QStringLiteral("this file system cannot lock a folder")));
            // Nothing in sub can be unlinked while it is locked, so clean falls back to its retry
            // on both files.
            QCustomDir(folder).clean();
            QCOMPARE(modeOf(outside), 0600u);
            // The hard link shares the outside file's mode, so 0600 here shows that the retry left
            // it alone.
            QCOMPARE(modeOf(folder + "/sub/linked"), 0600u);
            // 0044 became 0644: read and write were added for the owner, and the group and other
            // bits stayed.
            QCOMPARE(modeOf(single), 0644u);
        }
        QCOMPARE(testFolders::readFile(outside), QByteArray("secret"));
        // The lock was undone when the scope above closed, so this run removes the whole tree; the
        // outside file keeps its content and its mode.
        QCustomDir(folder).clean();
        QVERIFY(!QFileInfo::exists(folder));
        QCOMPARE(modeOf(outside), 0600u);
    }

    void hiddenFolderStays()
    {
        QTemporaryDir root;
        const QString folder = root.filePath("t");
        // A folder whose name starts with a dot is kept with its contents, so the folder above it
        // stays too, while plain files go.
        QVERIFY(writeFile(folder + "/.hidden/inside.txt", "x"));
        QVERIFY(writeFile(folder + "/plain.txt", "x"));
        QCustomDir(folder).clean();
        QVERIFY(!QFileInfo::exists(folder + "/plain.txt"));
        QVERIFY(QFileInfo::exists(folder + "/.hidden/inside.txt"));
    }

    // A file that cannot go stays with the folders above it; everything else goes.
    void undeletableFileStays()
    {
        QTemporaryDir root;
        const QString folder = root.filePath("t");
        const QString locked = folder + "/sub/locked.txt";
        QVERIFY(writeFile(locked, "x"));
        QVERIFY(writeFile(folder + "/sub/other.txt", "x"));
        QVERIFY(writeFile(folder + "/loose.txt", "x"));
        QVERIFY(writeFile(folder + "/empty/a.txt", "x"));
        // QProcess::execute returns a negative value when chattr cannot be started or crashes, and
        // its exit code otherwise; a nonzero code means the file system refused the attribute.
        const int immutable = QProcess::execute("chattr", {"+i", locked});
        if (immutable < 0)
            TILLVANE_SKIP(testSkips::missing(QStringLiteral("chattr (e2fsprogs)")));
        if (immutable != 0)
            TILLVANE_SKIP(
                testSkips::platform(QStringLiteral("this file system cannot make a file immutable")));
        QCustomDir(folder).clean();
        // The attribute is cleared before the checks, since a failing QVERIFY returns at once and
        // the immutable file would then block QTemporaryDir's removal.
        QProcess::execute("chattr", {"-i", locked});
        QVERIFY(QFileInfo::exists(locked));
        QVERIFY(!QFileInfo::exists(folder + "/sub/other.txt"));
        QVERIFY(!QFileInfo::exists(folder + "/loose.txt"));
        // Once its only file is gone, the emptied folder is removed too.
        QVERIFY(!QFileInfo::exists(folder + "/empty"));
    }

    void missingFolderIsNoError()
    {
        QTemporaryDir root;
        // The folder does not exist; clean must return without failing and leave the temporary
        // root in place.
        QCustomDir(root.filePath("none")).clean();
        QVERIFY(QFileInfo::exists(root.path()));
    }
};

TILLVANE_GUILESS_TEST_MAIN(TestQCustomDir)
#include "TestQCustomDir.moc"
