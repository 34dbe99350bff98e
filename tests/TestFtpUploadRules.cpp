/*
 * Checks the pure rules behind an FTP upload: remaining-time text and estimate, the companion
 * ".hash" name and content, the progress bar's scaled position, and the "TRANSFERED_" renaming of
 * sent job collections. Most cases are data-driven rows compared against one call. The
 * writeHashFile tests build files, links and folders in a QTemporaryDir. They show that the
 * companion is written only into the given temporary folder, that it holds the content digest
 * alone, and that an empty path is returned on every refusal.
 */
#include "manager/upload/ftpUploadRules.h"
#include "platform/nativeFileSystem.h"

#include "support/baseTestMain.h"
#include "support/testFolders.h"

#include <QCryptographicHash>
#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

namespace rules = ftpUploadRules;

namespace {
// The suffix is passed to remainingTimeText, and the rows show it ends each non-empty text.
const QString suffix = QStringLiteral(" secs remaining");

// Runs the test in another working directory, and goes back.
class workingDirectory
{
public:
    // Saving the previous directory before switching lets the destructor restore it, even when a
    // failed QVERIFY returns from the test early.
    explicit workingDirectory(const QString& path) : previous(QDir::currentPath()) { QDir::setCurrent(path); }
    ~workingDirectory() { QDir::setCurrent(previous); }

private:
    QString previous;
};
} // namespace

