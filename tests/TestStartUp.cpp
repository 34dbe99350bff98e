/*
 * Tests the program's start-up: choosing the language from the locale, Qt's own translations, the
 * box shown when an instance is already running, and the temporary folder, which must be a real
 * folder owned by the user with mode 0700. Most cases start the real program through programRun,
 * each in a runtime folder of its own, and follow it through its standard-error debug lines. The
 * single-instance cases work on System V shared memory: foreignSegment plants segments the program
 * did not make, attachedCount reads how many processes hold one, and a run's destructor removes
 * its leftover segment once nobody holds it.
 */
#include "app/Dialog.h"
#include "app/globals.h"
#include "app/qtTranslations.h"
#include "app/startUp.h"
#include "platform/singleInstanceGuard.h"
#include "platform/tempFolder.h"

#include "support/testFolders.h"
#include "support/testMain.h"
#include "support/testSkips.h"

#include <QLabel>
#include <QLibraryInfo>
#include <QLocale>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTranslator>

#include <csignal>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
int systemKeyOf(const QString& runtimeDir)
{
    // The key the program uses for a runtime folder: its temporary folder path, as tempFolderPath
    // shows it, is turned into the instance key and then into the system key.
    return singleInstanceGuard::systemKey(instanceKey(QDir(runtimeDir).absolutePath() + "/TillvaneTemp/"));
}

// Holders of the segment under a key; -1 when there is none.
int attachedCount(int key)
{
    // With size 0 and no flags, shmget only looks up an existing segment and never creates one.
    const int id = shmget(key_t(key), 0, 0);
    shmid_ds info;
    if (id < 0 || shmctl(id, IPC_STAT, &info) != 0)
        return -1;
    return int(info.shm_nattch);
}

// The real program in the offscreen platform with a runtime folder of its own, so that its
// temporary folder, its instance key and its media roots are those of this run alone.
struct programRun
{
    QProcess process;
    // All standard error of the run so far; the waits below search it for the program's debug
    // lines.
    QByteArray errors;
    // Kept so the destructor can find this run's segment; it stays empty for a run that never
    // started.
    QString runtime;

    void start(const QString& runtimeDir, const QStringList& extraEnv = {})
    {
        runtime = runtimeDir;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        // The debug lines are what waitForScreen and the tests search for, so without this rule
        // every wait would fail.
        env.insert("QT_LOGGING_RULES", "default.debug=true"); // the runs are followed through the debug lines
        env.insert("XDG_RUNTIME_DIR", runtimeDir);
        env.insert("TMPDIR", runtimeDir);
        // Media roots point into a folder the test never creates.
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
        // Up to 300 waits of 100 ms, about 30 s in all; the loop stops early once the process has
        // ended and nothing more arrives.
        for (int i = 0; i < 300 && !errors.contains("appCore CONSTRUCTOR"); ++i)
            if (!process.waitForReadyRead(100) && process.state() == QProcess::NotRunning)
                break;
        return errors.contains("appCore CONSTRUCTOR");
    }
    // A start that shows the box, answers it itself and ends with the exit code, saying why.
    void endsWithBox(const QString& runtimeDir, int exitCode, const QByteArray& reason)
    {
        // The variable asks the program to answer its own box after 300 ms, so the run ends
        // without a click.
        start(runtimeDir, {"TILLVANE_TEST_CLOSE_BOX_MS=300"});
        QVERIFY(process.waitForFinished(20000));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), exitCode);
        QVERIFY(errors.contains(reason));
        // The main screen's constructor line must never appear: the box ends the start before the
        // main screen is built.
        QVERIFY(!errors.contains("appCore CONSTRUCTOR"));
    }
    void stop()
    {
        process.terminate();
        QVERIFY(process.waitForFinished(10000));
    }
    // A terminated program leaves its segment as a crash does; the run takes it away.
    ~programRun()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(10000);
        }
        // A count of 0 means a segment is left that no process holds, as after a kill; a held
        // segment, or none at all (-1), is left alone.
        if (!runtime.isEmpty() && attachedCount(systemKeyOf(runtime)) == 0)
            shmctl(shmget(key_t(systemKeyOf(runtime)), 0, 0), IPC_RMID, nullptr);
    }
};

