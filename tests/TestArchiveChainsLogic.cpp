#include "manager/archives/archiveChains.h"

#include "platform/nativeFileSystem.h"
#include "platform/tempTools.h"
#include "support/baseTestMain.h"
#include "support/fakePlatform.h"
#include "support/testFolders.h"

#include <QScopeGuard>
#include <QTemporaryDir>

using quorixArchive::ArchiveKind;
using answer = fakeTools::answer;

Q_DECLARE_METATYPE(fakeTools::answer)

namespace {
// What a chain's slots heard, in order: the step, then its exit code.
struct heard
{
    int step = 0;
    int exitCode = 0;
    bool operator==(const heard& other) const { return step == other.step && exitCode == other.exitCode; }
};
} // namespace

Q_DECLARE_METATYPE(QList<heard>)

namespace QTest {
template <> char* toString(const heard& h)
{
    const QByteArray text = "step " + QByteArray::number(h.step) + ": " + QByteArray::number(h.exitCode);
    return qstrdup(text.constData());
}
} // namespace QTest

// The chains' own logic over archivers that run nowhere: the steps of a chain in order, each
// started with its arguments and ended as its archiver answers, the chain ending at the first
// step that starts no other, and stopAll. No archiver, FUSE or server is needed.
class TestArchiveChainsLogic : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir tmp;
    QString temp;
    QString stick;
    std::unique_ptr<fakePlatform> platform;
    std::unique_ptr<archiveChains> chains;
    QList<heard> reports;
    QStringList folders;

    QString archive(const QString& name)
    {
        const QString path = stick + name;
        return testFolders::writeFile(path, "not read: no archiver runs") ? path : QString();
    }

    // A package's chain as the manager runs it: the inner layer follows a first step that ended
    // with 0.
    QString startPackage(const QString& path)
    {
        return chains->startUnpack(
            path, ArchiveKind::Package, this, [this](int exitCode, const QString& command) {
                const archiveChain* chain = chains->chainOf(command);
                QVERIFY(chain);
                reports << heard{chain->step, exitCode};
                folders << chain->extractionFolder;
                if (exitCode == 0 && chain->step == 1)
                    chains->startInnerUnpack(command, this, [this](int code, const QString& inner) {
                        reports << heard{chains->chainOf(inner)->step, code};
                    });
            });
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(tmp.isValid()); }

    void init()
    {
        const QString base = tmp.filePath(QString::fromLatin1(QTest::currentTestFunction()) +
                                          QLatin1Char('-') + QString::fromLatin1(QTest::currentDataTag())) +
                             QLatin1Char('/');
        temp = base + QStringLiteral("temp/");
        stick = base + QStringLiteral("stick/");
        QVERIFY(QDir().mkpath(stick));
        // The launcher must stand in the temporary folder; what it would run is never started.
        QVERIFY(tempTools::prepare(temp));
        platform = std::make_unique<fakePlatform>();
        chains = std::make_unique<archiveChains>(platform->services());
        chains->setTempPath(temp);
        reports.clear();
        folders.clear();
    }

    void cleanup()
    {
        chains.reset();
        platform.reset();
    }

    // Each answer of the first and the second step, and where the chain ends.
    void stepsInOrder_data()
    {
        QTest::addColumn<QList<answer>>("answers");
        QTest::addColumn<QList<heard>>("expected");
        QTest::newRow("both steps end with 0")
            << QList<answer>{fakeTools::exits(0), fakeTools::exits(0)} << QList<heard>{{1, 0}, {2, 0}};
        QTest::newRow("an error code ends the chain at its first step")
            << QList<answer>{fakeTools::exits(2)} << QList<heard>{{1, 2}};
        QTest::newRow("the inner layer's error")
            << QList<answer>{fakeTools::exits(0), fakeTools::exits(7, QStringLiteral("ERROR: data"))}
            << QList<heard>{{1, 0}, {2, 7}};
        QTest::newRow("a crashed archiver")
            << QList<answer>{fakeTools::crashes()} << QList<heard>{{1, archiveChains::Crashed}};
        QTest::newRow("known at once not to start")
            << QList<answer>{fakeTools::failsAtOnce()} << QList<heard>{{1, archiveChains::CannotStart}};
        QTest::newRow("told later not to start")
            << QList<answer>{fakeTools::exits(0), fakeTools::failsLater()}
            << QList<heard>{{1, 0}, {2, archiveChains::CannotStart}};
    }
    void stepsInOrder()
    {
        QFETCH(QList<answer>, answers);
        QFETCH(QList<heard>, expected);
        platform->tools.script(answers);
        QSignalSpy ended(chains.get(), &archiveChains::chainEnded);
        const QString path = archive(QStringLiteral("upd.quf"));
        const QString command = startPackage(path);
        QVERIFY(!command.isEmpty());
        QVERIFY(ended.wait());
        QCOMPARE(ended.size(), 1);
        QCOMPARE(reports, expected);
        QCOMPARE(chains->count(), 0);

        // One archiver per step, each started as the chain's command says, tied to the program.
        const QList<fakeTools::start>& starts = platform->tools.starts;
        QCOMPARE(starts.size(), expected.size());
        const QString folder = folders.value(0);
        QVERIFY(folder.startsWith(temp));
        for (int i = 0; i < starts.size(); ++i) {
            QCOMPARE(starts[i].program, temp + tempTools::archiverName());
            QVERIFY(starts[i].withCommand);
            QCOMPARE(starts[i].life, toolRunner::lifetime::tiedToProgram);
            const QString source = i == 0 ? path : folder;
            // Every file is capped at the free space there was.
            const QStringList arguments = starts[i].arguments;
            QCOMPARE(arguments.value(0), QStringLiteral("--max-file-bytes"));
            QVERIFY(arguments.value(1).toLongLong() > 0);
            QCOMPARE(arguments.mid(2), quorixArchive::unpackArguments(source, folder, 1).mid(2));
        }
        QCOMPARE(starts[0].command, command);
        // The chain's folder goes with it.
        QCOMPARE(nativeFileSystem::fileStatus(folder).kind, nativeFileSystem::EntryKind::Missing);
    }

    // No launcher in the temporary folder: the step ends as CannotStart and nothing is started.
    void noLauncherStartsNothing()
    {
        QVERIFY(nativeFileSystem::removeFile(temp + tempTools::archiverName()));
        QSignalSpy ended(chains.get(), &archiveChains::chainEnded);
        startPackage(archive(QStringLiteral("upd.quf")));
        QVERIFY(ended.wait());
        QCOMPARE(reports, (QList<heard>{{1, archiveChains::CannotStart}}));
        QVERIFY(platform->tools.starts.isEmpty());
    }

    // stopAll stops the running archivers and ends the chains waiting their turn without one;
    // each chain ends as Stopped, and a chain started afterwards starts no archiver.
    void stopAllEndsEveryChain()
    {
        const int running = chains->runningLimit();
        QList<answer> held;
        for (int i = 0; i < running; ++i)
            held << fakeTools::held();
        platform->tools.script(held);
        QSignalSpy ended(chains.get(), &archiveChains::chainEnded);
        for (int i = 0; i < running + 2; ++i)
            startPackage(archive(QStringLiteral("upd%1.quf").arg(i)));
        QTRY_COMPARE(platform->tools.starts.size(), running);
        QCOMPARE(chains->count(), running + 2);
        QVERIFY(reports.isEmpty());

        chains->stopAll();
        QTRY_COMPARE(ended.size(), running + 2);
        QCOMPARE(reports.size(), running + 2);
        for (const heard& h : std::as_const(reports))
            QCOMPARE(h, (heard{1, archiveChains::Stopped}));
        for (const fakeTools::start& s : std::as_const(platform->tools.starts))
            QVERIFY(!s.made); // told its end and gone
        QCOMPARE(platform->tools.starts.size(), running);

        reports.clear();
        startPackage(archive(QStringLiteral("late.quf")));
        QTRY_COMPARE(ended.size(), running + 3);
        QCOMPARE(reports, (QList<heard>{{1, archiveChains::Stopped}}));
        QCOMPARE(platform->tools.starts.size(), running);
    }

    // A step whose archiver never answers is stopped at its time limit and ends as TimedOut.
    void silentArchiverTimesOut()
    {
        archiveChains::setStepLimitScale(0.001);
        const auto restore = qScopeGuard([] { archiveChains::setStepLimitScale(1.0); });
        platform->tools.script({fakeTools::held()});
        QSignalSpy ended(chains.get(), &archiveChains::chainEnded);
        startPackage(archive(QStringLiteral("upd.quf")));
        QVERIFY(ended.wait());
        QCOMPARE(reports, (QList<heard>{{1, archiveChains::TimedOut}}));
        QCOMPARE(platform->tools.starts.size(), 1);
    }
};

TILLVANE_GUILESS_TEST_MAIN(TestArchiveChainsLogic)
#include "TestArchiveChainsLogic.moc"
