/*
 * Tests the two launcher scripts shipped in the resources, 7za and USB_Disk_Eject, by running them
 * as separate processes with names that would break a naive command line. initTestCase extracts
 * both once into a folder that lives for the whole test case, and every test runs those copies
 * through run(), which kills a process that hangs. The archiver tests build archives with the
 * installed 7za or a fixture and check that extraction never waits for input, passes on the
 * archiver's exit code and honours a size cap. The eject tests check refusals on plain folders and
 * a real unmount of a FAT image mounted through FUSE.
 */
#include "support/baseTestMain.h"
#include "support/mediaRootFixture.h"
#include "support/quorixArchiveFixture.h"
#include "support/testFolders.h"
#include "support/testSkips.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QTemporaryDir>

namespace {
// A name that would break a command line: a leading "-", blanks and a double quote.
const QString awkwardName = QStringLiteral("-a \"b c.txt");

// Copies a launcher out of the resources the way the manager does, runnable by its owner.
QString extractTool(const QString& name, const QString& folder)
{
    const QString path = folder + QLatin1Char('/') + name;
    // QFile::copy does not overwrite an existing file, so extracting the same tool twice into one
    // folder returns an empty path.
    if (!QFile::copy(QStringLiteral(":/tools/") + name, path))
        return QString();
    // Leaves the copy at mode 0500: the owner can read and run it but not write to it.
    if (!QFile::setPermissions(path, QFile::ReadOwner | QFile::ExeOwner))
        return QString();
    return path;
}

// What run() reports; finished is false when the process did not start within 5 s or did not end
// within 20 s.
struct runResult
{
    bool finished = false;
    int exitCode = -1;
    QByteArray output;
};

// Runs a program to its end. Standard input stays an open pipe, as under the program's runner:
// a tool that waits for an answer never finishes.
runResult run(const QString& program, const QStringList& arguments, const QString& workingDir = QString(),
              const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment())
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setProcessEnvironment(env);
    if (!workingDir.isEmpty())
        process.setWorkingDirectory(workingDir);
    process.start(program, arguments);
    runResult result;
    // If starting fails, the short circuit skips the wait for the end.
    result.finished = process.waitForStarted(5000) && process.waitForFinished(20000);
    if (!result.finished) {
        // A hung process is killed and reaped, so it does not outlive the test; its exit status is
        // then a crash, and exitCode becomes -1.
        process.kill();
        process.waitForFinished(5000);
    }
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    // With merged channels, this holds stderr too, which the tests print as the failure message.
    result.output = process.readAll();
    return result;
}

QString findTool(const QString& name)
{
    // Only these system folders are searched, not PATH, so the tests that replace PATH can still
    // find the real tools.
    return QStandardPaths::findExecutable(name, {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin"),
                                                 QStringLiteral("/usr/bin"), QStringLiteral("/bin")});
}

bool isMountPoint(const QString& path)
{
    const QStorageInfo storage(path);
    // QStorageInfo gives the root of the file system that holds the path; only a path that is
    // itself that root counts as a mount point.
    return storage.isValid() && QDir(storage.rootPath()) == QDir(path);
}

// A FAT image mounted through FUSE; unmounted again whatever the test did.
struct fatStick
{
    QString mountDir;

    ~fatStick()
    {
        // Runs on every exit from the test, failures and skips included; after a successful eject
        // nothing is mounted there and nothing is run.
        if (!mountDir.isEmpty() && isMountPoint(mountDir))
            run(findTool(QStringLiteral("fusermount")), {QStringLiteral("-u"), mountDir});
    }
};
} // namespace