// A segment that something other than the program made under a key.
struct foreignSegment
{
    int id = -1;
    void* address = nullptr;

    bool create(int key, int mode, bool hold, int owner = -1)
    {
        // IPC_EXCL makes the create fail when any segment already exists under the key, so the
        // segment is surely this test's own.
        id = shmget(key_t(key), 1, IPC_CREAT | IPC_EXCL | mode);
        if (id < 0)
            return false;
        if (owner >= 0) {
            shmid_ds info;
            if (shmctl(id, IPC_STAT, &info) != 0)
                return false;
            // Handing the segment to another user needs root, which is why squattedKey skips those
            // rows otherwise.
            info.shm_perm.uid = uid_t(owner);
            if (shmctl(id, IPC_SET, &info) != 0)
                return false;
        }
        if (hold) {
            // Attaching read-only is enough to raise the holder count that the program sees.
            address = shmat(id, nullptr, SHM_RDONLY);
            if (address == reinterpret_cast<void*>(-1)) {
                address = nullptr;
                return false;
            }
        }
        return true;
    }
    bool stillThere() const
    {
        shmid_ds info;
        // SHM_DEST marks a segment already removed but still attached somewhere, so it counts as
        // gone too.
        return id >= 0 && shmctl(id, IPC_STAT, &info) == 0 && !(info.shm_perm.mode & SHM_DEST);
    }
    ~foreignSegment()
    {
        if (address)
            shmdt(address);
        if (id >= 0)
            shmctl(id, IPC_RMID, nullptr);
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
        // Only fr_FR gives French; other French locales such as fr_CA and fr_BE fall back to UK,
        // as does every other locale in the table.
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

    // Qt's own texts follow the language: French for the French locale once start-up has
    // installed Qt's translation, as the program's start-up does, Qt's English otherwise.
    void qtTexts_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QStringList>("texts"); // the file dialog's "Open" and "Look in:", "Cancel"
        const QStringList english{"Open", "Look in:", "Cancel"};
        QTest::newRow("fr_FR") << "fr_FR" << QStringList{"Ouvrir", "Voir dans :", "Annuler"};
        QTest::newRow("fr_CA") << "fr_CA" << english;
        QTest::newRow("en_GB") << "en_GB" << english;
    }
    void qtTexts()
    {
        QFETCH(QString, locale);
        QFETCH(QStringList, texts);
        // Without Qt's French file installed, the French row could not be told apart from the
        // English ones.
        if (!QFileInfo::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) + "/qtbase_fr.qm"))
            TILLVANE_SKIP(testSkips::missing(QStringLiteral("Qt's French (qt6-translations-l10n)")));
        const QString language = languageForLocale(QLocale(locale));
        {
            // Deleting the translator takes it out of the application again.
            const std::unique_ptr<QTranslator> installed(qtTranslations(language).install());
            QCOMPARE((QStringList{QCoreApplication::translate("QFileDialog", "Open"),
                                  QCoreApplication::translate("QFileDialog", "Look in:"),
                                  QCoreApplication::translate("QPlatformTheme", "Cancel")}),
                     texts);
        }
        QTemporaryDir runtime;
        programRun run;
        run.start(runtime.path(), {"LANG=" + locale + ".UTF-8", "LC_ALL=" + locale + ".UTF-8",
                                   "TILLVANE_BENCH_EXIT_ON_SHOW=1"});
        QVERIFY(run.process.waitForFinished(20000));
        QCOMPARE(run.process.exitCode(), 0);
        // The program logs installing Qt's translation only when the locale's language is FR.
        QCOMPARE(run.errors.contains("qtTranslations::install() | installed"),
                 language == QLatin1String("FR"));
    }

    void secondInstanceBox()
    {
        const int savedWidth = screenWidth;
        const int savedHeight = screenHeight;
        // The box reads the screen globals while it is being built, so they are set just for the
        // constructor and restored right after.
        screenWidth = 1920; // two 1920-wide screens side by side average to 1920
        screenHeight = 1080;
        Dialog box;
        screenWidth = savedWidth;
        screenHeight = savedHeight;
        QCOMPARE(box.windowTitle(), QStringLiteral("ERROR"));
        // Centred on the screen: x = (1920 - 340) / 2 = 790 and y = (1080 - 100) / 2 = 490.
        QCOMPARE(box.geometry(), QRect(790, 490, 340, 100));
        auto* label = box.findChild<QLabel*>();
        QVERIFY(label);
        QCOMPARE(label->text(), QStringLiteral("TillvaneUsbManager is already running ..."));
        QCOMPARE(label->geometry(), QRect(0, 20, 340, 20));
        auto* ok = box.findChild<QPushButton*>();
        QVERIFY(ok);
        QCOMPARE(ok->text(), QStringLiteral("OK"));
        // The OK button is centred in the box: (340 - 80) / 2 = 130.
        QCOMPARE(ok->geometry(), QRect(130, 60, 80, 30));
        QSignalSpy accepted(&box, &QDialog::accepted);
        box.show();
        ok->click();
        QCOMPARE(accepted.count(), 1);
    }

    void missingStyleSheetLeavesAppUnstyled()
    {
        applyApplicationStyleSheet(*qApp, QStringLiteral(":/css/no-such.css"));
        // A style sheet that cannot be read leaves the application's style sheet empty, and
        // start-up goes on.
        QCOMPARE(qApp->styleSheet(), QString());
    }

    void tempFolderPath()
    {
        QTemporaryDir runtime;
        const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
        QCOMPARE(tempFolder::path(), runtime.path() + "/TillvaneTemp/");
        qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8() + "/missing");
        // When XDG_RUNTIME_DIR names a folder that does not exist, the path falls back to the
        // system temporary folder with the user id added; for uid 1000 that ends in
        // "/TillvaneTemp-1000/".
        QCOMPARE(tempFolder::path(), QDir::tempPath() + QStringLiteral("/TillvaneTemp-%1/").arg(getuid()));
        qputenv("XDG_RUNTIME_DIR", saved);

        const QString folder = runtime.path() + "/TillvaneTemp/";
        QVERIFY(tempFolder::ensure(folder));
        struct stat st;
        QCOMPARE(stat(QFile::encodeName(folder).constData(), &st), 0);
        // Only the permission bits are compared: the folder must be private to its owner.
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
        // A symbolic link named TillvaneTemp is refused even though its target is an ordinary
        // folder; ensure refuses it too instead of using the target.
        QVERIFY(!tempFolder::isSafeToUse(link + "/"));
        QVERIFY(!tempFolder::ensure(link + "/"));

        if (getuid() != 0)
            TILLVANE_SKIP(testSkips::platform(QStringLiteral("changing a folder's owner needs root")));
        const QString foreign = runtime.path() + "/foreign/";
        QVERIFY(QDir().mkpath(foreign));
        // 65534 is just a user id other than the test's own; a folder owned by another user is
        // refused.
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
        // The whole leftover folder, with its subfolder and file, is gone once the program shows
        // its screen.
        QTRY_VERIFY(!QFileInfo::exists(temp));
        run.process.terminate();
        QVERIFY(run.process.waitForFinished(10000));

        // A file that cannot be deleted stays; start-up goes on all the same.
        QTemporaryDir runtime3;
        const QString temp3 = runtime3.path() + "/TillvaneTemp/";
        QVERIFY(testFolders::writeFile(temp3 + "locked.bin", "x"));
        QVERIFY(testFolders::writeFile(temp3 + "other.bin", "x"));
        // chattr returns 0 only where the immutable flag could be set, so elsewhere this case is
        // left out.
        if (QProcess::execute("chattr", {"+i", temp3 + "locked.bin"}) == 0) {
            programRun locked;
            locked.start(runtime3.path());
            QVERIFY(locked.waitForScreen());
            // One file that cannot be deleted neither stops the removal of the others nor the
            // start.
            QTRY_VERIFY(!QFileInfo::exists(temp3 + "other.bin"));
            QVERIFY(QFileInfo::exists(temp3 + "locked.bin"));
            locked.process.terminate();
            QVERIFY(locked.process.waitForFinished(10000));
            // The flag is cleared so that QTemporaryDir can remove the folder at the end.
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
        // Through a linked TillvaneTemp, the program deletes nothing in the link's target.
        QVERIFY(QFileInfo::exists(target + "/keep.txt"));
    }

    void singleInstance()
    {
        QTemporaryDir runtime;
        programRun first;
        first.start(runtime.path());
        QVERIFY(first.waitForScreen());
        // The running instance holds its segment, so the count is exactly 1.
        QCOMPARE(attachedCount(systemKeyOf(runtime.path())), 1);

        programRun second;
        second.endsWithBox(runtime.path(), 0, "another instance runs");
        // A QVERIFY inside endsWithBox returns only from that helper, so the test has to check for
        // a failure itself before going on.
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(first.process.state(), QProcess::Running);

        // A killed instance leaves its segment behind, held by nobody; the next start must still run.
        ::kill(pid_t(first.process.processId()), SIGKILL);
        QVERIFY(first.process.waitForFinished(10000));
        // SIGKILL gives the program no chance to detach or remove the segment: it stays behind
        // with no holders.
        QCOMPARE(attachedCount(systemKeyOf(runtime.path())), 0);

        programRun third;
        third.start(runtime.path());
        QVERIFY(third.waitForScreen());
        QCOMPARE(third.process.state(), QProcess::Running);
        third.stop();
    }

    // An instance of another run on the machine (its own runtime folder, as another user's has)
    // is not this run's instance.
    void otherRunsInstanceIsNotOurs()
    {
        QTemporaryDir elsewhere;
        programRun other;
        other.start(elsewhere.path());
        QVERIFY(other.waitForScreen());

        QTemporaryDir runtime;
        programRun own;
        own.start(runtime.path());
        // On failure the last 400 bytes of the program's standard error are printed with the
        // message.
        QVERIFY2(own.waitForScreen(), own.errors.right(400).constData());
        QCOMPARE(other.process.state(), QProcess::Running);
        own.stop();
        other.stop();
    }

    void guardInProcess()
    {
        QTemporaryDir runtime;
        const QString key = instanceKey(runtime.path() + "/TillvaneTemp/");
        const int systemKey = singleInstanceGuard::systemKey(key);
        // Different folders give different system keys, which keeps runs with their own runtime
        // folders apart.
        QVERIFY(singleInstanceGuard::systemKey(instanceKey(runtime.path() + "/other/")) != systemKey);
        {
            singleInstanceGuard first(key);
            QCOMPARE(first.acquire(), singleInstanceGuard::outcome::alone);
            // Acquiring again from the same guard still gives alone; the holder count of 1 below
            // shows it did not attach a second time.
            QCOMPARE(first.acquire(), singleInstanceGuard::outcome::alone);
            singleInstanceGuard second(key);
            QCOMPARE(second.acquire(), singleInstanceGuard::outcome::anotherInstance);
            QCOMPARE(attachedCount(systemKey), 1);
        }
        // Once both guards are destroyed the segment no longer exists at all.
        QCOMPARE(attachedCount(systemKey), -1);

        // One of ours that nobody holds is what a crash leaves: it goes, and the start runs.
        const int stale = shmget(key_t(systemKey), 1, IPC_CREAT | IPC_EXCL | 0600);
        QVERIFY(stale >= 0);
        singleInstanceGuard afterCrash(key);
        QCOMPARE(afterCrash.acquire(), singleInstanceGuard::outcome::alone);
        shmid_ds info;
        // The stale segment's old id no longer resolves: acquire removed it before making its own.
        QCOMPARE(shmctl(stale, IPC_STAT, &info), -1);
    }

    void squattedKey_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("hold");
        QTest::addColumn<int>("owner");
        QTest::newRow("held, open to all") << 0666 << true << -1;
        QTest::newRow("held, read-only for the owner") << 0400 << true << -1;
        // Unlike the stale segment in guardInProcess, this one is unheld too but open to all
        // (0666), and is not taken for the program's own.
        QTest::newRow("unheld, open to all") << 0666 << false << -1;
        QTest::newRow("held by another user") << 0600 << true << 65534;
        QTest::newRow("unheld, another user") << 0600 << false << 65534;
    }
    // A segment under the key that the program did not make is neither taken for a running
    // instance nor removed: in the process, and in the real program, which says so and fails.
    void squattedKey()
    {
        QFETCH(int, mode);
        QFETCH(bool, hold);
        QFETCH(int, owner);
        if (owner >= 0 && geteuid() != 0)
            TILLVANE_SKIP(testSkips::platform(QStringLiteral("giving a segment to another user needs root")));

        QTemporaryDir runtime;
        const QString temp = runtime.path() + "/TillvaneTemp/";
        QVERIFY(testFolders::writeFile(temp + "left.txt", "x"));
        foreignSegment squatter;
        QVERIFY(squatter.create(systemKeyOf(runtime.path()), mode, hold, owner));

        singleInstanceGuard guard(instanceKey(temp));
        // unavailable differs from anotherInstance: the guard neither runs alone nor treats the
        // segment as an instance.
        QCOMPARE(guard.acquire(), singleInstanceGuard::outcome::unavailable);
        QVERIFY(squatter.stillThere());

        programRun run;
        // The program ends with exit code 1, unlike the code 0 it gives when another instance
        // really runs.
        run.endsWithBox(runtime.path(), 1, "cannot check for another instance");
        if (QTest::currentTestFailed())
            return;
        QVERIFY(squatter.stillThere());
        // The leftover file shows that a start failing at the instance check does not clear the
        // temporary folder.
        QVERIFY(QFileInfo::exists(temp + "left.txt"));
    }

    // The start-up benchmark's hook: the first screen reported when the event loop runs and again
    // once painted, then a normal end.
    void reportsFirstScreen()
    {
        QTemporaryDir runtime;
        programRun run;
        run.start(runtime.path(), {"TILLVANE_BENCH_EXIT_ON_SHOW=1"});
        QVERIFY(run.process.waitForFinished(20000));
        QCOMPARE(run.process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(run.process.exitCode(), 0);
        // indexOf gives -1 when a line is missing, which the checks below rule out.
        const qsizetype shown = run.errors.indexOf("first screen shown");
        const qsizetype painted = run.errors.indexOf("first screen painted");
        // The constructor line has to come before the first screen is reported as shown.
        QVERIFY(run.errors.indexOf("appCore CONSTRUCTOR") < shown);
        QVERIFY(shown >= 0);
        QVERIFY(painted >= 0);
    }

    void boxTexts_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("text");
        QTest::newRow("UK running") << "UK"
                                    << "Dialogs/appAlreadyRunning"
                                    << "TillvaneUsbManager is already running ...";
        QTest::newRow("FR running") << "FR"
                                    << "Dialogs/appAlreadyRunning"
                                    << QString::fromUtf8(
                                           "TillvaneUsbManager est déja en cours d'éxécution ...");
        QTest::newRow("UK unavailable") << "UK"
                                        << "Dialogs/appInstanceUnavailable"
                                        << "TillvaneUsbManager cannot check its instance ...";
        QTest::newRow("FR unavailable")
            << "FR"
            << "Dialogs/appInstanceUnavailable"
            << QString::fromUtf8("TillvaneUsbManager ne peut vérifier son instance ...");
    }
    // Each text of the box fits its one-line label in the program's font.
    void boxTexts()
    {
        QFETCH(QString, language);
        QFETCH(QString, key);
        QFETCH(QString, text);
        const QFont saved = QApplication::font();
        applyApplicationFont(*qApp);
        // The global language is read while the box is built, then set back to UK so the other
        // tests are unaffected.
        currentLanguage = language;
        Dialog box(key);
        currentLanguage = QStringLiteral("UK");
        auto* label = box.findChild<QLabel*>(QStringLiteral("messageLabel"));
        // Measured before the saved font is put back, so the width is that of the program's font.
        const int width = label ? label->fontMetrics().horizontalAdvance(text) : 0;
        QApplication::setFont(saved);
        QVERIFY(label);
        QCOMPARE(label->text(), text);
        // On failure the measured width is printed, so it can be compared with the label's width.
        QVERIFY2(width <= label->width(), qPrintable(QString::number(width)));
    }
};

TILLVANE_TEST_MAIN(TestStartUp)
#include "TestStartUp.moc"
