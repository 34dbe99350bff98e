#include "app/QCustomDir.h"

#include "support/testFolders.h"
#include "support/testMain.h"

#include <QProcess>
#include <QTemporaryDir>

using testFolders::writeFile;

class TestQCustomDir : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void removesEverything()
    {
        QTemporaryDir root;
        const QString folder = root.filePath("TillvaneTemp");
        QVERIFY(writeFile(folder + "/readonly.txt", "r"));
        QVERIFY(QFile::setPermissions(folder + "/readonly.txt", QFile::ReadOwner));
        QVERIFY(writeFile(folder + "/.hiddenfile", "h"));
        QVERIFY(writeFile(folder + "/sub/a.txt", "a"));
        QVERIFY(writeFile(folder + "/sub/deeper/b.txt", "b"));
        QVERIFY(QDir().mkpath(folder + "/empty"));

        QCustomDir(folder).clean();
        QVERIFY(!QFileInfo::exists(folder));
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
        QVERIFY(QFile::link(outside, folder + "/linkToFolder"));
        QVERIFY(QFile::link(outside, folder + "/sub/deepLink"));
        QVERIFY(QFile::link(root.filePath("lonely.txt"), folder + "/linkToFile"));
        QVERIFY(QFile::link(root.filePath("gone"), folder + "/dangling"));

        QCustomDir(folder).clean();
        QVERIFY(!QFileInfo::exists(folder));
        QVERIFY(!QFileInfo(folder + "/linkToFolder").isSymLink());
        QCOMPARE(testFolders::readFile(outside + "/precious.txt"), QByteArray("keep"));
        QCOMPARE(testFolders::readFile(outside + "/nested/also.txt"), QByteArray("keep"));
        QCOMPARE(testFolders::readFile(root.filePath("lonely.txt")), QByteArray("keep"));

        // The folder itself a link: the link goes, its target stays.
        QVERIFY(QFile::link(outside, folder));
        QCustomDir(folder).clean();
        QVERIFY(!QFileInfo(folder).isSymLink());
        QCOMPARE(testFolders::readFile(outside + "/precious.txt"), QByteArray("keep"));
    }

    void hiddenFolderStays()
    {
        QTemporaryDir root;
        const QString folder = root.filePath("t");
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
        if (QProcess::execute("chattr", {"+i", locked}) != 0)
            QSKIP("this file system cannot make a file immutable");
        QCustomDir(folder).clean();
        QProcess::execute("chattr", {"-i", locked});
        QVERIFY(QFileInfo::exists(locked));
        QVERIFY(!QFileInfo::exists(folder + "/sub/other.txt"));
        QVERIFY(!QFileInfo::exists(folder + "/loose.txt"));
        QVERIFY(!QFileInfo::exists(folder + "/empty"));
    }

    void missingFolderIsNoError()
    {
        QTemporaryDir root;
        QCustomDir(root.filePath("none")).clean();
        QVERIFY(QFileInfo::exists(root.path()));
    }
};

TILLVANE_TEST_MAIN(TestQCustomDir)
#include "TestQCustomDir.moc"