class TestToolLaunchers : public QObject
{
    Q_OBJECT

private:
    // Lives for the whole test case, so files made by one test, such as zeros.gz, are still there
    // for later rows.
    QTemporaryDir tmp;
    QString sevenZip;
    QString eject;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(tmp.isValid());
        sevenZip = extractTool(QStringLiteral("7za"), tmp.path());
        eject = extractTool(QStringLiteral("USB_Disk_Eject"), tmp.path());
        QVERIFY(!sevenZip.isEmpty());
        QVERIFY(!eject.isEmpty());
    }

    // Extraction never stops to ask, even when every file is already there.
    void archiverExtractsAndOverwrites()
    {
        const QString installed = findTool(QStringLiteral("7za"));
        if (installed.isEmpty())
            TILLVANE_SKIP(testSkips::missing(QStringLiteral("7za (p7zip-full)")));

        const QString source = tmp.path() + QStringLiteral("/source");
        QVERIFY(testFolders::writeFile(source + QLatin1Char('/') + awkwardName, "first content\n"));
        const QString archive = tmp.path() + QStringLiteral("/-export \"1\" of 2.qcf");
        const runResult made =
            run(installed,
                {QStringLiteral("a"), QStringLiteral("-t7z"), archive, QStringLiteral("--"), awkwardName},
                source);
        QVERIFY2(made.finished && made.exitCode == 0, made.output.constData());

        const QString out = tmp.path() + QStringLiteral("/out \"dir\" x");
        const QString extracted = out + QLatin1Char('/') + awkwardName;
        // 7-Zip takes the output folder attached to -o in one argument.
        const QStringList extract = {QStringLiteral("e"), archive, QStringLiteral("-o") + out};
        const runResult first = run(sevenZip, extract);
        QVERIFY2(first.finished, "the launcher waited on its standard input");
        QVERIFY2(first.exitCode == 0, first.output.constData());
        QCOMPARE(testFolders::readFile(extracted), QByteArray("first content\n"));

        // The extracted file is changed before the second run: getting the first content back
        // proves the launcher overwrote without asking, and the single file in out shows that no
        // renamed copy was made.
        QVERIFY(testFolders::writeFile(extracted, "changed since"));
        const runResult again = run(sevenZip, extract);
        QVERIFY2(again.finished, "the launcher waited for an overwrite answer");
        QVERIFY2(again.exitCode == 0, again.output.constData());
        QCOMPARE(testFolders::readFile(extracted), QByteArray("first content\n"));
        QCOMPARE(QDir(out).entryList(QDir::Files | QDir::Hidden).size(), 1);
    }

    // The archiver's exit code is the launcher's, whichever archiver the system has.
    void archiverExitCodes_data()
    {
        QTest::addColumn<QStringList>("archivers"); // names the PATH offers
        QTest::addColumn<QByteArray>("archiveBytes");
        QTest::addColumn<int>("exitCode");

        const QByteArray garbage("this is not an archive at all");
        // No bytes are written for this row, so the archive file does not exist at all.
        QTest::newRow("missing archive") << QStringList{QStringLiteral("7za")} << QByteArray() << 2;
        QTest::newRow("damaged archive") << QStringList{QStringLiteral("7za")} << garbage << 2;
        // With only 7z on PATH, the row expects 2, the archiver's failure, rather than 127.
        QTest::newRow("only 7z installed") << QStringList{QStringLiteral("7z")} << garbage << 2;
        // 127 is the code a shell gives for a command not found.
        QTest::newRow("no archiver installed") << QStringList{} << garbage << 127;
    }

    void archiverExitCodes()
    {
        QFETCH(QStringList, archivers);
        QFETCH(QByteArray, archiveBytes);
        QFETCH(int, exitCode);

        QTemporaryDir bin;
        QVERIFY(bin.isValid());
        // The bin folder holds only links to the named archivers and serves as the whole PATH.
        for (const QString& name : archivers) {
            const QString target = findTool(name);
            if (target.isEmpty())
                TILLVANE_SKIP(testSkips::missing(name + QStringLiteral(" (p7zip-full)")));
            QVERIFY(QFile::link(target, bin.filePath(name)));
        }
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // PATH is replaced, not extended, so the launcher sees only the archivers linked above.
        env.insert(QStringLiteral("PATH"), bin.path());

        const QString archive = bin.filePath(QStringLiteral("stick export.qcf"));
        if (!archiveBytes.isEmpty())
            QVERIFY(testFolders::writeFile(archive, archiveBytes));
        const runResult result = run(
            sevenZip, {QStringLiteral("e"), archive, QStringLiteral("-o") + bin.filePath("out")}, {}, env);
        QVERIFY(result.finished);
        QCOMPARE(result.exitCode, exitCode);
    }

    // "--max-file-bytes" stops a file that grows past it; the archiver then fails, and a number
    // that is no number is refused before anything runs.
    void archiverCapsFileSizes_data()
    {
        QTest::addColumn<QStringList>("cap");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<qint64>("atMost");
        // 2 * 1024 * 1024 = 2097152 bytes, the full size of the zeros packed into the gzip.
        QTest::newRow("no cap") << QStringList() << 0 << qint64(2 * 1024 * 1024);
        QTest::newRow("room enough") << QStringList{"--max-file-bytes", "3000000"} << 0
                                     << qint64(2 * 1024 * 1024);
        // The file may end up a little above the cap, at most 100352 bytes, but never whole.
        QTest::newRow("too small") << QStringList{"--max-file-bytes", "100000"} << 2 << qint64(100352);
        // A missing file has size 0 in QFileInfo, so an atMost of 0 proves that nothing was
        // unpacked.
        QTest::newRow("not a number") << QStringList{"--max-file-bytes", "1e6"} << 2 << qint64(0);
        QTest::newRow("missing number") << QStringList{"--max-file-bytes"} << 2 << qint64(0);
    }

    void archiverCapsFileSizes()
    {
        QFETCH(QStringList, cap);
        QFETCH(int, exitCode);
        QFETCH(qint64, atMost);
        if (quorixArchiveFixture::archiver().isEmpty())
            TILLVANE_SKIP(testSkips::missing(QStringLiteral("7za (p7zip-full)")));
        const QString archive = tmp.path() + QStringLiteral("/zeros.gz");
        // Built once and reused by later rows, since tmp outlives each row.
        if (!QFile::exists(archive))
            QVERIFY(quorixArchiveFixture::makeZeroGzip(archive, 2 * 1024 * 1024));
        QTemporaryDir out;
        // The cap switch comes before the archiver command "e".
        const runResult result = run(sevenZip, cap + QStringList{"e", "-o" + out.path(), "--", archive});
        QVERIFY(result.finished);
        QCOMPARE(result.exitCode, exitCode);
        const QFileInfo unpacked(out.filePath(QStringLiteral("inner.tar")));
        QVERIFY(unpacked.size() <= atMost);
        // A successful run must unpack the whole file, not merely stay under the limit.
        if (exitCode == 0)
            QCOMPARE(unpacked.size(), atMost);
    }

    // An encrypted archive gets the empty password: the archiver fails at once instead of asking,
    // even when it runs on a terminal, where it would read the answer from the terminal itself.
    void encryptedArchiveNeverAsks()
    {
        const QString script = findTool(QStringLiteral("script"));
        if (quorixArchiveFixture::archiver().isEmpty() || script.isEmpty())
            TILLVANE_SKIP(testSkips::missing(QStringLiteral("7za (p7zip-full) or script (bsdutils)")));
        const QString archive = tmp.path() + QStringLiteral("/secret.qcf");
        QVERIFY(quorixArchiveFixture::makeExport(archive, {{"a.bin", "alpha"}}, "S", "", "7z", "password"));
        QTemporaryDir out;
        const runResult plain = run(sevenZip, {"e", "-o" + out.path(), "--", archive});
        QVERIFY2(plain.finished, "the launcher waited for a password");
        QCOMPARE(plain.exitCode, 2);

        // "script" gives the run a terminal of its own; its exit code is the command's.
        const QString line = QStringLiteral("'%1' e '-o%2' -- '%3'").arg(sevenZip, out.path(), archive);
        // -q keeps script quiet, -e returns the command's exit code, -c gives the command, and
        // /dev/null discards the typescript.
        const runResult onTerminal = run(script, {QStringLiteral("-qec"), line, QStringLiteral("/dev/null")});
        QVERIFY2(onTerminal.finished, "the launcher waited for a password on the terminal");
        QCOMPARE(onTerminal.exitCode, 2);
    }

    void ejectRefusesWhatIsNotAMountedStick_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");

        // The trailing slash and the double quote in the name must both be handled.
        const QString plain = tmp.path() + QStringLiteral("/plain \"stick\"/");
        QTest::newRow("plain folder") << QStringList{QStringLiteral("/REMOVELETTER"), plain} << 1;
        QTest::newRow("relative folder with a leading dash")
            << QStringList{QStringLiteral("/REMOVELETTER"), QStringLiteral("-plain \"stick\"")} << 1;
        QTest::newRow("missing folder")
            << QStringList{QStringLiteral("/REMOVELETTER"), tmp.path() + QStringLiteral("/gone/")} << 1;
        // Bad usage gives 2: no switch, an unknown switch or an empty path. A well-formed call on
        // something that is not a mounted stick gives 1.
        QTest::newRow("no switch") << QStringList{plain} << 2;
        QTest::newRow("unknown switch") << QStringList{QStringLiteral("/REMOVE"), plain} << 2;
        QTest::newRow("empty path") << QStringList{QStringLiteral("/REMOVELETTER"), QString()} << 2;
    }

    void ejectRefusesWhatIsNotAMountedStick()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);

        // Both folders get keep.txt in every row, and the checks below prove that no row emptied
        // them.
        for (const QString& folder :
             {QStringLiteral("/plain \"stick\""), QStringLiteral("/-plain \"stick\"")})
            QVERIFY(testFolders::writeFile(tmp.path() + folder + QStringLiteral("/keep.txt"), "kept"));

        const runResult result = run(eject, arguments, tmp.path());
        QVERIFY(result.finished);
        QCOMPARE(result.exitCode, exitCode);
        QVERIFY(!result.output.isEmpty()); // says why
        QCOMPARE(testFolders::readFile(tmp.path() + QStringLiteral("/plain \"stick\"/keep.txt")),
                 QByteArray("kept"));
        QCOMPARE(testFolders::readFile(tmp.path() + QStringLiteral("/-plain \"stick\"/keep.txt")),
                 QByteArray("kept"));
    }

    void ejectUnmountsAFatStick_data()
    {
        QTest::addColumn<bool>("relative");
        QTest::newRow("mount path with a trailing slash") << false;
        QTest::newRow("relative path with a leading dash") << true;
    }

    void ejectUnmountsAFatStick()
    {
        QFETCH(bool, relative);

        if (const QString unavailable = mediaRootFixture::fatStickUnavailable(); !unavailable.isEmpty())
            TILLVANE_SKIP(unavailable);
        const QString fusefat = findTool(QStringLiteral("fusefat"));
        const QString mkfs = findTool(QStringLiteral("mkfs.vfat"));

        QTemporaryDir work;
        QVERIFY(work.isValid());
        // Leading dash, double quotes and blanks in the mount folder's name.
        const QString name = QStringLiteral("-stick \"DATA\" 1");
        const QString image = work.filePath(QStringLiteral("fat image.img"));
        // Declared before the mount, so its destructor unmounts on any way out of the test.
        fatStick stick;
        stick.mountDir = work.filePath(name);
        QVERIFY(QDir().mkpath(stick.mountDir));

        // -C makes mkfs.vfat create the image file itself, 4096 blocks of 1 KiB.
        const runResult made = run(mkfs, {QStringLiteral("-C"), image, QStringLiteral("4096")});
        QVERIFY2(made.finished && made.exitCode == 0, made.output.constData());
        const runResult mounted =
            run(fusefat, {QStringLiteral("-o"), QStringLiteral("rw+"), image, stick.mountDir});
        // A mount the system refuses is reported as a skip, not a failure.
        if (!mounted.finished || mounted.exitCode != 0 || !isMountPoint(stick.mountDir))
            TILLVANE_SKIP(mediaRootFixture::mountRefused());
        QVERIFY(testFolders::writeFile(stick.mountDir + QStringLiteral("/JOB.QMF"), "on the stick"));

        // Either form is given with work as the working folder, so the relative name resolves to
        // the mount folder.
        const QString root = relative ? name : stick.mountDir + QLatin1Char('/');
        const runResult result = run(eject, {QStringLiteral("/REMOVELETTER"), root}, work.path());
        QVERIFY(result.finished);
        QVERIFY2(result.exitCode == 0, result.output.constData());
        QVERIFY(!isMountPoint(stick.mountDir));
        // With the mount gone, the folder underneath shows no JOB.QMF.
        QVERIFY(!QFile::exists(stick.mountDir + QStringLiteral("/JOB.QMF")));

        // A second eject finds nothing mounted there any more.
        QCOMPARE(run(eject, {QStringLiteral("/REMOVELETTER"), root}, work.path()).exitCode, 1);
    }
};

TILLVANE_GUILESS_TEST_MAIN(TestToolLaunchers)
#include "TestToolLaunchers.moc"
