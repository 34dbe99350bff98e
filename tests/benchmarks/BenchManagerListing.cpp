// Prints the time from the manager's construction to its last listed row, for a stick with 500
// Solvik configurations, 500 Solvik update files and 500 job collections, and the peak memory.
// With "--fill <folder>" it only lays out such a stick (a few files of each kind) and exits.
#include "app/globals.h"
#include "app/startUp.h"
#include "drives/usbDriveInfoStruct.h"
#include "manager/usbManagerWidget.h"

#include "support/testFolders.h"
#include "support/vrcFixture.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>
#include <sys/resource.h>

namespace {
void fillStick(const QString& root, int perKind)
{
    for (const char* folder : {"sprayer/version", "shape", "localizedSpraying"})
        QDir().mkpath(root + folder);
    for (int i = 0; i < perKind; ++i) {
        vrcFixture::configurationFields conf;
        conf.serialValue = 100 + i;
        conf.day = 1 + i % 28;
        conf.records = {vrcFixture::parameterRecord(50, 3, 2, 100 + i)};
        vrcFixture::writeConfigurationFile(
            root + QStringLiteral("sprayer/CONF_%1.vrc").arg(i, 3, 10, QLatin1Char('0')), conf);
        vrcFixture::updateFields update;
        update.periphIndex = i % 20;
        update.versionValue = 1000 + i;
        update.subIndex = i % 7;
        vrcFixture::writeUpdateFile(
            root + QStringLiteral("sprayer/version/UPD_%1.vrc").arg(i, 3, 10, QLatin1Char('0')), update);
        const QString qmf = QStringLiteral("%1filesCollection_800%2_%3%4%5_%6%7.qmf")
                                .arg(i % 3 == 0 ? QStringLiteral("TRANSFERED_") : QString())
                                .arg(4000 + i)
                                .arg(1 + i % 28, 2, 10, QLatin1Char('0'))
                                .arg(1 + i % 12, 2, 10, QLatin1Char('0'))
                                .arg(2020 + i % 5)
                                .arg(i % 24, 2, 10, QLatin1Char('0'))
                                .arg(i % 60, 2, 10, QLatin1Char('0'));
        testFolders::writeFile(root + qmf, "job");
    }
}
} // namespace

int main(int argc, char** argv)
{
    initTillvaneResources();
    if (argc == 3 && QByteArray(argv[1]) == "--fill") {
        QCoreApplication app(argc, argv);
        QString root = QString::fromLocal8Bit(argv[2]);
        if (!root.endsWith('/'))
            root += '/';
        fillStick(root, 4);
        for (const char* ext : {".shp", ".shx", ".dbf"}) {
            testFolders::writeFile(root + "shape/FIELD_NORTH" + ext, "s");
            testFolders::writeFile(root + "localizedSpraying/WEEDS_2024" + ext, "s");
        }
        testFolders::writeFile(root + "CONTROLLER.LIC", "l");
        testFolders::writeFile(root + "OPTIONS.LIC", "l");
        return 0;
    }

    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_LOGGING_RULES", "*.debug=false");
    QApplication app(argc, argv);
    currentLanguage = QStringLiteral("UK");
    recordScreenSize();
    applyApplicationStyleSheet(app);

    QTemporaryDir media;
    const QString root = media.path() + "/STICK/";
    const int perKind = 500;
    fillStick(root, perKind);
    selectedUsbDrivePath = root;

    QElapsedTimer timer;
    timer.start();
    auto* manager = new usbManagerWidget(nullptr);
    const qint64 built = timer.elapsed();
    const int expected = 3 * perKind;
    while (manager->recordCount(0) + manager->recordCount(1) + manager->recordCount(2) < expected &&
           timer.elapsed() < 120000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    const qint64 listed = timer.elapsed();

    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    printf("manager listing, %d configurations + %d update files + %d job collections\n", perKind, perKind,
           perKind);
    printf("  constructor returned after      %6lld ms\n", static_cast<long long>(built));
    printf("  last row listed after           %6lld ms (%d rows)\n", static_cast<long long>(listed),
           manager->recordCount(0) + manager->recordCount(1) + manager->recordCount(2));
    printf("  peak resident memory            %6.1f MB\n", usage.ru_maxrss / 1024.0);
    delete manager;
    return 0;
}
