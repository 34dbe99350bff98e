#include "app/startUp.h"

#include "support/testMain.h"
#include "support/testSkips.h"

#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>

namespace {
struct runResult
{
    bool finished = false;
    int exitCode = -1;
    QByteArray output;
};

runResult run(const QString& program, const QStringList& arguments, const QProcessEnvironment& environment,
              int timeoutMs = 60000)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(program, arguments);
    runResult result;
    result.finished = process.waitForFinished(timeoutMs);
    if (!result.finished) {
        process.kill();
        process.waitForFinished();
    }
    result.output = process.readAll();
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return result;
}

// The value of a key of the desktop file's main group, as written.
QString desktopEntry(const QString& path, const QString& key)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return QString();
    bool inEntry = false;
    for (const QString& line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1Char('[')))
            inEntry = line == QLatin1String("[Desktop Entry]");
        else if (inEntry && line.startsWith(key + QLatin1Char('=')))
            return line.mid(key.size() + 1);
    }
    return QString();
}
} // namespace

// The program installs as a desktop program does, whether a packager stages it (DESTDIR) or a user
// installs it into a prefix of their own: a desktop file the desktop accepts, named as the program
// names it to the desktop, whose Exec and Icon lead to the installed program and to its icon at each
// size of the hicolor theme; and the installed program starts on its own.
class TestInstall : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void installs_data()
    {
        QTest::addColumn<bool>("staged"); // DESTDIR, and a prefix that is not there yet
        QTest::newRow("into a prefix") << false;
        QTest::newRow("staged") << true;
    }

    void installs()
    {
        QFETCH(bool, staged);
        const QString validator = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
        if (validator.isEmpty())
            TILLVANE_SKIP(testSkips::missing(QStringLiteral("desktop-file-validate (desktop-file-utils)")));
        QTemporaryDir work;
        QVERIFY(work.isValid());
        const QString destDir = staged ? work.filePath(QStringLiteral("stage")) : QString();
        const QString prefix =
            staged ? QStringLiteral("/opt/tillvane usb") : work.filePath(QStringLiteral("home/.local"));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DESTDIR"), destDir);

        const runResult install = run(QStringLiteral(TILLVANE_CMAKE_COMMAND),
                                      {QStringLiteral("--install"), QStringLiteral(TILLVANE_BINARY_DIR),
                                       QStringLiteral("--prefix"), prefix},
                                      environment);
        QVERIFY2(install.finished && install.exitCode == 0, install.output.constData());
        const QString installed = destDir + prefix;

        applyDesktopIdentity();
        const QString applications = installed + QStringLiteral("/share/applications");
        const QString desktopFile = QGuiApplication::desktopFileName() + QStringLiteral(".desktop");
        QCOMPARE(QDir(applications).entryList(QDir::Files), QStringList{desktopFile});
        const QString desktopPath = applications + QLatin1Char('/') + desktopFile;
        const runResult validation = run(validator, {desktopPath}, QProcessEnvironment::systemEnvironment());
        QVERIFY2(validation.finished && validation.exitCode == 0 && validation.output.isEmpty(),
                 validation.output.constData());

        // Exec names the program by its path once installed, quoted for the blank in the prefix.
        const QString program = prefix + QStringLiteral("/bin/TillvaneUsbManager");
        QCOMPARE(desktopEntry(desktopPath, QStringLiteral("Exec")),
                 QLatin1Char('"') + program + QLatin1Char('"'));
        QVERIFY(QFileInfo(destDir + program).isExecutable());
        const QString icon = desktopEntry(desktopPath, QStringLiteral("Icon"));
        QCOMPARE(icon, QGuiApplication::desktopFileName());
        for (int size : {16, 24, 32, 48, 64, 128, 256}) {
            const QString path =
                QStringLiteral("%1/share/icons/hicolor/%2x%2/apps/%3.png").arg(installed).arg(size).arg(icon);
            QCOMPARE(QImage(path).size(), QSize(size, size));
        }

        // The installed program alone shows its first screen, the drive selection.
        QTemporaryDir runtime;
        QVERIFY(QDir(runtime.path()).mkpath(QStringLiteral("media/STICK")));
        QProcessEnvironment programEnvironment = QProcessEnvironment::systemEnvironment();
        programEnvironment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        programEnvironment.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("default.debug=true"));
        programEnvironment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        programEnvironment.insert(QStringLiteral("TILLVANE_MEDIA_ROOTS"),
                                  runtime.filePath(QStringLiteral("media")));
        programEnvironment.insert(QStringLiteral("TILLVANE_BENCH_EXIT_ON_SHOW"), QStringLiteral("1"));
        const runResult started = run(destDir + program, {}, programEnvironment, 30000);
        QVERIFY2(started.finished && started.exitCode == 0, started.output.right(4000).constData());
        QVERIFY(started.output.contains("usbDriveSelectWidget::usbDriveSelectWidget() | CONSTRUCTOR"));
        QVERIFY(started.output.contains("first screen painted"));
    }
};

TILLVANE_TEST_MAIN(TestInstall)
#include "TestInstall.moc"
