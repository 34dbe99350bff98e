/*
 * Tests the VRC readers of handleVrcFile_Thread by calling them directly on workers that are never
 * started. It covers descrambling by bit rotation, the byte-sum check, update headers (version
 * text, peripheral index, and which refusal signal fires) and configuration files (length, export
 * date, serial number, and version suffixes taken from parameter records). vrcFixture builds each
 * file; writeTemp stores it under a numbered name in one temporary folder, and the helpers read it
 * back on a fresh worker in list-update or list-configuration mode while signal spies record the
 * refusals. Tests that change process-wide state (current language, TZ, PATH-free but large files)
 * put it back or remove it before their checks.
 */
#include "workers/handleVrcFile_Thread.h"
#include "workers/vrcConstants.h"
#include "workers/vrcFileReader.h"

#include "support/baseTestMain.h"
#include "support/testFolders.h"
#include "support/vrcFixture.h"

#include <QTemporaryDir>

#include <ctime>

#include <sys/resource.h>
#include <sys/stat.h>

using vrcFixture::configurationFields;
using vrcFixture::parameterRecord;
using vrcFixture::textParameterRecord;
using vrcFixture::updateFields;

// Lets these fixture structs be carried in QTest data columns and QVariant.
Q_DECLARE_METATYPE(updateFields)
Q_DECLARE_METATYPE(configurationFields)

namespace {
// Rotates a byte right by count bits. The byte is promoted to int before shifting and the cast
// keeps the low 8 bits, so counts 0 and 8 both return the byte unchanged; for example,
// rotateRight(0x01, 1) is 0x80.
quint8 rotateRight(quint8 byte, int count)
{
    return quint8((byte >> count) | (byte << (8 - count)));
}
} // namespace

// The readers driven directly on a worker that is never started (it goes before its timer fires).
class TestVrcReader : public QObject
{
    Q_OBJECT

    QTemporaryDir folder;
    // Numbers the files so that each writeTemp call gets a fresh name in the shared temporary
    // folder.
    int fileCount = 0;

    QString writeTemp(const QByteArray& bytes)
    {
        const QString path = folder.filePath(QStringLiteral("file%1.vrc").arg(++fileCount));
        // qFatal ends the whole run, since no test can go on without its file.
        if (!testFolders::writeFile(path, bytes))
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }

    // What the update reader said and signalled for one file, read as the update listing does.
    struct updateReading
    {
        // What getVersionInfoFromVrc returned.
        bool result = false;
        // How many vrcUpdateInfo signals came.
        int reports = 0;
        // The second argument of the single vrcUpdateInfo signal.
        bool reportedAsNew = false;
        updateFileInfoStruct record;
        QStringList refusals; // each failure signal with the path it carried

        // The listing reports exactly the files it accepts, never as new.
        bool consistent() const { return result == (reports == 1) && !reportedAsNew; }
    };

    updateReading readUpdateFile(const QString& path)
    {
        // The worker's own path is set to "the job path", so a refusal's path can be told apart
        // from the file's.
        handleVrcFile_Thread reader(handleVrcFile_Thread::Mode_ListUpdate, QStringLiteral("the job path"));
        // The spies are attached before the read, so signals emitted during it are counted.
        QSignalSpy updates(&reader, &handleVrcFile_Thread::vrcUpdateInfo);
        QSignalSpy notUpdate(&reader, &handleVrcFile_Thread::isNotUpdateVRC);
        QSignalSpy headerError(&reader, &handleVrcFile_Thread::headerTestError);
        updateReading reading;
        reading.result = reader.getVersionInfoFromVrc(path);
        reading.reports = int(updates.size());
        // Each refusal is recorded as the signal's name followed by its first argument, the path
        // it carried.
        for (const QList<QVariant>& args : std::as_const(notUpdate))
            reading.refusals << "isNotUpdateVRC " + args.first().toString();
        for (const QList<QVariant>& args : std::as_const(headerError))
            reading.refusals << "headerTestError " + args.first().toString();
        // The record and the new flag are read only when exactly one report came.
        if (reading.reports == 1) {
            reading.record = updates.first().first().value<updateFileInfoStruct>();
            reading.reportedAsNew = updates.first().at(1).toBool();
        }
        return reading;
    }

    // Writes the bytes to a fresh file and reads that file as an update.
    updateReading readUpdate(const QByteArray& bytes) { return readUpdateFile(writeTemp(bytes)); }

