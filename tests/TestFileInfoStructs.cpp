/*
 * Checks that the file-record types used by the workers can be found by name in Qt's meta-type
 * system, and that a record built that way starts out empty. initTestCase registers the types
 * before any test runs. registeredNames compares each lookup by name with the id known when
 * compiling. defaultRecordsAreEmpty builds every record by name and checks that each field is
 * empty, zero or an invalid date.
 */
#include "workers/configurationFileInfoStruct.h"
#include "workers/fileInfoMetaTypes.h"
#include "workers/qmfFileInfoStruct.h"
#include "workers/updateFileInfoStruct.h"

#include "support/baseTestMain.h"

#include <QMetaType>

class TestFileInfoStructs : public QObject
{
    Q_OBJECT

    template <typename T> static T madeByMetaType(const char* name)
    {
        // Finds the type by its registered name and lets the meta type default-construct an
        // instance on the heap. It copies the instance out and destroys the heap one, so the test
        // sees exactly what a construction by name yields.
        const QMetaType type = QMetaType::fromName(name);
        void* made = type.create();
        T copy = *static_cast<T*>(made);
        type.destroy(made);
        return copy;
    }

private Q_SLOTS:
    // Must run before any lookup, since fromName only finds names the meta-type system already
    // knows.
    void initTestCase() { registerFileInfoMetaTypes(); }

    void registeredNames_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<int>("id");
        QTest::newRow("configuration") << QByteArray("configurationFileInfoStruct")
                                       << QMetaType::fromType<configurationFileInfoStruct>().id();
        QTest::newRow("update") << QByteArray("updateFileInfoStruct")
                                << QMetaType::fromType<updateFileInfoStruct>().id();
        QTest::newRow("conflict list") << QByteArray("QList<updateFileInfoStruct>")
                                       << QMetaType::fromType<QList<updateFileInfoStruct>>().id();
        QTest::newRow("job collection")
            << QByteArray("qmfFileInfoStruct") << QMetaType::fromType<qmfFileInfoStruct>().id();
    }
    void registeredNames()
    {
        QFETCH(QByteArray, name);
        QFETCH(int, id);
        const QMetaType type = QMetaType::fromName(name);
        QVERIFY(type.isValid());
        QCOMPARE(type.id(), id);
        // Each record holds non-trivial members such as strings, so its registered meta type must
        // carry the NeedsConstruction flag.
        QVERIFY(type.flags() & QMetaType::NeedsConstruction);
    }

    void defaultRecordsAreEmpty()
    {
        const auto configuration = madeByMetaType<configurationFileInfoStruct>("configurationFileInfoStruct");
        QVERIFY(configuration.configurationFilePath.isEmpty() && configuration.iconPath.isEmpty());
        QVERIFY(configuration.deviceType.isEmpty() && configuration.serialNumber.isEmpty());
        QVERIFY(configuration.extraText0.isEmpty() && configuration.extraText6.isEmpty() &&
                configuration.extraText7.isEmpty());
        // A default-constructed QDateTime is invalid, which is how an unset export date shows.
        QVERIFY(!configuration.exportDate.isValid());

        updateFileInfoStruct declared;
        // Checks construction by name against an ordinary declaration, so both routes must give
        // the same zeroed numbers and empty texts.
        for (const updateFileInfoStruct& update :
             {madeByMetaType<updateFileInfoStruct>("updateFileInfoStruct"), declared}) {
            QCOMPARE(update.periphIndex, 0);
            QCOMPARE(update.version, 0);
            QCOMPARE(update.versionIndex, 0);
            QCOMPARE(update.versionSubIndex, 0);
            QVERIFY(update.periphCode.isEmpty() && update.deviceType.isEmpty());
            QVERIFY(update.fullVersionName.isEmpty() && update.filePath.isEmpty() &&
                    update.fileHash.isEmpty());
        }

        // The list is registered under its full template name, and a fresh list has no elements.
        const auto conflict = madeByMetaType<QList<updateFileInfoStruct>>("QList<updateFileInfoStruct>");
        QVERIFY(conflict.isEmpty());

        const auto qmf = madeByMetaType<qmfFileInfoStruct>("qmfFileInfoStruct");
        QVERIFY(qmf.fileName.isEmpty() && qmf.serialNumber.isEmpty() && qmf.filePath.isEmpty() &&
                qmf.exportState.isEmpty());
        QVERIFY(!qmf.exportDate.isValid());
    }
};

TILLVANE_GUILESS_TEST_MAIN(TestFileInfoStructs)
#include "TestFileInfoStructs.moc"
