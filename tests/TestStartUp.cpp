#include "app/Dialog.h"
#include "app/globals.h"
#include "app/startUp.h"
#include "platform/tempFolder.h"

#include "support/testFolders.h"
#include "support/testMain.h"

#include <QLabel>
#include <QLocale>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>

#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// One-byte System V segments that no process holds (attaching ourselves would change the count).
int orphanedOneByteSegments()
{
    QFile table(QStringLiteral("/proc/sysvipc/shm"));
    if (!table.open(QIODevice::ReadOnly))
        return -1;
    int count = 0;
    table.readLine(); // header: key shmid perms size cpid lpid nattch ...
    while (!table.atEnd()) {
        const QList<QByteArray> fields = table.readLine().simplified().split(' ');
        if (fields.size() > 6 && fields.at(3) == "1" && fields.at(6) == "0")
            ++count;
    }
    return count;
}

// The real program in the offscreen platform, with its own temporary folder.
struct programRun
{
    QProcess process;
    QByteArray errors;

    void start(const QString& runtimeDir, const QStringList& extraEnv = {})
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("QT_LOGGING_RULES", "default.debug=true"); // the runs are followed through the debug lines
        env.insert("XDG_RUNTIME_DIR", runtimeDir);
        env.insert("TILLVANE_MEDIA_ROOTS", runtimeDir + "/none");
        for (const QString& entry : extraEnv)
            env.insert(entry.section('=', 0, 0), entry.section('=', 1));
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::SeparateChannels);
        QObject::connect(&process, &QProcess::readyReadStandardError,
                         [this] { errors += process.readAllStandardError(); });
        process.start(QStringLiteral(TILLVANE_APP_PATH), {});
    }
    bool waitForScreen()
    {
        for (int i = 0; i < 200 && !errors.contains("appCore CONSTRUCTOR"); ++i)
            process.waitForReadyRead(100);
        return errors.contains("appCore CONSTRUCTOR");
    }
};
} // namespace

