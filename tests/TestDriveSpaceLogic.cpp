#include "drives/driveSpace.h"

#include "support/baseTestMain.h"
#include "support/fakeVolumes.h"

#include <climits>
#include <limits>

// The space figures as they come from volumes that the test sets: bytes to MB, the cap of what an
// int holds, and a reading that fails. No volume is involved.
class TestDriveSpaceLogic : public QObject
{
    Q_OBJECT
private:
    static constexpr quint64 MiB = 1048576;
    const QString root = QStringLiteral("/media/user/STICK/");

private Q_SLOTS:
    void figures_data()
    {
        QTest::addColumn<quint64>("freeBytes");
        QTest::addColumn<quint64>("totalBytes");
        QTest::addColumn<int>("available");
        QTest::addColumn<int>("total");
        QTest::newRow("whole MB") << 512 * MiB << 1024 * MiB << 512 << 1024;
        QTest::newRow("truncated, not rounded") << MiB - 1 << 2 * MiB - 1 << 0 << 1;
        QTest::newRow("empty volume") << quint64(0) << quint64(0) << 0 << 0;
        QTest::newRow("2 TiB") << 2 * 1024 * 1024 * MiB << 2 * 1024 * 1024 * MiB << 2097152 << 2097152;
        QTest::newRow("beyond an int")
            << quint64(INT_MAX) * MiB + MiB << std::numeric_limits<quint64>::max() << INT_MAX << INT_MAX;
    }
    // Read at the root and at a folder inside it alike, as a value and through the outputs.
    void figures()
    {
        QFETCH(quint64, freeBytes);
        QFETCH(quint64, totalBytes);
        QFETCH(int, available);
        QFETCH(int, total);
        fakeVolumes volumes;
        fakeVolumes::volume stick;
        stick.freeBytes = freeBytes;
        stick.totalBytes = totalBytes;
        volumes.add(root, stick);

        for (const QString& path : QStringList{root, root + QStringLiteral("sprayer")}) {
            int totalRead = -1;
            int availableRead = -1;
            QVERIFY(driveSpace::readFreeTotalSpace(volumes, path, totalRead, availableRead));
            QCOMPARE(totalRead, total);
            QCOMPARE(availableRead, available);
            const auto space = driveSpace::readSpace(volumes, path);
            QVERIFY(space);
            QCOMPARE(space->totalDriveSpace_MB, total);
            QCOMPARE(space->availableSpace_MB, available);
        }
    }

    // Were a failure taken for figures, the card would show 0 MB of a stick that has some.
    void failedReadingKeepsTheFigures_data()
    {
        QTest::addColumn<bool>("known");
        QTest::addColumn<bool>("readable");
        QTest::newRow("no such volume") << false << true;
        QTest::newRow("space unreadable") << true << false;
    }
    void failedReadingKeepsTheFigures()
    {
        QFETCH(bool, known);
        QFETCH(bool, readable);
        fakeVolumes volumes;
        fakeVolumes::volume stick;
        stick.freeBytes = 5 * MiB;
        stick.totalBytes = 9 * MiB;
        stick.spaceReadable = readable;
        if (known)
            volumes.add(root, stick);
        int total = 17;
        int available = 4;
        QVERIFY(!driveSpace::readFreeTotalSpace(volumes, root, total, available));
        QCOMPARE(total, 17);
        QCOMPARE(available, 4);
        QVERIFY(!driveSpace::readSpace(volumes, root));
    }
};

TILLVANE_GUILESS_TEST_MAIN(TestDriveSpaceLogic)
#include "TestDriveSpaceLogic.moc"