    bool readConfiguration(const QByteArray& bytes, configurationFileInfoStruct* record = nullptr,
                           bool descramble = true)
    {
        handleVrcFile_Thread reader(handleVrcFile_Thread::Mode_ListConfiguration, QString());
        configurationFileInfoStruct info;
        // Preset because the reader appends " - V..." parts to the device type it is given, as the
        // expected "Solvik - V1.23" values show.
        info.deviceType = QStringLiteral("Solvik");
        const bool result = reader.getConfigurationInfo(info, writeTemp(bytes), descramble);
        // record is optional; without it only the return value counts.
        if (record)
            *record = info;
        return result;
    }

private Q_SLOTS:
    void descrambling()
    {
        handleVrcFile_Thread reader(handleVrcFile_Thread::Mode_ListUpdate, QString());
        // The rotation count for the first byte.
        const int start = vrcConstants::startRotation;
        const QByteArray stored("\x01\x07\x80\xF3", 4);

        // Without chaining, every byte is rotated right by the start count.
        const QByteArray plain = reader.decodeVrcFile(stored, false);
        QCOMPARE(plain.size(), stored.size());
        for (int i = 0; i < stored.size(); ++i)
            QCOMPARE(quint8(plain.at(i)), rotateRight(quint8(stored.at(i)), start));

        // Each count comes from the byte before as stored; 0x07 gives 8, which leaves a byte alone.
        const QByteArray chained = reader.decodeVrcFile(stored, true);
        // Byte 0 uses the start count; after that, stored 0x01 gives count 2 for byte 1, 0x07
        // gives 8 for byte 2, and 0x80 gives 1 for byte 3.
        QCOMPARE(quint8(chained.at(0)), rotateRight(0x01, start));
        QCOMPARE(quint8(chained.at(1)), rotateRight(0x07, 2));
        QCOMPARE(quint8(chained.at(2)), quint8(0x80));
        QCOMPARE(quint8(chained.at(3)), rotateRight(0xF3, 1));
        // Every call starts again from the start count.
        QCOMPARE(reader.decodeVrcFile(stored, true), chained);
        // Empty input gives empty output.
        QCOMPARE(reader.decodeVrcFile(QByteArray(), true), QByteArray());

        // Every byte value twice (512 bytes), scrambled by the fixture in each mode and
        // descrambled back to the original.
        QByteArray everyByte;
        for (int i = 0; i < 256; ++i)
            everyByte.append(char(i));
        everyByte += everyByte;
        QCOMPARE(reader.decodeVrcFile(vrcFixture::scramblePlain(everyByte), false), everyByte);
        QCOMPARE(reader.decodeVrcFile(vrcFixture::scrambleChained(everyByte), true), everyByte);
    }