class TestStartUp : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void language_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("language");
        QTest::newRow("fr_FR") << "fr_FR"
                               << "FR";
        QTest::newRow("fr_CA") << "fr_CA"
                               << "UK";
        QTest::newRow("fr_BE") << "fr_BE"
                               << "UK";
        QTest::newRow("en_GB") << "en_GB"
                               << "UK";
        QTest::newRow("en_US") << "en_US"
                               << "UK";
        QTest::newRow("de_DE") << "de_DE"
                               << "UK";
        QTest::newRow("C") << "C"
                           << "UK";
    }
    void language()
    {
        QFETCH(QString, locale);
        QFETCH(QString, language);
        QCOMPARE(languageForLocale(QLocale(locale)), language);
    }

    void secondInstanceBox()
    {
        const int savedWidth = screenWidth;
        const int savedHeight = screenHeight;
        screenWidth = 1920; // two 1920-wide screens side by side average to 1920
        screenHeight = 1080;
        Dialog box;
        screenWidth = savedWidth;
        screenHeight = savedHeight;
        QCOMPARE(box.windowTitle(), QStringLiteral("ERROR"));
        QCOMPARE(box.geometry(), QRect(790, 490, 340, 100));
        auto* label = box.findChild<QLabel*>();
        QVERIFY(label);
        QCOMPARE(label->text(), QStringLiteral("TillvaneUsbManager is already running ..."));
        QCOMPARE(label->geometry(), QRect(0, 20, 340, 20));
        auto* ok = box.findChild<QPushButton*>();
        QVERIFY(ok);
        QCOMPARE(ok->text(), QStringLiteral("OK"));
        QCOMPARE(ok->geometry(), QRect(130, 60, 80, 30));
        QSignalSpy accepted(&box, &QDialog::accepted);
        box.show();
        ok->click();
        QCOMPARE(accepted.count(), 1);
    }

    void missingStyleSheetLeavesAppUnstyled()
    {
        applyApplicationStyleSheet(*qApp, QStringLiteral(":/css/no-such.css"));
        QCOMPARE(qApp->styleSheet(), QString());
    }

    void tempFolderPath()
    {
        QTemporaryDir runtime;
        const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
        QCOMPARE(tempFolder::path(), runtime.path() + "/TillvaneTemp/");
        qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8() + "/missing");
        QCOMPARE(tempFolder::path(), QDir::tempPath() + QStringLiteral("/TillvaneTemp-%1/").arg(getuid()));
        qputenv("XDG_RUNTIME_DIR", saved);

        const QString folder = runtime.path() + "/TillvaneTemp/";
        QVERIFY(tempFolder::ensure(folder));
        struct stat st;
        QCOMPARE(stat(QFile::encodeName(folder).constData(), &st), 0);
        QCOMPARE(int(st.st_mode & 0777), 0700);
        QVERIFY(tempFolder::isSafeToUse(folder));
    }

    void tempFolderRefusesLinksAndStrangers()
    {
        QTemporaryDir runtime;
        const QString outside = runtime.path() + "/outside";
        QVERIFY(QDir().mkpath(outside));
        const QString link = runtime.path() + "/TillvaneTemp";
        QVERIFY(QFile::link(outside, link));
        QVERIFY(!tempFolder::isSafeToUse(link + "/"));
        QVERIFY(!tempFolder::ensure(link + "/"));

        if (getuid() != 0)
            QSKIP("changing a folder's owner needs root");
        const QString foreign = runtime.path() + "/foreign/";
        QVERIFY(QDir().mkpath(foreign));
        QCOMPARE(chown(QFile::encodeName(foreign).constData(), 65534, 65534), 0);
        QVERIFY(!tempFolder::isSafeToUse(foreign));
    }

    // Start-up removes a left-over temporary folder; a linked one is left alone with its target.
    void programClearsTempFolder()
    {
        QTemporaryDir runtime;
        const QString temp = runtime.path() + "/TillvaneTemp/";
        QVERIFY(testFolders::writeFile(temp + "old/file.txt", "x"));
        programRun run;
        run.start(runtime.path());
        QVERIFY(run.waitForScreen());
        QTRY_VERIFY(!QFileInfo::exists(temp));
        run.process.terminate();
        QVERIFY(run.process.waitForFinished(10000));

        // A file that cannot be deleted stays; start-up goes on all the same.
        QTemporaryDir runtime3;
        const QString temp3 = runtime3.path() + "/TillvaneTemp/";
        QVERIFY(testFolders::writeFile(temp3 + "locked.bin", "x"));
        QVERIFY(testFolders::writeFile(temp3 + "other.bin", "x"));
        if (QProcess::execute("chattr", {"+i", temp3 + "locked.bin"}) == 0) {
            programRun locked;
            locked.start(runtime3.path());
            QVERIFY(locked.waitForScreen());
            QTRY_VERIFY(!QFileInfo::exists(temp3 + "other.bin"));
            QVERIFY(QFileInfo::exists(temp3 + "locked.bin"));
            locked.process.terminate();
            QVERIFY(locked.process.waitForFinished(10000));
            QProcess::execute("chattr", {"-i", temp3 + "locked.bin"});
        }

        QTemporaryDir runtime2;
        const QString target = runtime2.path() + "/target";
        QVERIFY(testFolders::writeFile(target + "/keep.txt", "keep"));
        QVERIFY(QFile::link(target, runtime2.path() + "/TillvaneTemp"));
        programRun linked;
        linked.start(runtime2.path());
        QVERIFY(linked.waitForScreen());
        linked.process.terminate();
        QVERIFY(linked.process.waitForFinished(10000));
        QVERIFY(QFileInfo::exists(target + "/keep.txt"));
    }

    void singleInstance()
    {
        QTemporaryDir runtime;
        programRun first;
        first.start(runtime.path());
        QVERIFY(first.waitForScreen());

        programRun second;
        second.start(runtime.path(), {"TILLVANE_TEST_CLOSE_BOX_MS=300"});
        QVERIFY(second.process.waitForFinished(20000));
        QCOMPARE(second.process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.process.exitCode(), 0);
        QVERIFY(!second.errors.contains("appCore CONSTRUCTOR"));
        QCOMPARE(first.process.state(), QProcess::Running);

        // A killed instance leaves its segment behind; the next start must still run.
        ::kill(pid_t(first.process.processId()), SIGKILL);
        QVERIFY(first.process.waitForFinished(10000));
        QVERIFY2(orphanedOneByteSegments() > 0, "the killed instance should have left its segment");

        programRun third;
        third.start(runtime.path());
        QVERIFY(third.waitForScreen());
        QCOMPARE(third.process.state(), QProcess::Running);
        third.process.terminate();
        QVERIFY(third.process.waitForFinished(10000));
    }
};

TILLVANE_TEST_MAIN(TestStartUp)
#include "TestStartUp.moc"
