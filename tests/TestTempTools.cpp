#include "platform/tempTools.h"

#include "platform/nativeFileSystem.h"
#include "support/baseTestMain.h"
#include "support/logCatcher.h"
#include "support/quorixArchiveFixture.h"
#include "support/testFolders.h"

#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

namespace {
QByteArray resource(const QString& name)
{
    QFile file(QStringLiteral(":/tools/") + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
} // namespace

// The tools copied into the temporary folder: created when missing, owner read and execute, and
// never run through whatever else stands in their place.
class TestTempTools : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir tmp;
    QString temp; // the temporary folder of one test, not made yet

private Q_SLOTS:
    void init()
    {
        QVERIFY(tmp.isValid());
        temp = tmp.filePath(QString::fromLatin1(QTest::currentTestFunction()) +
                            QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), '_')) +
               QLatin1Char('/');
    }

    void copiesIntoANewFolder()
    {
        QVERIFY(tempTools::prepare(temp));
        QCOMPARE(nativeFileSystem::fileStatus(temp).permissions, uint(0700));
        for (const QString& name : tempTools::toolNames()) {
            const nativeFileSystem::status st = nativeFileSystem::fileStatus(temp + name);
            QCOMPARE(st.kind, nativeFileSystem::EntryKind::File);
            QCOMPARE(st.permissions, uint(S_IRUSR | S_IXUSR));
            QCOMPARE(testFolders::readFile(temp + name), resource(name));
            QVERIFY(tempTools::isWholeCopy(name, temp + name));
        }
        // The copy runs: with no arguments the launcher hands over to the installed archiver.
        if (!quorixArchiveFixture::archiver().isEmpty())
            QCOMPARE(quorixArchiveFixture::run(temp + "7za", {"i"}), 0);
    }

    // A whole copy stays as it is; a second call copies nothing.
    void soundCopiesStay()
    {
        QVERIFY(tempTools::prepare(temp));
        // Still sound with the owner's write right added; a new copy would not have it.
        QVERIFY(nativeFileSystem::setPermissions(temp + "7za", 0700));
        QVERIFY(tempTools::prepare(temp));
        QCOMPARE(nativeFileSystem::fileStatus(temp + "7za").permissions, uint(0700));
    }

    // Whatever stands in a tool's place and is not our copy is replaced; what a link pointed to is
    // left as it was.
    void strangersAreReplaced_data()
    {
        QTest::addColumn<QString>("stranger");
        QTest::newRow("link to a script") << "link";
        QTest::newRow("dangling link") << "dangling";
        QTest::newRow("other content") << "content";
        QTest::newRow("not executable") << "mode";
        QTest::newRow("second hard link") << "hardlink";
    }

    void strangersAreReplaced()
    {
        QFETCH(QString, stranger);
        QVERIFY(QDir().mkpath(temp));
        const QString elsewhere = tmp.filePath("elsewhere-" + stranger);
        QVERIFY(testFolders::writeFile(elsewhere, "#!/bin/sh\necho hijacked\n"));
        const QString tool = temp + "7za";
        if (stranger == "link")
            QVERIFY(QFile::link(elsewhere, tool));
        if (stranger == "dangling")
            QVERIFY(QFile::link(tmp.filePath("nothing"), tool));
        if (stranger == "content")
            QVERIFY(testFolders::writeFile(tool, "#!/bin/sh\necho hijacked\n"));
        if (stranger == "mode") {
            QVERIFY(testFolders::writeFile(tool, resource("7za")));
            QVERIFY(nativeFileSystem::setPermissions(tool, 0644));
        }
        if (stranger == "hardlink")
            QVERIFY(::link(QFile::encodeName(elsewhere).constData(), QFile::encodeName(tool).constData()) ==
                    0);
        QVERIFY(!tempTools::isWholeCopy("7za", tool));

        QVERIFY(tempTools::prepare(temp));
        QVERIFY(tempTools::isWholeCopy("7za", tool));
        QCOMPARE(testFolders::readFile(elsewhere), QByteArray("#!/bin/sh\necho hijacked\n"));
        QVERIFY(!QFile::exists(tmp.filePath("nothing")));
    }

    // A folder in a tool's place cannot be replaced: the copy fails and says so; the other tool is
    // still copied.
    void aFolderInTheWayIsLogged()
    {
        QVERIFY(testFolders::writeFile(temp + "7za/kept.txt", "kept"));
        logCatcher log;
        QVERIFY(!tempTools::prepare(temp));
        QVERIFY(log.has({" Cannot copy ", ":/tools/7za", " to ", temp + "7za"}));
        QCOMPARE(testFolders::readFile(temp + "7za/kept.txt"), QByteArray("kept"));
        QVERIFY(tempTools::isWholeCopy("USB_Disk_Eject", temp + "USB_Disk_Eject"));
    }

    // A temporary folder that is a link is not used: nothing is written where it points.
    void aLinkedFolderIsRefused()
    {
        const QString target = tmp.filePath("target");
        QVERIFY(QDir().mkpath(target));
        QVERIFY(QFile::link(target, temp.chopped(1)));
        logCatcher log;
        QVERIFY(!tempTools::prepare(temp));
        QVERIFY(log.has({" Cannot copy ", ":/tools/USB_Disk_Eject"}));
        QVERIFY(QDir(target).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot));
        QVERIFY(!tempTools::prepare(QString()));
    }
};

TILLVANE_GUILESS_TEST_MAIN(TestTempTools)
#include "TestTempTools.moc"