class TestFtpUploadRules : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void remainingTimeText_data()
    {
        QTest::addColumn<qint64>("remainingMs");
        QTest::addColumn<QString>("text");
        // 65000 ms is 65 s, which is 1 min and 5 s; the seconds are padded to two digits once
        // minutes appear. 3725000 ms is 62 min 5 s, and dropping the hour leaves "2 mins 05".
        // 3600000 ms is exactly one hour, so only "0 secs" remains. 999 ms truncates to 0 s.
        QTest::newRow("seconds only") << qint64(45000) << QStringLiteral("45 secs remaining");
        QTest::newRow("under ten seconds") << qint64(9000) << QStringLiteral("9 secs remaining");
        QTest::newRow("nothing left") << qint64(999) << QStringLiteral("0 secs remaining");
        QTest::newRow("one minute, padded") << qint64(65000) << QStringLiteral("1 min 05 secs remaining");
        QTest::newRow("one minute") << qint64(95000) << QStringLiteral("1 min 35 secs remaining");
        QTest::newRow("minutes") << qint64(220000) << QStringLiteral("3 mins 40 secs remaining");
        QTest::newRow("hours dropped") << qint64(3725000) << QStringLiteral("2 mins 05 secs remaining");
        QTest::newRow("a whole hour") << qint64(3600000) << QStringLiteral("0 secs remaining");
        QTest::newRow("just under a minute") << qint64(59999) << QStringLiteral("59 secs remaining");
        // A negative remaining time means no estimate and gives an empty string, not a text with
        // the suffix.
        QTest::newRow("no estimate") << qint64(-1) << QString();
    }
    void remainingTimeText()
    {
        QFETCH(qint64, remainingMs);
        QFETCH(QString, text);
        QCOMPARE(rules::remainingTimeText(remainingMs, suffix), text);
    }

    void remainingMilliseconds_data()
    {
        QTest::addColumn<qint64>("elapsed");
        QTest::addColumn<qint64>("sent");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<qint64>("remaining");
        // The rows fit elapsed * (total - sent) / sent. For example, 1000 * 50 / 50 = 1000. 1000 *
        // 7 / 3 = 2333.3, which truncates to 2333. 2000 * 90 MiB / 10 MiB = 18000.
        QTest::newRow("half way") << qint64(1000) << qint64(50) << qint64(100) << qint64(1000);
        QTest::newRow("truncated toward zero") << qint64(1000) << qint64(3) << qint64(10) << qint64(2333);
        QTest::newRow("all sent") << qint64(5000) << qint64(100) << qint64(100) << qint64(0);
        QTest::newRow("large file") << qint64(2000) << qint64(10 << 20) << qint64(100 << 20) << qint64(18000);
        // With nothing sent the rate is unknown, and more sent than the total leaves no meaningful
        // rest. These rows expect -1 rather than a result from dividing by zero or a negative
        // time.
        QTest::newRow("nothing sent: no estimate") << qint64(1000) << qint64(0) << qint64(100) << qint64(-1);
        QTest::newRow("empty file: no estimate") << qint64(1000) << qint64(0) << qint64(0) << qint64(-1);
        QTest::newRow("more than the total: no estimate")
            << qint64(1000) << qint64(200) << qint64(100) << qint64(-1);
    }
    void remainingMilliseconds()
    {
        QFETCH(qint64, elapsed);
        QFETCH(qint64, sent);
        QFETCH(qint64, total);
        QFETCH(qint64, remaining);
        QCOMPARE(rules::remainingMilliseconds(elapsed, sent, total), remaining);
    }

    void hashFileName_data()
    {
        QTest::addColumn<QString>("qmfPath");
        QTest::addColumn<QString>("hashName");
        // The companion name is the file name cut at its first dot, with ".hash" added. So
        // "a.b.qmf" gives "a.hash". A dot only in a folder name is ignored, and a "TRANSFERED_"
        // prefix is kept.
        QTest::newRow("job collection") << QStringLiteral("E:/filesCollection_123_28042021_0930.qmf")
                                        << QStringLiteral("filesCollection_123_28042021_0930.hash");
        QTest::newRow("several dots") << QStringLiteral("/media/stick/a.b.qmf") << QStringLiteral("a.hash");
        QTest::newRow("sent before") << QStringLiteral("/media/stick/TRANSFERED_job.qmf")
                                     << QStringLiteral("TRANSFERED_job.hash");
        QTest::newRow("no extension") << QStringLiteral("/media/stick/job") << QStringLiteral("job.hash");
        QTest::newRow("dot in the folder only")
            << QStringLiteral("/media/my.stick/job") << QStringLiteral("job.hash");
        QTest::newRow("blanks and quotes")
            << QStringLiteral("/m/s/ 'a' \"b\" .qmf") << QStringLiteral(" 'a' \"b\" .hash");
        // Both names are made from raw bytes with nativeFileSystem::decodeName, so this row checks
        // that a name which is not valid UTF-8 survives the renaming.
        QTest::newRow("bytes that are not UTF-8") << nativeFileSystem::decodeName("/m/s/t\xe2"
                                                                                  "che.qmf")
                                                  << nativeFileSystem::decodeName("t\xe2"
                                                                                  "che.hash");
    }
    void hashFileName()
    {
        QFETCH(QString, qmfPath);
        QFETCH(QString, hashName);
        QCOMPARE(rules::hashFileName(qmfPath), hashName);
    }

    void hashContentIsTheDigestAlone()
    {
        QTemporaryDir dir;
        const QString a = dir.filePath(QStringLiteral("a.qmf"));
        const QString b = dir.filePath(QStringLiteral("b.qmf"));
        const QString empty = dir.filePath(QStringLiteral("empty.qmf"));
        QVERIFY(testFolders::writeFile(a, "first job collection"));
        QVERIFY(testFolders::writeFile(b, "second job collection"));
        QVERIFY(testFolders::writeFile(empty));

        const QByteArray digest = rules::hashFileContent(a);
        // The digest is returned as exactly 40 lower-case hex characters with nothing around them.
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{40}$"))
                    .match(QString::fromLatin1(digest))
                    .hasMatch());
        QCOMPARE(digest, QCryptographicHash::hash("first job collection", QCryptographicHash::Sha1).toHex());
        QCOMPARE(rules::hashFileContent(a), digest); // sent twice, the same
        QVERIFY(rules::hashFileContent(b) != digest);
        // An empty file still gives a fixed digest. A missing file gives an empty array, which
        // writeHashFile treats as "write no companion".
        QCOMPARE(rules::hashFileContent(empty), QByteArray("da39a3ee5e6b4b0d3255bfef95601890afd80709"));
        QCOMPARE(rules::hashFileContent(dir.filePath(QStringLiteral("gone.qmf"))), QByteArray());
    }

    void hashContentCanBeGivenUp()
    {
        QTemporaryDir dir;
        const QString qmf = dir.filePath(QStringLiteral("a.qmf"));
        // More than one block, so that the reading looks at the flag between blocks.
        const QByteArray content(3 << 20, 'j');
        QVERIFY(testFolders::writeFile(qmf, content));
        // With the flag clear, the whole 3 MiB is read and hashed. Once the flag is set, the same
        // call gives up and returns an empty array rather than a partial digest.
        std::atomic<bool> stop{false};
        QCOMPARE(rules::hashFileContent(qmf, &stop),
                 QCryptographicHash::hash(content, QCryptographicHash::Sha1).toHex());
        stop = true;
        QCOMPARE(rules::hashFileContent(qmf, &stop), QByteArray());
    }

    void hashFileWithADigestTakenBefore()
    {
        QTemporaryDir dir;
        const QString qmf = dir.filePath(QStringLiteral("a.b.qmf"));
        QVERIFY(testFolders::writeFile(qmf, "job"));
        const QString temp = dir.filePath(QStringLiteral("temp"));
        const QByteArray digest = rules::hashFileContent(qmf);
        // The temp folder does not exist yet, and the companion is named from "a.b.qmf" up to its
        // first dot. The returned path is the file actually written.
        QCOMPARE(rules::writeHashFile(qmf, temp, digest), temp + QStringLiteral("/a.hash"));
        QCOMPARE(testFolders::readFile(temp + QStringLiteral("/a.hash")), digest);
        // A digest that could not be taken leaves no companion.
        QVERIFY(nativeFileSystem::removeFile(temp + QStringLiteral("/a.hash")));
        // An empty digest makes writeHashFile return an empty path.
        QCOMPARE(rules::writeHashFile(qmf, temp, QByteArray()), QString());
        QVERIFY(!QFile::exists(temp + QStringLiteral("/a.hash")));
    }

    void progressBarPosition_data()
    {
        QTest::addColumn<qint64>("sent");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("maximum");
        // While the total fits an int, the bar takes the byte counts unchanged.
        QTest::newRow("as the bytes") << qint64(1000) << qint64(5000) << 1000 << 5000;
        QTest::newRow("nothing yet") << qint64(0) << qint64(5000) << 0 << 5000;
        QTest::newRow("empty file") << qint64(0) << qint64(0) << 0 << 0;
        QTest::newRow("largest that fits") << qint64(INT_MAX) << qint64(INT_MAX) << INT_MAX << INT_MAX;
        // Beyond an int, both are halved (or more): the bar still shows the share sent.
        QTest::newRow("3 GiB, a third")
            << (qint64(1) << 30) << (qint64(3) << 30) << (1 << 29) << int((qint64(3) << 30) / 2);
        // 3 GiB is above INT_MAX, so both counts are halved. A third (1 GiB) becomes 2^29, and the
        // total becomes 1610612736, which fits an int.
        QTest::newRow("3 GiB, whole") << (qint64(3) << 30) << (qint64(3) << 30) << int((qint64(3) << 30) / 2)
                                      << int((qint64(3) << 30) / 2);
        // Sent is capped at the total, so the value never passes the maximum.
        QTest::newRow("more sent than the total") << qint64(6000) << qint64(5000) << 5000 << 5000;
    }
    void progressBarPosition()
    {
        QFETCH(qint64, sent);
        QFETCH(qint64, total);
        QFETCH(int, value);
        QFETCH(int, maximum);
        const rules::barPosition position = rules::progressBarPosition(sent, total);
        QCOMPARE(position.value, value);
        QCOMPARE(position.maximum, maximum);
    }

    void hashFileGoesToTheTemporaryFolder()
    {
        QTemporaryDir dir;
        const QString stick = dir.filePath(QStringLiteral("stick"));
        const QString work = dir.filePath(QStringLiteral("work"));
        const QString temp = dir.filePath(QStringLiteral("TillvaneTemp"));
        QVERIFY(QDir().mkpath(stick) && QDir().mkpath(work));
        const QByteArray name = "filesCollection_1_01012024_1200";
        // The path is built from encoded bytes and decoded back, so the name goes through
        // nativeFileSystem::decodeName.
        const QString qmf = nativeFileSystem::decodeName(QFile::encodeName(stick) + "/" + name + ".qmf");
        QVERIFY(testFolders::writeFile(qmf, "job"));
        // A user's own file of the same name in the working directory.
        QVERIFY(testFolders::writeFile(work + QLatin1Char('/') + QLatin1String(name) + QLatin1String(".hash"),
                                       "mine"));
        // A companion left over from an earlier upload.
        QVERIFY(testFolders::writeFile(temp + QLatin1Char('/') + QLatin1String(name) + QLatin1String(".hash"),
                                       "an older and longer companion"));

        // From this directory, a companion written by relative name would land on the user's
        // "mine" file. The check at the end shows that file is left alone.
        workingDirectory inWork(work);
        const QString written = rules::writeHashFile(qmf, temp);
        QCOMPARE(written, temp + QLatin1Char('/') + QLatin1String(name) + QLatin1String(".hash"));
        // The leftover companion was longer than a digest. Reading back exactly the digest shows
        // the old file is replaced whole, with no tail of the older text left after it.
        QCOMPARE(testFolders::readFile(written),
                 QCryptographicHash::hash("job", QCryptographicHash::Sha1).toHex());
        QCOMPARE(
            testFolders::readFile(work + QLatin1Char('/') + QLatin1String(name) + QLatin1String(".hash")),
            QByteArray("mine"));
    }

    void hashFileMakesTheTemporaryFolder()
    {
        QTemporaryDir dir;
        const QString qmf = dir.filePath(QStringLiteral("job.qmf"));
        QVERIFY(testFolders::writeFile(qmf, "job"));
        // With the trailing slash on temp, the returned path must still join with a single
        // separator.
        const QString temp = dir.filePath(QStringLiteral("TillvaneTemp/"));
        const QString written = rules::writeHashFile(qmf, temp);
        QCOMPARE(written, temp + QStringLiteral("job.hash"));
        // The created folder gets owner-only permissions.
        QCOMPARE(nativeFileSystem::fileStatus(dir.filePath(QStringLiteral("TillvaneTemp"))).permissions,
                 0700u);
    }

    void hashFileFailures()
    {
        QTemporaryDir dir;
        const QString qmf = dir.filePath(QStringLiteral("job.qmf"));
        QVERIFY(testFolders::writeFile(qmf, "job"));
        const QString temp = dir.filePath(QStringLiteral("temp"));
        QVERIFY(QDir().mkpath(temp));

        // A link planted under the companion's name is not followed.
        const QString target = dir.filePath(QStringLiteral("target"));
        QVERIFY(testFolders::writeFile(target, "keep"));
        // The link is made with ::symlink on encoded names, exactly at the path writeHashFile will
        // try to write.
        QVERIFY(::symlink(QFile::encodeName(target).constData(),
                          QFile::encodeName(temp + QStringLiteral("/job.hash")).constData()) == 0);
        // Refusing returns an empty path, and the link's target keeps "keep".
        QCOMPARE(rules::writeHashFile(qmf, temp), QString());
        QCOMPARE(testFolders::readFile(target), QByteArray("keep"));

        // A job collection that has gone has no companion.
        QCOMPARE(rules::writeHashFile(dir.filePath(QStringLiteral("gone.qmf")), temp), QString());
        QVERIFY(!QFile::exists(temp + QStringLiteral("/gone.hash")));

        // A temporary folder that is a link is refused.
        const QString linked = dir.filePath(QStringLiteral("linked"));
        // Here the temporary folder name itself is a link to a real folder; writeHashFile refuses
        // it and returns an empty path.
        QVERIFY(::symlink(QFile::encodeName(temp).constData(), QFile::encodeName(linked).constData()) == 0);
        QCOMPARE(rules::writeHashFile(qmf, linked), QString());
    }

    void transferedPath_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("root");
        QTest::addColumn<QString>("renamed");
        // "TRANSFERED_" is put in front of the file name only; the folders above it keep their
        // names.
        QTest::newRow("drive root") << QStringLiteral("E:/filesCollection_123_28042021_0930.qmf")
                                    << QStringLiteral("E:/")
                                    << QStringLiteral("E:/TRANSFERED_filesCollection_123_28042021_0930.qmf");
        QTest::newRow("mount point") << QStringLiteral("/media/u/STICK/job.qmf")
                                     << QStringLiteral("/media/u/STICK/")
                                     << QStringLiteral("/media/u/STICK/TRANSFERED_job.qmf");
        // Root "s/" occurs twice in "/s/a/s/job.qmf", and only the file name gets the prefix.
        QTest::newRow("root twice: the last one") << QStringLiteral("/s/a/s/job.qmf") << QStringLiteral("s/")
                                                  << QStringLiteral("/s/a/s/TRANSFERED_job.qmf");
        QTest::newRow("bytes that are not UTF-8") << nativeFileSystem::decodeName("/m/S/t\xe2"
                                                                                  "che.qmf")
                                                  << QStringLiteral("/m/S/")
                                                  << nativeFileSystem::decodeName("/m/S/TRANSFERED_t\xe2"
                                                                                  "che.qmf");
        // A path not under the given root, or an empty root, gives an empty result.
        QTest::newRow("another stick")
            << QStringLiteral("/media/u/OTHER/job.qmf") << QStringLiteral("/media/u/STICK/") << QString();
        QTest::newRow("no root") << QStringLiteral("/media/u/STICK/job.qmf") << QString() << QString();
    }
    void transferedPath()
    {
        QFETCH(QString, path);
        QFETCH(QString, root);
        QFETCH(QString, renamed);
        QCOMPARE(rules::transferedPath(path, root), renamed);
    }

    void isTransfered_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("sent");
        QTest::newRow("sent") << QStringLiteral("E:/TRANSFERED_job.qmf") << true;
        // The check looks only at the file name. The prefix counts anywhere inside it, the match
        // is case-sensitive, and a folder name such as a stick labelled "TRANSFERED_1" does not
        // count.
        QTest::newRow("prefix inside the name") << QStringLiteral("E:/copy of TRANSFERED_job.qmf") << true;
        QTest::newRow("not sent") << QStringLiteral("E:/filesCollection_1.qmf") << false;
        QTest::newRow("other case") << QStringLiteral("E:/transfered_job.qmf") << false;
        QTest::newRow("only the stick's label") << QStringLiteral("/media/u/TRANSFERED_1/job.qmf") << false;
    }
    void isTransfered()
    {
        QFETCH(QString, path);
        QFETCH(bool, sent);
        QCOMPARE(rules::isTransfered(path), sent);
    }
};

TILLVANE_GUILESS_TEST_MAIN(TestFtpUploadRules)
#include "TestFtpUploadRules.moc"
