#include "app/startUp.h"

#include "app/Dialog.h"
#include "app/QCustomDir.h"
#include "app/XML_Thread.h"
#include "app/appCore.h"
#include "app/firstScreenReporter.h"
#include "app/globals.h"
#include "app/logCategories.h"
#include "app/qtTranslations.h"
#include "app/resourceImage.h"
#include "app/startUpTask.h"
#include "app/testFileDropper.h"
#include "platform/fontConfiguration.h"
#include "platform/ftpWorker.h"
#include "platform/singleInstanceGuard.h"
#include "platform/tempFolder.h"
#include "platform/terminationSignals.h"
#include "platform/volumeLane.h"
#include "workers/fileWorkerThread.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFontDatabase>
#include <QIcon>
#include <QLocale>
#include <QScreen>
#include <QTimer>

#include <memory>

void initTillvaneResources()
{
    Q_INIT_RESOURCE(resources);
}

void logSystemLocale(const QLocale& locale)
{
    qCDebug(lcApp) << "------------- SYSTEM LOCALES -------------";
    qCDebug(lcApp) << " uiLanguages :" << locale.uiLanguages();
    qCDebug(lcApp) << " bcp47Name :" << locale.bcp47Name();
    qCDebug(lcApp) << " Country :" << QLocale::territoryToString(locale.territory());
    qCDebug(lcApp) << " Language :" << QLocale::languageToString(locale.language());
    qCDebug(lcApp) << " Script :" << QLocale::scriptToString(locale.script());
    qCDebug(lcApp) << "------------------------------------------";
}

QString languageForLocale(const QLocale& locale)
{
    // Qt 6 shortens fr-FR to "fr" in its BCP 47 name; the locale name keeps the territory.
    return locale.name() == QLatin1String("fr_FR") ? QStringLiteral("FR") : QStringLiteral("UK");
}

void applyDesktopIdentity()
{
    // Every window's icon (the executable's own icon on Windows) ...
    QApplication::setWindowIcon(QIcon(resourcePixmap(QStringLiteral(":/images/appIcon.png"))));
    // ... and the installed desktop file, through which Wayland finds the program's name and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral(TILLVANE_DESKTOP_ID));
}

void recordScreenSize()
{
    const QList<QScreen*> screens = QGuiApplication::screens();
    QScreen* primary = QGuiApplication::primaryScreen();
    if (!primary || screens.isEmpty()) {
        screenWidth = 0;
        screenHeight = 0;
        return;
    }
    const QRect desktop = primary->virtualGeometry();
    screenWidth = desktop.width() / int(screens.size());
    screenHeight = desktop.height();
}

void applyApplicationStyleSheet(QApplication& app, const QString& resourcePath)
{
    QString styleSheet;
    QFile file(resourcePath);
    if (file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        const QByteArray bytes = file.readAll();
        const qsizetype end = bytes.indexOf('\0');
        styleSheet = QString::fromLatin1(end < 0 ? bytes : bytes.left(end));
        file.close();
    }
    app.setStyleSheet(styleSheet);
}

void applyApplicationFont(QApplication& app)
{
    QFontDatabase::addApplicationFont(QStringLiteral(":/font/Roboto-Regular.ttf"));
    QFontDatabase::addApplicationFont(QStringLiteral(":/font/Roboto-Bold.ttf"));
    QFont font = app.font();
    font.setFamily(QStringLiteral("Roboto"));
    font.setHintingPreference(QFont::PreferFullHinting);
    font.setStyleStrategy(QFont::PreferAntialias);
    QApplication::setFont(font);
}

QString instanceKey(const QString& tempFolderPath)
{
    return singleInstanceGuard::userKey(QStringLiteral("fr.tillvane.tillvaneUsbManager"), tempFolderPath);
}

void waitForWorkers(int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    // A stick that does not answer is not waited for: its calls end with the process.
    while (fileWorkerThread::liveCount() + ftpWorker::liveCount() + volumeLane::busyCount() > 0 &&
           timer.elapsed() < timeoutMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

int runTillvaneUsbManager(int argc, char** argv)
{
    initTillvaneResources();
    // The longest steps before the first screen run beside the others, and those that need their
    // results wait for them: the font configuration while the application object is made, the
    // catalogue and Qt's own translation once the language is known.
    startUpTask fontConfigurationLoad(&fontConfiguration::load);
    QApplication app(argc, argv);
    applyDesktopIdentity();

    const QLocale locale;
    logSystemLocale(locale);
    currentLanguage = languageForLocale(locale);
    startUpTask catalogueLoad([] { XML_Thread().getUIText(QStringLiteral("Dialogs/selectUsbDrive")); });
    qtTranslations qtTexts(currentLanguage);
    recordScreenSize();
    applyApplicationStyleSheet(app);
    fontConfigurationLoad.wait();
    applyApplicationFont(app);

    const QString tempPath = tempFolder::path();
    singleInstanceGuard guard(instanceKey(tempPath));
    const singleInstanceGuard::outcome instance = guard.acquire();
    if (instance != singleInstanceGuard::outcome::alone) {
        const bool another = instance == singleInstanceGuard::outcome::anotherInstance;
        qCDebug(lcApp) << " \n main() |"
                       << (another ? "another instance runs" : "cannot check for another instance");
        Dialog box(another ? QStringLiteral("Dialogs/appAlreadyRunning")
                           : QStringLiteral("Dialogs/appInstanceUnavailable"));
        // Lets tests answer the box of a second process, which they cannot click.
        const int closeAfterMs = qEnvironmentVariableIntValue("TILLVANE_TEST_CLOSE_BOX_MS");
        if (closeAfterMs > 0)
            QTimer::singleShot(closeAfterMs, &box, &QDialog::reject);
        box.exec();
        // A start that could not tell whether it runs alone has failed.
        return another ? 0 : 1;
    }

    // From here SIGTERM and SIGHUP end the program as its close does.
    terminationSignals endRequests;
    tillvaneTempPath = tempPath;
    QCustomDir tempDir(tillvaneTempPath);
    if (tempFolder::isSafeToUse(tillvaneTempPath))
        tempDir.clean();

    qtTexts.install();
    auto core = std::make_unique<appCore>();
    QObject::connect(&endRequests, &terminationSignals::received, core.get(), &appCore::endAtSignal);
    // The start-up benchmark measures up to the first screen and its first paint, then leaves.
    if (qEnvironmentVariableIsSet("TILLVANE_BENCH_EXIT_ON_SHOW"))
        new firstScreenReporter(&app);
    // Lets tests drop files onto the manager of a program they cannot click.
    if (qEnvironmentVariableIsSet("TILLVANE_TEST_STICK") &&
        qEnvironmentVariableIsSet("TILLVANE_TEST_DROP_FILES"))
        new testFileDropper(qEnvironmentVariable("TILLVANE_TEST_STICK"),
                            qEnvironmentVariable("TILLVANE_TEST_DROP_FILES").split(QLatin1Char(':')), &app);
    const int result = app.exec();
    // The screens closed last go now: the manager's end stops what it still ran on the stick.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    waitForWorkers(5000);

    if (tempFolder::isSafeToUse(tillvaneTempPath))
        tempDir.clean();
    core.reset();
    return result;
}