    // The rows that pass are those whose bytes, taken unsigned, sum to a multiple of 256: 0x80 +
    // 0x80 = 256, 0xFF + 0x01 = 256, 4 × 0x80 = 512, and empty sums to 0. 0x01 alone and 0xFF
    // alone do not.
    void sumCheck_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("passes");
        QTest::newRow("empty") << QByteArray() << true;
        QTest::newRow("single zero") << QByteArray(1, '\0') << true;
        QTest::newRow("single one") << QByteArray("\x01", 1) << false;
        QTest::newRow("0x80 twice") << QByteArray("\x80\x80", 2) << true;
        QTest::newRow("0xFF and 1, unsigned") << QByteArray("\xFF\x01", 2) << true;
        QTest::newRow("sum 512") << QByteArray(4, char(0x80)) << true;
        QTest::newRow("sum 255") << QByteArray("\xFF", 1) << false;
    }
    void sumCheck()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, passes);
        handleVrcFile_Thread reader(handleVrcFile_Thread::Mode_ListUpdate, QString());
        QCOMPARE(reader.checkVrcFileIntegrity(content), passes);
    }

    // Values above 8000 are divided by ten first (8001 gives 800, 8019 gives 801, 65535 gives
    // 6553); 8000 itself is not. The result n gives version n / 100 and index n % 100, with the
    // index shown as two digits. The sub-index byte is shown unsigned, so 255 and 128 stay
    // positive.
    void versionText_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("subIndex");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("version");
        QTest::addColumn<int>("index");
        QTest::newRow("1203-4") << 1203 << 4 << "V12.03-4" << 12 << 3;
        QTest::newRow("8000 stays") << 8000 << 0 << "V80.00-0" << 80 << 0;
        QTest::newRow("8001 divided") << 8001 << 0 << "V8.00-0" << 8 << 0;
        QTest::newRow("8001-4") << 8001 << 4 << "V8.00-4" << 8 << 0;
        QTest::newRow("8019 divided") << 8019 << 0 << "V8.01-0" << 8 << 1;
        QTest::newRow("1250") << 1250 << 0 << "V12.50-0" << 12 << 50;
        QTest::newRow("65535") << 65535 << 0 << "V65.53-0" << 65 << 53;
        QTest::newRow("index 9 padded") << 1209 << 7 << "V12.09-7" << 12 << 9;
        QTest::newRow("index 10") << 1210 << 7 << "V12.10-7" << 12 << 10;
        QTest::newRow("zero") << 0 << 0 << "V0.00-0" << 0 << 0;
        QTest::newRow("high byte used") << 0x0400 << 0 << "V10.24-0" << 10 << 24;
        QTest::newRow("sub-index 255 unsigned") << 1203 << 255 << "V12.03-255" << 12 << 3;
        QTest::newRow("sub-index 128 unsigned") << 1203 << 128 << "V12.03-128" << 12 << 3;
    }
    void versionText()
    {
        QFETCH(int, value);
        QFETCH(int, subIndex);
        QFETCH(QString, text);
        QFETCH(int, version);
        QFETCH(int, index);
        updateFields fields;
        fields.versionValue = value;
        fields.subIndex = subIndex;
        // The fields keep their defaults apart from the version value and the sub-index.
        const updateReading reading = readUpdate(vrcFixture::updateFile(fields));
        QVERIFY(reading.consistent());
        QVERIFY(reading.result);
        const updateFileInfoStruct& record = reading.record;
        QCOMPARE(record.fullVersionName, text);
        QCOMPARE(record.version, version);
        QCOMPARE(record.versionIndex, index);
        QCOMPARE(record.versionSubIndex, subIndex);
        // The listing leaves the file hash empty.
        QVERIFY(record.fileHash.isEmpty());
    }

    // The rows build on one fields value, changing a few members at a time. The base each
    // headerByte gives is as the row names state, and the last row lengthens the file to 20000
    // bytes.
    void updateHeader_data()
    {
        QTest::addColumn<updateFields>("fields");
        QTest::addColumn<int>("periphIndex");
        updateFields fields;
        QTest::newRow("base 0, scrambled") << fields << 0;
        fields.scrambled = false;
        QTest::newRow("base 0, plain bytes") << fields << 0;
        fields.headerByte = 2;
        fields.periphIndex = 19;
        QTest::newRow("base 32, last peripheral") << fields << 19;
        fields.headerByte = 0;
        fields.periphIndex = 6;
        QTest::newRow("byte 0 puts the base at 8160") << fields << 6;
        fields.scrambled = true;
        QTest::newRow("base 8160, scrambled") << fields << 6;
        fields.headerByte = 255;
        fields.periphIndex = 10;
        QTest::newRow("byte 255, base 8128") << fields << 10;
        fields.headerByte = 9;
        fields.size = 20000;
        QTest::newRow("long file") << fields << 10;
    }
    void updateHeader()
    {
        QFETCH(updateFields, fields);
        QFETCH(int, periphIndex);
        const updateReading reading = readUpdate(vrcFixture::updateFile(fields));
        QVERIFY(reading.consistent());
        QVERIFY(reading.result);
        const updateFileInfoStruct& record = reading.record;
        QCOMPARE(record.periphIndex, periphIndex);
        // The code is the table entry at the peripheral index.
        QCOMPARE(record.periphCode, QString::fromLatin1(vrcConstants::periphCodes.at(periphIndex)));
        // Peripheral names come from the UI text, separated by '/'. There must be one per table
        // entry for the index to pick the right name.
        const QStringList names =
            XML_Thread().getUIText(QStringLiteral("Commun/periphList")).split(QLatin1Char('/'));
        QCOMPARE(names.size(), vrcConstants::periphCount);
        // The device type is "Update " followed by that name.
        QCOMPARE(record.deviceType, "Update " + names.at(periphIndex));
        // The version fields keep their defaults, so the text is the same in every row.
        QCOMPARE(record.fullVersionName, QStringLiteral("V12.03-4"));
        QVERIFY(record.filePath.endsWith(QStringLiteral(".vrc")));
    }

    void peripheralNamesFollowLanguage()
    {
        // A global setting; it is set back to UK right after the read, before any check can return
        // early.
        currentLanguage = QStringLiteral("FR");
        updateFields fields;
        fields.periphIndex = 3;
        const updateReading reading = readUpdate(vrcFixture::updateFile(fields));
        currentLanguage = QStringLiteral("UK");
        QVERIFY(reading.consistent());
        QVERIFY(reading.result);
        // With FR active, the name comes from the French UI text.
        QCOMPARE(reading.record.deviceType, QString::fromUtf8("Mise à jour Débitmètre"));
    }

    // Every refusal names the worker's own path, not the file being read.
    void notAnUpdate_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("signal");
        const QString header = QStringLiteral("headerTestError the job path");
        const QString sum = QStringLiteral("isNotUpdateVRC the job path");
        // Empty and single-zero files pass the sum (it is 0), so the header check is what refuses
        // them.
        QTest::newRow("empty file") << QByteArray() << header;
        QTest::newRow("one zero byte") << QByteArray(1, '\0') << header;
        // 0xC8 + 0x38 = 256 passes the sum, but the base the header byte points to lies past the
        // end of the two-byte file.
        QTest::newRow("base beyond the end") << QByteArray("\xC8\x38", 2) << header;
        // A sum of 1 fails the sum check first.
        QTest::newRow("sum one off, short") << QByteArray("\x01", 1) << sum;
        updateFields fields;
        fields.goodSum = false;
        QTest::newRow("broken sum") << vrcFixture::updateFile(fields) << sum;
        fields.scrambled = false;
        QTest::newRow("broken sum, plain bytes") << vrcFixture::updateFile(fields) << sum;
        fields = updateFields();
        // Flipping bit 0 of the first test value, and bit 7 of the second below, must each fail
        // the header.
        fields.testByte1 = vrcConstants::headerTestValue1 ^ 1;
        QTest::newRow("first test byte") << vrcFixture::updateFile(fields) << header;
        fields = updateFields();
        fields.testByte2 = vrcConstants::headerTestValue2 ^ 0x80;
        QTest::newRow("second test byte") << vrcFixture::updateFile(fields) << header;
        fields = updateFields();
        // Code bytes 0 and 0xFF match no entry of the peripheral table.
        fields.codeByte = 0;
        QTest::newRow("code byte 0 not in the table") << vrcFixture::updateFile(fields) << header;
        fields.codeByte = 0xFF;
        QTest::newRow("code byte 0xFF not in the table") << vrcFixture::updateFile(fields) << header;
        // The header read past the end of a file that was cut short.
        fields = updateFields();
        fields.headerByte = 0;
        fields.scrambled = false;
        // The plain content is cut to 8180 bytes, and one appended byte makes the unsigned sum a
        // multiple of 256. The 8181-byte file therefore passes the sum and fails only on its
        // header. For a total of 56 mod 256 the byte is 200; the outer % 256 turns 256 into 0 when
        // the total is already a multiple.
        QByteArray cut = vrcFixture::updateContent(fields).left(8180);
        unsigned total = 0;
        for (const char byte : cut)
            total += quint8(byte);
        cut.append(char((256 - total % 256) % 256));
        QTest::newRow("header cut off at 8181 bytes") << cut << header;
        // Plain bytes whose byte 10 happens to carry the flag are descrambled, and then fail.
        fields = updateFields();
        fields.scrambled = false;
        QByteArray flagged = vrcFixture::updateContent(fields);
        // Byte 10 gets the scrambled flag, so the reader descrambles bytes that were never
        // scrambled. The last byte is lowered by the flag's value, and the refusal expected is the
        // sum one.
        flagged[10] = char(vrcConstants::scrambledFlag);
        flagged[flagged.size() - 1] = char(quint8(flagged.back()) - vrcConstants::scrambledFlag);
        QTest::newRow("flag on plain bytes") << flagged << sum;
    }
    void notAnUpdate()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, signal);
        const updateReading reading = readUpdate(bytes);
        // Here consistent also means there was no update report, since the result is false.
        QVERIFY(reading.consistent());
        QVERIFY(!reading.result);
        // Exactly one refusal signal, carrying the worker's path.
        QCOMPARE(reading.refusals, QStringList{signal});
    }

    void missingFiles()
    {
        handleVrcFile_Thread reader(handleVrcFile_Thread::Mode_Add, QString());
        QSignalSpy notUpdate(&reader, &handleVrcFile_Thread::isNotUpdateVRC);
        QSignalSpy headerError(&reader, &handleVrcFile_Thread::headerTestError);
        // A missing file and a folder are both refused without any refusal signal.
        QVERIFY(!reader.getVersionInfoFromVrc(folder.filePath("absent.vrc")));
        QVERIFY(!reader.getVersionInfoFromVrc(folder.path()));
        QCOMPARE(notUpdate.size() + headerError.size(), 0);
        configurationFileInfoStruct info;
        QVERIFY(!reader.getConfigurationInfo(info, folder.filePath("absent.vrc"), true));
        QVERIFY(!reader.getConfigurationInfo(info, folder.path(), true));
        // A FIFO is refused at once rather than waited on for a writer.
        const QString fifo = folder.filePath("fifo.vrc");
        // A FIFO with mode 0644; opening it to read would wait for a writer.
        QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0644) == 0);
        QVERIFY(!reader.getVersionInfoFromVrc(fifo));
        QVERIFY(!reader.getConfigurationInfo(info, fifo, true));
        // No refusal signal comes for the FIFO either.
        QCOMPARE(notUpdate.size() + headerError.size(), 0);
    }

    // Files up to the bound are read; a larger one is refused as not genuine, though it would be
    // genuine but for its length.
    void fileSizeBound_data()
    {
        // update picks the reader, and extra is the number of bytes added past the bound.
        QTest::addColumn<bool>("update");
        QTest::addColumn<int>("extra");
        QTest::newRow("update at the bound") << true << 0;
        QTest::newRow("update one byte over") << true << 1;
        QTest::newRow("configuration at the bound") << false << 0;
        QTest::newRow("configuration one byte over") << false << 1;
    }
    void fileSizeBound()
    {
        QFETCH(bool, update);
        QFETCH(int, extra);
        const qint64 bound = vrcFileReader::maximumFileSize;
        QByteArray bytes;
        if (update) {
            updateFields fields;
            // The fixture pads the file to exactly the bound.
            fields.size = int(bound);
            bytes = vrcFixture::updateFile(fields);
        } else {
            configurationFields fields;
            fields.records = {parameterRecord(50, 3, 2, 123)};
            fields.size = int(bound);
            bytes = vrcFixture::configurationFile(fields);
        }
        QCOMPARE(bytes.size(), bound);
        // A stored zero byte reads as zero in both variants: the sum stays right.
        bytes.append(QByteArray(extra, '\0'));
        const QString path = writeTemp(bytes);
        // Drops the copy held here before the read.
        bytes = QByteArray();
        if (update) {
            const updateReading reading = readUpdateFile(path);
            QVERIFY(reading.consistent());
            QCOMPARE(reading.result, extra == 0);
            // One byte over gives the same sum refusal that a broken file would.
            QCOMPARE(reading.refusals,
                     extra == 0 ? QStringList() : QStringList{QStringLiteral("isNotUpdateVRC the job path")});
        } else {
            handleVrcFile_Thread reader(handleVrcFile_Thread::Mode_ListConfiguration, QString());
            configurationFileInfoStruct info;
            info.deviceType = QStringLiteral("Solvik");
            QCOMPARE(reader.getConfigurationInfo(info, path, true), extra == 0);
            // At the bound the version record is still read.
            if (extra == 0)
                QCOMPARE(info.deviceType, QStringLiteral("Solvik - V1.23"));
        }
        // Removed at once, so large files do not pile up in the shared folder until the test
        // object goes.
        QFile::remove(path);
    }

    // A 4 GiB file, far beyond any controller's, is refused without being read: the process's
    // peak memory does not grow by anything near the file.
    void hugeFileRefusedUnread()
    {
        const QString path = folder.filePath("huge.vrc");
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // qint64(4) << 30 is 4 GiB; the 64-bit operand keeps the shift from overflowing int.
            QVERIFY(file.resize(qint64(4) << 30));
        }
        // ru_maxrss is the peak resident size, counted in KiB on Linux.
        rusage before;
        QCOMPARE(getrusage(RUSAGE_SELF, &before), 0);
        const updateReading reading = readUpdateFile(path);
        handleVrcFile_Thread reader(handleVrcFile_Thread::Mode_ListConfiguration, QString());
        configurationFileInfoStruct info;
        const bool configuration = reader.getConfigurationInfo(info, path, true);
        rusage after;
        QCOMPARE(getrusage(RUSAGE_SELF, &after), 0);
        // Removed before any check, so a failure does not leave the 4 GiB file behind.
        QFile::remove(path);
        QVERIFY(reading.consistent());
        QVERIFY(!reading.result);
        // The oversized update is refused with the sum signal, as in fileSizeBound.
        QCOMPARE(reading.refusals, QStringList{QStringLiteral("isNotUpdateVRC the job path")});
        QVERIFY(!configuration);
        const long grownKiB = after.ru_maxrss - before.ru_maxrss;
        // Allows 64 MiB of growth, a small fraction of the file's size.
        QVERIFY2(grownKiB < 64 * 1024,
                 qPrintable(QStringLiteral("peak memory grew by %1 KiB").arg(grownKiB)));
    }

    // The reader needs at least 67 bytes; 66 are refused.
    void configurationLength_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("empty") << 0 << false;
        QTest::newRow("26 bytes") << 26 << false;
        QTest::newRow("66 bytes") << 66 << false;
        QTest::newRow("67 bytes") << 67 << true;
        QTest::newRow("88 bytes") << 88 << true;
    }
    void configurationLength()
    {
        QFETCH(int, size);
        QFETCH(bool, accepted);
        configurationFields fields;
        // Size 0 lets the fixture choose its own length; leftJustified then pads with zeros, or
        // truncates, to exactly size.
        fields.size = 0;
        const QByteArray bytes = vrcFixture::configurationFile(fields).leftJustified(size, '\0', true);
        QCOMPARE(bytes.size(), size);
        configurationFileInfoStruct record;
        QCOMPARE(readConfiguration(bytes, &record), accepted);
        if (accepted) {
            QCOMPARE(record.deviceType, QStringLiteral("Solvik"));
            // The fixture's default date and serial; the serial matches the "value 258" row of
            // serialNumber.
            QCOMPARE(record.exportDate, QDateTime(QDate(2025, 6, 15), QTime(14, 30), Qt::LocalTime));
            QCOMPARE(record.serialNumber, QStringLiteral("8000512258"));
        }
    }

    // The year is stored as 1792 plus the byte, so 0 gives 1792, 232 gives 2024, 233 gives 2025
    // and 255 gives 2047. An impossible date or time makes the whole file refused.
    void configurationDate_data()
    {
        QTest::addColumn<int>("year");
        QTest::addColumn<int>("month");
        QTest::addColumn<int>("day");
        QTest::addColumn<int>("hour");
        QTest::addColumn<int>("minute");
        QTest::addColumn<QDateTime>("expected");
        const auto at = [](int y, int mo, int d, int h, int mi) {
            return QDateTime(QDate(y, mo, d), QTime(h, mi), Qt::LocalTime);
        };
        QTest::newRow("year byte 0") << 0 << 1 << 1 << 0 << 0 << at(1792, 1, 1, 0, 0);
        QTest::newRow("year byte 233") << 233 << 12 << 31 << 23 << 59 << at(2025, 12, 31, 23, 59);
        QTest::newRow("year byte 255") << 255 << 2 << 28 << 12 << 0 << at(2047, 2, 28, 12, 0);
        QTest::newRow("29 February of a leap year") << 232 << 2 << 29 << 8 << 5 << at(2024, 2, 29, 8, 5);
        QTest::newRow("29 February otherwise") << 233 << 2 << 29 << 8 << 5 << QDateTime();
        QTest::newRow("month 0") << 233 << 0 << 1 << 0 << 0 << QDateTime();
        QTest::newRow("month 13") << 233 << 13 << 1 << 0 << 0 << QDateTime();
        QTest::newRow("day 0") << 233 << 5 << 0 << 0 << 0 << QDateTime();
        QTest::newRow("31 April") << 233 << 4 << 31 << 0 << 0 << QDateTime();
        QTest::newRow("31 March") << 233 << 3 << 31 << 0 << 0 << at(2025, 3, 31, 0, 0);
        QTest::newRow("hour 24") << 233 << 5 << 1 << 24 << 0 << QDateTime();
        QTest::newRow("minute 60") << 233 << 5 << 1 << 10 << 60 << QDateTime();
        QTest::newRow("all 0xFF") << 255 << 255 << 255 << 255 << 255 << QDateTime();
    }
    void configurationDate()
    {
        QFETCH(int, year);
        QFETCH(int, month);
        QFETCH(int, day);
        QFETCH(int, hour);
        QFETCH(int, minute);
        QFETCH(QDateTime, expected);
        configurationFields fields;
        fields.yearByte = year;
        fields.month = month;
        fields.day = day;
        fields.hour = hour;
        fields.minute = minute;
        configurationFileInfoStruct record;
        // The read succeeds exactly when the expected date is valid.
        QCOMPARE(readConfiguration(vrcFixture::configurationFile(fields), &record), expected.isValid());
        if (expected.isValid()) {
            QCOMPARE(record.exportDate, expected);
            // No seconds are stored, so they always read 0.
            QCOMPARE(record.exportDate.time().second(), 0);
        }
    }

    // A time in the daylight-saving gap of the PC's zone is still the time the controller wrote.
    void configurationDateInLocalGap()
    {
        const QByteArray oldZone = qgetenv("TZ");
        // A zone where the day and hour below fall in the daylight-saving gap; tzset makes the C
        // library take up the change.
        qputenv("TZ", "Europe/Paris");
        tzset();
        configurationFields fields;
        fields.yearByte = 233;
        fields.month = 3;
        fields.day = 30;
        fields.hour = 2;
        fields.minute = 30;
        configurationFileInfoStruct record;
        const bool read = readConfiguration(vrcFixture::configurationFile(fields), &record);
        // TZ is restored exactly, and unset if it was unset, before any check can return.
        if (oldZone.isNull())
            qunsetenv("TZ");
        else
            qputenv("TZ", oldZone);
        tzset();
        QVERIFY(read);
        QVERIFY(record.exportDate.isValid());
        // Compared as text, so the wall-clock time must stay 02:30 rather than be moved past the
        // gap.
        QCOMPARE(record.exportDate.toString(QStringLiteral("dd/MM/yyyy - hh:mm")),
                 QStringLiteral("30/03/2025 - 02:30"));
    }

    // The serial is "800", then first and second with at least two digits each (three are kept),
    // then value read big-endian. So 5, 12 and 258 give 8000512258, and 0x0100 reads as 256, not
    // 1.
    void serialNumber_data()
    {
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("second");
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("serial");
        QTest::newRow("value 0") << 5 << 12 << 0 << "800051200000";
        QTest::newRow("value 258") << 5 << 12 << 258 << "8000512258";
        QTest::newRow("big-endian") << 1 << 2 << 0x0100 << "8000102256";
        QTest::newRow("three digits kept") << 123 << 7 << 65535
                                           << "80012307"
                                              "65535";
        QTest::newRow("zeros and 1") << 0 << 0 << 1 << "80000001";
    }
    void serialNumber()
    {
        QFETCH(int, first);
        QFETCH(int, second);
        QFETCH(int, value);
        QFETCH(QString, serial);
        configurationFields fields;
        fields.serialFirst = first;
        fields.serialSecond = second;
        fields.serialValue = value;
        configurationFileInfoStruct record;
        QVERIFY(readConfiguration(vrcFixture::configurationFile(fields), &record));
        QCOMPARE(record.serialNumber, serial);
    }

    void unscrambledConfiguration()
    {
        configurationFields fields;
        fields.scrambled = false;
        fields.records = {parameterRecord(50, 3, 2, 123)};
        configurationFileInfoStruct record;
        // The file is written unscrambled and read with descramble false.
        QVERIFY(readConfiguration(vrcFixture::configurationFile(fields), &record, false));
        QCOMPARE(record.deviceType, QStringLiteral("Solvik - V1.23"));
    }

    // parameterRecord takes id, type, decimal places and value. Type 3 is signed 16-bit, so -32768
    // fits. Types 2 and 7 are unsigned. Type 4 is signed 32-bit, so 2^31 reads as -2147483648 and
    // all ones reads as -1, shown with 2 places as -0.01. Types 6 and 7 ignore the places.
    void versionSuffix_data()
    {
        QTest::addColumn<QByteArray>("record");
        QTest::addColumn<QString>("deviceType");
        QTest::newRow("type 3, 2 places") << parameterRecord(50, 3, 2, 123) << "Solvik - V1.23";
        QTest::newRow("12.34") << parameterRecord(50, 3, 2, 1234) << "Solvik - V12.34";
        QTest::newRow("0.5") << parameterRecord(50, 3, 1, 5) << "Solvik - V0.5";
        QTest::newRow("-0.5") << parameterRecord(50, 3, 1, -5) << "Solvik - V-0.5";
        QTest::newRow("-12.34") << parameterRecord(50, 3, 2, -1234) << "Solvik - V-12.34";
        QTest::newRow("16-bit lowest") << parameterRecord(50, 3, 0, -32768) << "Solvik - V-32768";
        // Zeros are added ahead of the digits to fill the places: 5 with 2 places is 0.05, and -5
        // with 3 is -0.005.
        QTest::newRow("fewer digits than places") << parameterRecord(50, 3, 2, 5) << "Solvik - V0.05";
        QTest::newRow("negative, fewer digits") << parameterRecord(50, 3, 3, -5) << "Solvik - V-0.005";
        QTest::newRow("zero, 2 places") << parameterRecord(50, 3, 2, 0) << "Solvik - V0.00";
        QTest::newRow("type 2 unsigned") << parameterRecord(50, 2, 1, 250) << "Solvik - V25.0";
        QTest::newRow("type 2, no places") << parameterRecord(50, 2, 0, 7) << "Solvik - V7";
        QTest::newRow("type 4") << parameterRecord(50, 4, 3, 123456) << "Solvik - V123.456";
        QTest::newRow("type 4, 2^31") << parameterRecord(50, 4, 0, 2147483648LL) << "Solvik - V-2147483648";
        QTest::newRow("type 4, all ones") << parameterRecord(50, 4, 2, 0xFFFFFFFFLL) << "Solvik - V-0.01";
        QTest::newRow("type 4, largest") << parameterRecord(50, 4, 0, 2147483647) << "Solvik - V2147483647";
        QTest::newRow("type 6 ignores places") << parameterRecord(50, 6, 2, 42) << "Solvik - V42";
        QTest::newRow("type 7 unsigned") << parameterRecord(50, 7, 1, 255) << "Solvik - V255";
        // Type 5 is text: each run of blanks and tabs becomes one blank, and the ends are trimmed.
        QTest::newRow("type 5 text, blanks reduced")
            << textParameterRecord(50, "  1.2 \t  3b ") << "Solvik - V1.2 3b";
        QTest::newRow("type 5, 15 characters")
            << textParameterRecord(50, "ABCDEFGHIJKLMNO") << "Solvik - VABCDEFGHIJKLMNO";
        // The text starts at byte 6 (see shortRecords), so byte 21 follows the fifteenth
        // character. Setting it to 'Z' shows that reading stops at 15 even without a terminator.
        QByteArray noEnd = textParameterRecord(50, "ABCDEFGHIJKLMNO");
        noEnd[21] = 'Z';
        QTest::newRow("type 5 stops at 15") << noEnd << "Solvik - VABCDEFGHIJKLMNO";
        QTest::newRow("type 5, stops at zero")
            << textParameterRecord(50, QByteArray("V2\0xy", 5)) << "Solvik - VV2";
        // Unknown types give the text NULL.
        QTest::newRow("unknown type 9") << parameterRecord(50, 9, 0, 0) << "Solvik - VNULL";
        QTest::newRow("type 0") << parameterRecord(50, 0, 0, 0) << "Solvik - VNULL";
        // Only id 50 counts. 306 is 0x0132, whose low byte is 50, and 50 << 8 has 50 in the other
        // byte; neither adds a suffix.
        QTest::newRow("id 306 is no version") << parameterRecord(306, 3, 2, 123) << "Solvik";
        QTest::newRow("id bytes the other way round") << parameterRecord(50 << 8, 3, 2, 123) << "Solvik";
        QTest::newRow("id 51") << parameterRecord(51, 3, 2, 123) << "Solvik";
    }
    void versionSuffix()
    {
        QFETCH(QByteArray, record);
        QFETCH(QString, deviceType);
        configurationFields fields;
        // The record under test sits between two with ids 1 and 2, so any suffix can come only
        // from it.
        fields.records = {parameterRecord(1, 3, 0, 7), record, parameterRecord(2, 6, 0, 1)};
        configurationFileInfoStruct info;
        QVERIFY(readConfiguration(vrcFixture::configurationFile(fields), &info));
        QCOMPARE(info.deviceType, deviceType);
    }

    void twoVersionRecords()
    {
        configurationFields fields;
        fields.records = {parameterRecord(50, 3, 2, 123), parameterRecord(7, 3, 2, 1),
                          parameterRecord(50, 6, 0, 9)};
        configurationFileInfoStruct info;
        QVERIFY(readConfiguration(vrcFixture::configurationFile(fields), &info));
        // Each id-50 record adds its own " - V" part in file order; the id-7 record adds none.
        QCOMPARE(info.deviceType, QStringLiteral("Solvik - V1.23 - V9"));
    }

    // 600 bytes hold offsets 66-505 and 512-599: 528 bytes, 24 records; the block's last 6 bytes
    // and a final short group are no records.
    void parameterArea()
    {
        configurationFields fields;
        QString expected = QStringLiteral("Solvik");
        for (int i = 1; i <= 24; ++i) {
            fields.records << parameterRecord(50, 6, 0, i);
            expected += QStringLiteral(" - V%1").arg(i);
        }
        // 440 + 88 = 528 bytes, and 528 / 24 gives 22 bytes per record.
        QCOMPARE(vrcFixture::configurationFile(fields).size(), 600);
        configurationFileInfoStruct info;
        QVERIFY(readConfiguration(vrcFixture::configurationFile(fields), &info));
        QCOMPARE(info.deviceType, expected);

        // A 21-byte fragment of a record makes the file 621 bytes and adds nothing.
        fields.records << parameterRecord(50, 6, 0, 99).left(21);
        QCOMPARE(vrcFixture::configurationFile(fields).size(), 621);
        info = {};
        QVERIFY(readConfiguration(vrcFixture::configurationFile(fields), &info));
        QCOMPARE(info.deviceType, expected);

        // Across several blocks: record 64 ends at offset 1535, just before the third trailer.
        fields.records.clear();
        for (int i = 1; i <= 64; ++i)
            fields.records << parameterRecord(i == 64 ? 50 : 1, 6, 0, i);
        // 1600 bytes hold the three blocks that the 64 records need.
        fields.size = 1600;
        info = {};
        QVERIFY(readConfiguration(vrcFixture::configurationFile(fields), &info));
        QCOMPARE(info.deviceType, QStringLiteral("Solvik - V64"));
    }

    void shortRecords()
    {
        handleVrcFile_Thread reader(handleVrcFile_Thread::Mode_ListConfiguration, QString());
        // The id needs two bytes, read little-endian: 0x32 then 0x01 gives 0x0132 = 306.
        QCOMPARE(reader.getIdFromBA(QByteArray()), QStringLiteral("convFailed"));
        QCOMPARE(reader.getIdFromBA(QByteArray("\x32", 1)), QStringLiteral("convFailed"));
        QCOMPARE(reader.getIdFromBA(QByteArray("\x32\x01", 2)), QStringLiteral("306"));
        // The type read from 2 zero bytes is 0, and the places read from 4 zero bytes are 0.
        QCOMPARE(reader.getTypeFromBA(QByteArray(2, '\0')), 0);
        QCOMPARE(reader.getDeceimalPointFromBA(QByteArray(4, '\0')), 0);
        QCOMPARE(reader.getValueFromBA(QByteArray()), QStringLiteral("NULL"));
        // A type-3 value needs all 10 bytes; 9 give NULL.
        QCOMPARE(reader.getValueFromBA(parameterRecord(50, 3, 2, 1234).left(9)), QStringLiteral("NULL"));
        QCOMPARE(reader.getValueFromBA(parameterRecord(50, 3, 2, 1234).left(10)), QStringLiteral("12.34"));
        // Without its decimal byte the value stands as it is.
        QCOMPARE(reader.getValueFromBA(parameterRecord(50, 2, 2, 7).left(4)), QStringLiteral("NULL"));
        // A type-4 record cut to 13 bytes is too short and gives NULL.
        QCOMPARE(reader.getValueFromBA(parameterRecord(50, 4, 2, 1234).left(13)), QStringLiteral("NULL"));
        // Text starts at byte 6, so 6 bytes hold none of it and give NULL, while 8 bytes hold
        // "AB".
        QCOMPARE(reader.getValueFromBA(textParameterRecord(50, "AB").left(6)), QStringLiteral("NULL"));
        QCOMPARE(reader.getValueFromBA(textParameterRecord(50, "ABC").left(8)), QStringLiteral("AB"));
        // Type 6 needs 7 bytes; 6 give NULL.
        QCOMPARE(reader.getValueFromBA(parameterRecord(50, 6, 0, 3).left(7)), QStringLiteral("3"));
        QCOMPARE(reader.getValueFromBA(parameterRecord(50, 6, 0, 3).left(6)), QStringLiteral("NULL"));
    }
};

// Runs the test class without a GUI application; the .moc include after it is needed for the
// Q_OBJECT class defined in this file.
TILLVANE_GUILESS_TEST_MAIN(TestVrcReader)
#include "TestVrcReader.moc"
