/*
 * Exercises findSuitableName, findSuitableFileName and getFileHash on real files in temporary
 * folders. Each free-name row creates the taken names, asks for a path for the wished name and
 * compares the full result. Together the rows fix how a taken name gets a number in parentheses
 * and show that only the file name changes, never the folder path. The digest rows compare
 * getFileHash against fixed strings and against Qt's SHA-1 of the same content, and unreadable
 * paths must yield "none".
 */
#include "platform/nativeFileSystem.h"
#include "workers/fileHelpers.h"

#include "support/baseTestMain.h"
#include "support/byteNamedFiles.h"
#include "support/testFolders.h"

#include <QCryptographicHash>
#include <QTemporaryDir>

class TestFileHelpers : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // folder is a subpath under the temporary root (it may be empty), taken are the names created
    // there (a trailing slash makes a directory), wished is the asked name and free the expected
    // answer.
    void freeName_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QStringList>("taken");
        QTest::addColumn<QString>("wished");
        QTest::addColumn<QString>("free");
        QTest::newRow("free path unchanged") << "" << QStringList{"other.qmf"} << "job.qmf"
                                             << "job.qmf";
        // (2) goes before the extension: job.qmf becomes job(2).qmf.
        QTest::newRow("job.qmf") << "" << QStringList{"job.qmf"} << "job.qmf"
                                 << "job(2).qmf";
        QTest::newRow("job(2).qmf taken too") << "" << QStringList{"job.qmf", "job(2).qmf"} << "job.qmf"
                                              << "job(3).qmf";
        // An existing number is raised rather than given a second one: x(7).vrc becomes x(8).vrc,
        // not x(7)(2).vrc.
        QTest::newRow("x(7) goes to 8, not 2") << "" << QStringList{"x(7).vrc"} << "x(7).vrc"
                                               << "x(8).vrc";
        QTest::newRow("999 to 1000") << "" << QStringList{"x(999).quf"} << "x(999).quf"
                                     << "x(1000).quf";
        // x(999).quf first tries x(1000).quf; with that taken too, the expected answer is
        // x(1000)(2).quf.
        QTest::newRow("four digits no longer count")
            << "" << QStringList{"x(999).quf", "x(1000).quf"} << "x(999).quf"
            << "x(1000)(2).quf";
        // Every occurrence of the number is raised: a(2)b(2) becomes a(3)b(3).
        QTest::newRow("every occurrence") << "" << QStringList{"a(2)b(2).vrc"} << "a(2)b(2).vrc"
                                          << "a(3)b(3).vrc";
        // The last parentheses decide which number is raised; (5) stays and (2) becomes (3).
        QTest::newRow("the last number decides") << "" << QStringList{"a(5)b(2).vrc"} << "a(5)b(2).vrc"
                                                 << "a(5)b(3).vrc";
        // The last parentheses hold no number, and the expected result replaces (x) with (1).
        QTest::newRow("last parentheses not a number") << "" << QStringList{"r(5)z(x).vrc"} << "r(5)z(x).vrc"
                                                       << "r(5)z(1).vrc";
        // Every occurrence of the extension gets the number: a.vrc.vrc becomes a(2).vrc(2).vrc.
        QTest::newRow("every extension occurrence") << "" << QStringList{"a.vrc.vrc"} << "a.vrc.vrc"
                                                    << "a(2).vrc(2).vrc";
        // Only .vrc is numbered in a.qmf.vrc; the .qmf inside the name is left alone.
        QTest::newRow(".vrc before .qmf") << "" << QStringList{"a.qmf.vrc"} << "a.qmf.vrc"
                                          << "a.qmf(2).vrc";
        // Upper-case extensions are matched too and keep their case.
        QTest::newRow("upper case extension") << "" << QStringList{"CONF.VRC"} << "CONF.VRC"
                                              << "CONF(2).VRC";
        QTest::newRow("upper case, (2) taken") << "" << QStringList{"CONF.VRC", "CONF(2).VRC"} << "CONF.VRC"
                                               << "CONF(3).VRC";
        // With no extension, or only a leading dot, (2) goes at the end.
        QTest::newRow("no extension") << "" << QStringList{"notes"} << "notes"
                                      << "notes(2)";
        QTest::newRow("hidden file") << "" << QStringList{".hidden"} << ".hidden"
                                     << ".hidden(2)";
        // A directory of the wished name also counts as taken.
        QTest::newRow("a folder takes the name") << "" << QStringList{"job.qmf/"} << "job.qmf"
                                                 << "job(2).qmf";
        // A stick is mounted under its label, which may hold a number in parentheses or dots:
        // the rule changes the file name only.
        QTest::newRow("stick named JOBS(1)") << "JOBS(1)/" << QStringList{"job.qmf"} << "job.qmf"
                                             << "job(2).qmf";
        QTest::newRow("JOBS(1), two taken") << "JOBS(1)/" << QStringList{"job.qmf", "job(2).qmf"} << "job.qmf"
                                            << "job(3).qmf";
        QTest::newRow("folder with an extension") << "A.qmf.d/" << QStringList{"job.qmf"} << "job.qmf"
                                                  << "job(2).qmf";
        QTest::newRow("folder with both") << "x(7).vrc/" << QStringList{"CONF.VRC"} << "CONF.VRC"
                                          << "CONF(2).VRC";
        QTest::newRow("free name in such a folder") << "JOBS(1)/" << QStringList() << "job.qmf"
                                                    << "job.qmf";
    }
    void freeName()
    {
        QFETCH(QString, folder);
        QFETCH(QStringList, taken);
        QFETCH(QString, wished);
        QFETCH(QString, free);
        // Each row gets its own temporary root, so taken names never carry over between rows.
        QTemporaryDir root;
        const QString in = root.path() + '/' + folder;
        QVERIFY(QDir().mkpath(in));
        for (const QString& name : taken) {
            if (name.endsWith('/'))
                QVERIFY(QDir(in).mkdir(name));
            else
                QVERIFY(testFolders::writeFile(in + name, "taken"));
        }
        // The whole path is compared, so a change anywhere in the folder part also fails.
        QCOMPARE(findSuitableName(in + wished), in + free);
        // The taken files still hold their content: looking for a name writes nothing.
        for (const QString& name : taken)
            if (!name.endsWith('/'))
                QCOMPARE(testFolders::readFile(in + name), QByteArray("taken"));
    }

    // The manager's variant names its own extension; the rest of the rule is the same.
    void freeNameWithOwnExtension_data()
    {
        QTest::addColumn<QStringList>("taken");
        QTest::addColumn<QString>("wished");
        QTest::addColumn<QString>("free");
        QTest::newRow("qcf") << QStringList{"export.qcf"} << "export.qcf"
                             << "export(2).qcf";
        QTest::newRow("numbered") << QStringList{"export(4).qcf"} << "export(4).qcf"
                                  << "export(5).qcf";
        // Only the given .qcf is numbered; .qmf inside the name is left alone.
        QTest::newRow("not the job extensions") << QStringList{"a.qmf.qcf"} << "a.qmf.qcf"
                                                << "a.qmf(2).qcf";
        // EXPORT.QCF does not match ".qcf" as written, yet the result is still EXPORT(2).QCF.
        QTest::newRow("case counts, so the fallback") << QStringList{"EXPORT.QCF"} << "EXPORT.QCF"
                                                      << "EXPORT(2).QCF";
    }
    void freeNameWithOwnExtension()
    {
        QFETCH(QStringList, taken);
        QFETCH(QString, wished);
        QFETCH(QString, free);
        QTemporaryDir root;
        // The folder itself has parentheses and the .qcf extension, to show that only the file
        // name is changed.
        const QString in = root.filePath("STICK(1).qcf/");
        QVERIFY(QDir().mkpath(in));
        for (const QString& name : taken)
            QVERIFY(testFolders::writeFile(in + name, "taken"));
        QCOMPARE(findSuitableFileName(in + wished, {QStringLiteral(".qcf")}), in + free);
    }

    // A name that is not UTF-8 is looked up by its bytes: the Latin-1 "café" is not the UTF-8 one.
    void freeNameByBytes()
    {
        QTemporaryDir root;
        // The Latin-1 byte name and the UTF-8 name below are different files on disk.
        const QString latin1 = root.path() + nativeFileSystem::decodeName("/caf\xe9.qmf");
        const QString utf8 = root.filePath(QString::fromUtf8("café.qmf"));
        QVERIFY(byteNamedFiles::writeFile(latin1, "taken"));
        QCOMPARE(findSuitableName(latin1), root.path() + nativeFileSystem::decodeName("/caf\xe9(2).qmf"));
        // The UTF-8 name is still free although a file with the Latin-1 bytes exists.
        QCOMPARE(findSuitableName(utf8), utf8);
        QVERIFY(testFolders::writeFile(utf8, "taken"));
        QCOMPARE(findSuitableName(utf8), root.filePath(QString::fromUtf8("café(2).qmf")));
        // Removes the byte-named files before the temporary root goes away.
        byteNamedFiles::removeContent(root.path());
    }

    // A link is never copied through, even when its target is gone.
    void danglingLinkIsTaken()
    {
        QTemporaryDir root;
        // job.qmf is a link to a path that does not exist.
        QVERIFY(QFile::link(root.filePath("gone"), root.filePath("job.qmf")));
        // The dangling link still makes job.qmf taken, so the answer is job(2).qmf.
        QCOMPARE(findSuitableName(root.filePath("job.qmf")), root.filePath("job(2).qmf"));
    }

    // Names the rule cannot change still end with a free path in the same folder.
    void pathsTheRuleCannotChange_data()
    {
        QTest::addColumn<QStringList>("taken");
        QTest::addColumn<QString>("wished");
        // The name ends in an open parenthesis after the extension.
        QTest::newRow("parenthesis after the number") << QStringList{"y(5).qmf("} << "y(5).qmf(";
        QTest::newRow("and its first fallback") << QStringList{"y(5).qmf(", "y(5)(2).qmf("} << "y(5).qmf(";
        // The parentheses hold nothing, and the name ends in an unclosed one.
        QTest::newRow("empty parentheses") << QStringList{"a()(7"} << "a()(7";
    }
    void pathsTheRuleCannotChange()
    {
        QFETCH(QStringList, taken);
        QFETCH(QString, wished);
        QTemporaryDir root;
        for (const QString& name : taken)
            QVERIFY(testFolders::writeFile(root.filePath(name), "taken"));
        // Whatever the rule does with such names, the result must not exist yet, must sit in the
        // same folder, and must be writable.
        const QString result = findSuitableName(root.filePath(wished));
        QVERIFY(!QFileInfo::exists(result));
        QCOMPARE(QFileInfo(result).absolutePath(), root.path());
        QVERIFY(testFolders::writeFile(result, "new"));
    }

    void digest_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("digest");
        // Fixed expected digests for empty content and for "abc", in lowercase hex.
        QTest::newRow("empty") << QByteArray() << "da39a3ee5e6b4b0d3255bfef95601890afd80709";
        QTest::newRow("abc") << QByteArray("abc") << "a9993e364706816aba3e25717850c26c9cd0d89d";
        // A buffer over 3 MB filled with a repeating byte pattern. Its expected digest is Qt's
        // SHA-1 of the whole buffer, so a partial read of the file would not match.
        QByteArray big(3 * 1024 * 1024 + 17, '\0');
        for (int i = 0; i < big.size(); ++i)
            big[i] = char(i * 31 % 251);
        QTest::newRow("3 MB") << big
                              << QString::fromLatin1(
                                     QCryptographicHash::hash(big, QCryptographicHash::Sha1).toHex());
    }
    void digest()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, digest);
        QTemporaryDir root;
        QVERIFY(testFolders::writeFile(root.filePath("file.vrc"), content));
        // getFileHash must return the lowercase hex SHA-1 of the file's whole content.
        QCOMPARE(getFileHash(root.filePath("file.vrc")), digest);
    }

    // An absent file, a directory and an empty path each give "none" instead of a digest.
    void digestOfUnreadable()
    {
        QTemporaryDir root;
        QCOMPARE(getFileHash(root.filePath("absent.vrc")), QStringLiteral("none"));
        QCOMPARE(getFileHash(root.path()), QStringLiteral("none"));
        QCOMPARE(getFileHash(QString()), QStringLiteral("none"));
    }
};

TILLVANE_GUILESS_TEST_MAIN(TestFileHelpers)
#include "TestFileHelpers.moc"
