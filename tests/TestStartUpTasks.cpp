#include "app/resourceImage.h"
#include "app/startUpTask.h"

#include "support/guiTestMain.h"

#include <QImage>

#include <atomic>
#include <chrono>

// What start-up does beside its steps: work on threads of their own, and the first screen's images
// read without the system's image plugins.
class TestStartUpTasks : public QObject
{
    Q_OBJECT
private:
    static bool imagePluginLoaded()
    {
        QFile maps(QStringLiteral("/proc/self/maps"));
        return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("/imageformats/");
    }

private Q_SLOTS:
    // Runs first, before anything of this process has read an image the usual way.
    void imagesLoadNoPlugin()
    {
        QVERIFY(!imagePluginLoaded());
        for (const QString& path :
             {QStringLiteral(":/images/appIcon.png"), QStringLiteral(":/images/UsbItemIcon.png"),
              QStringLiteral(":/images/UsbItemIcon_Vantor.png"),
              QStringLiteral(":/images/usbItemGraphBack.bmp"),
              QStringLiteral(":/images/usbItemGraphBackFull.bmp")})
            QVERIFY2(!resourcePixmap(path).isNull(), qPrintable(path));
        QVERIFY(!imagePluginLoaded());
    }

    void imagesAsQtReadsThem_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("png") << ":/images/UsbItemIcon_Vantor.png";
        QTest::newRow("bmp") << ":/images/usbItemGraphBackFull.bmp";
        QTest::newRow("missing") << ":/images/none.png";
    }
    void imagesAsQtReadsThem()
    {
        QFETCH(QString, path);
        const QImage expected = QPixmap(path).toImage();
        const QImage read = resourcePixmap(path).toImage();
        QCOMPARE(read.isNull(), expected.isNull());
        QCOMPARE(read.size(), expected.size());
        QCOMPARE(read.convertToFormat(QImage::Format_ARGB32),
                 expected.convertToFormat(QImage::Format_ARGB32));
    }

    void taskRunsBesideAndIsWaitedFor()
    {
        std::atomic<bool> release{false};
        std::atomic<bool> done{false};
        {
            startUpTask task([&] {
                while (!release)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                done = true;
            });
            QVERIFY(!done); // the caller goes on while the work waits
            release = true;
            task.wait();
            QVERIFY(done);
            task.wait(); // a second wait is no error
        }
        // One never waited for is waited for when it goes.
        done = false;
        {
            startUpTask task([&] {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                done = true;
            });
        }
        QVERIFY(done);
    }
};

TILLVANE_GUI_TEST_MAIN(TestStartUpTasks)
#include "TestStartUpTasks.moc"
