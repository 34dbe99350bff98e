/*
 * Exercises quorixArchive's naming, command, qcfInfo, fingerprint, version and record functions
 * against hand-made text, files and links. Most slots are data-driven: a _data table supplies rows
 * that the slot reads back with QFETCH. One QTemporaryDir is shared by the whole test object, and
 * init runs before every row to make a fresh folder in it, named after the test function and data
 * tag, so rows never see each other's files. The qcfInfo rows check parseQcfInfo and exportDateOf
 * directly, while the export rows go through getQuorixConfigurationInfo on a folder laid out as an
 * extraction leaves it.
 */
#include "manager/archives/quorixArchive.h"

#include "platform/nativeFileSystem.h"
#include "support/baseTestMain.h"
#include "support/quorixArchiveFixture.h"
#include "support/testFolders.h"

#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

using quorixArchive::ArchiveKind;
using quorixArchiveFixture::fingerprintOf;

// Registers ArchiveKind as a metatype, which QTest::addColumn and QFETCH need in order to carry it
// in a data table.
Q_DECLARE_METATYPE(quorixArchive::ArchiveKind)

namespace {
// Serial expected whenever the qcfInfo text has no S# line.
const QString defaultSerial = QStringLiteral("810XXXXXXXX");

// Expected export times are built in local time, with zero seconds.
QDateTime localTime(int year, int month, int day, int hour, int minute)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute), Qt::LocalTime);
}
} // namespace

// The rules of the Quorix archives that need no window and no archiver: command texts, folder
// names, the qcfInfo text, fingerprints, version texts and records.
class TestQuorixArchive : public QObject
{
    Q_OBJECT

private:
    // Shared by all tests; QTemporaryDir removes it with its contents when the test object is
    // destroyed.
    QTemporaryDir tmp;
    // Always ends with '/', so names are appended to it directly.
    QString folder; // a fresh extraction folder per test

    // QVERIFY here returns only from this helper; the failure is still recorded for the running
    // test, which goes on.
    void writeInfo(const QByteArray& text, const QString& name = QStringLiteral("qcfInfo.txt"))
    {
        QVERIFY(testFolders::writeFile(folder + name, text));
    }

private Q_SLOTS:
    void init()
    {
        QVERIFY(tmp.isValid());
        // The name joins the function and the data tag with '_', and any '/' in the tag becomes
        // '_' so the tag cannot add a level. Row "three parts" of versionTexts gives
        // "versionTexts_three parts/", and a test without data gives "fingerprints_/".
        folder = tmp.filePath(QString::fromLatin1(QTest::currentTestFunction()) + QLatin1Char('_') +
                              QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char('/'), '_')) +
                 QLatin1Char('/');
        QVERIFY(QDir().mkpath(folder));
    }

    // extractionFolderName strips the extension of the given kind, even when repeated ("x.qcf.qcf"
    // gives "x"), matches its case exactly and leaves the other kind's extension. usableFolderName
    // then turns quotes, stars, backslashes and undecodable characters into '_', turns names of
    // only dots or of nothing into "unnamed", and cuts 250 characters to 240.
    void extractionFolderNames_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<ArchiveKind>("kind");
        QTest::addColumn<QString>("partName");   // the rule as it stands
        QTest::addColumn<QString>("usableName"); // as a folder of its own
        const ArchiveKind e = ArchiveKind::Export, p = ArchiveKind::Package;
        QTest::newRow("blank") << "field 3.qcf" << e << "field 3"
                               << "field 3";
        QTest::newRow("every extension") << "x.qcf.qcf" << e << "x"
                                         << "x";
        QTest::newRow("capitals stay") << "My.QCF" << e << "My.QCF"
                                       << "My.QCF";
        QTest::newRow("package") << "upd(1).quf" << p << "upd(1)"
                                 << "upd(1)";
        QTest::newRow("other kind's extension stays") << "a.qcf.quf" << p << "a.qcf"
                                                      << "a.qcf";
        QTest::newRow("dash and -o") << "my-old config.qcf" << e << "my-old config"
                                     << "my-old config";
        QTest::newRow("nothing left") << ".qcf" << e << ""
                                      << "unnamed";
        QTest::newRow("a dot left") << "..qcf" << e << "."
                                    << "unnamed";
        QTest::newRow("two dots left") << "...quf" << p << ".."
                                       << "unnamed";
        QTest::newRow("quote") << "a\" -o\"b.qcf" << e << "a\" -o\"b"
                               << "a_ -o_b";
        QTest::newRow("star") << "x*.qcf" << e << "x*"
                              << "x_";
        QTest::newRow("backslash") << "..\\..\\x.qcf" << e << "..\\..\\x"
                                   << ".._.._x";
        // The byte that is not UTF-8 survives decodeName as one character, which usableFolderName
        // replaces with a single '_'.
        QTest::newRow("not UTF-8") << nativeFileSystem::decodeName("caf\xe9.qcf") << e
                                   << nativeFileSystem::decodeName("caf\xe9") << "caf_";
        QTest::newRow("too long") << QString(250, QLatin1Char('a')) + ".qcf" << e
                                  << QString(250, QLatin1Char('a')) << QString(240, QLatin1Char('a'));
    }

    void extractionFolderNames()
    {
        QFETCH(QString, fileName);
        QFETCH(ArchiveKind, kind);
        QFETCH(QString, partName);
        QFETCH(QString, usableName);
        QCOMPARE(quorixArchive::extractionFolderName(fileName, kind), partName);
        // The usable name is derived from partName, not from fileName, so the rows test the two
        // steps chained.
        QCOMPARE(quorixArchive::usableFolderName(partName), usableName);
    }

    // The command keeps its shape, and reading it back gives both paths whole, whatever they hold.
    void commandsFormedAndReadBack_data()
    {
        QTest::addColumn<QString>("archive");
        QTest::addColumn<QString>("output");
        // Prefix of both the archiver's path and every output folder.
        const QString t = QStringLiteral("/run/user/1000/TillvaneTemp/");
        QTest::newRow("blank") << "/media/E/sprayer/field 3.qcf" << t + "field 3/";
        QTest::newRow("-o inside") << "/media/E/sprayer/my-old config.qcf" << t + "my-old config/";
        QTest::newRow("quote and -o") << "/media/E/sprayer/a\" -o\"b.qcf" << t + "a_ -o_b/";
        // The archive name itself carries a quote, a -o and the output prefix; reading back must
        // still give the whole archive path, not a piece ending at the embedded -o.
        QTest::newRow("forged output") << "/media/E/a\" -o\"" + t + "x.qcf" << t + "x/";
        QTest::newRow("root twice slashed") << "/media/E//upd(1).quf" << t + "upd(1)/";
        // Archive and output may be the same path.
        QTest::newRow("second step") << t + "upd(1)/" << t + "upd(1)/";
    }

    void commandsFormedAndReadBack()
    {
        QFETCH(QString, archive);
        QFETCH(QString, output);
        const QString t = QStringLiteral("/run/user/1000/TillvaneTemp/");
        const QString command = quorixArchive::unpackCommand(t, archive, output);
        // Paths go in verbatim between double quotes, with no escaping: the quote in the "quote
        // and -o" row appears in the command as it is.
        QCOMPARE(command, t + "7za e \"" + archive + "\" -o\"" + output + "\"");
        QString readArchive, readOutput;
        QVERIFY(quorixArchive::readUnpackCommand(command, &readArchive, &readOutput));
        QCOMPARE(readArchive, archive);
        QCOMPARE(readOutput, output);

        // The run itself takes each path as one argument, after the end of the switches.
        const QStringList arguments = quorixArchive::unpackArguments(archive, output, 1000);
        QCOMPARE(arguments, (QStringList{"--max-file-bytes", "1000", "e", "-o" + output, "--", archive}));
    }

    // Each row lacks a part the reader needs: any text at all, the quotes, the -o output, or a
    // closing quote.
    void malformedCommandsAreRefused_data()
    {
        QTest::addColumn<QString>("command");
        QTest::newRow("empty") << QString();
        QTest::newRow("no quotes") << "/t/7za e a -ob";
        QTest::newRow("no output") << "/t/7za e \"a\"";
        QTest::newRow("unterminated") << "/t/7za e \"a\" -o\"b";
    }

    void malformedCommandsAreRefused()
    {
        QFETCH(QString, command);
        // Null out-pointers are passed, so refusal must happen without writing through them.
        QVERIFY(!quorixArchive::readUnpackCommand(command, nullptr, nullptr));
    }

    // A name that would read as a list of names or a switch is made a path.
    void archiveArgumentsAreNeverSwitches()
    {
        // The "./" prefix is added to names starting with '@' or '-', and is checked on the last
        // argument, where the archive goes.
        QCOMPARE(
            quorixArchive::unpackArguments(QStringLiteral("@list.qcf"), QStringLiteral("/t/x/"), 1).last(),
            QStringLiteral("./@list.qcf"));
        QCOMPARE(quorixArchive::unpackArguments(QStringLiteral("-x.qcf"), QStringLiteral("/t/x/"), 1).last(),
                 QStringLiteral("./-x.qcf"));
    }

    // S#, DT#, F# and C# markers count anywhere in a line. Every S# is removed from a serial line,
    // which keeps the rest, and later S# and DT# lines replace earlier ones. S# is tested before
    // F#, and DT# before C#, so "F#S#x" is a serial and "C#DT#y" a date, and neither adds a file
    // or a check.
    void qcfInfoText_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("serial");
        QTest::addColumn<QDateTime>("date");
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QStringList>("checks");
        // Export time when no DT# line exists; an invalid DT# line gives an invalid QDateTime
        // instead.
        const QDateTime byDefault = localTime(2013, 1, 1, 17, 17);
        const QDateTime nov5 = localTime(2020, 11, 5, 8, 4);
        QTest::newRow("empty") << QByteArray() << defaultSerial << byDefault << QStringList()
                               << QStringList();
        QTest::newRow("date") << QByteArray("DT#05-11-2020-08-04\n") << defaultSerial << nov5 << QStringList()
                              << QStringList();
        QTest::newRow("serial") << QByteArray("S#ABC\n") << "ABC" << byDefault << QStringList()
                                << QStringList();
        QTest::newRow("marker only") << QByteArray("S#\n") << "" << byDefault << QStringList()
                                     << QStringList();
        QTest::newRow("later lines win") << QByteArray("S#A\nDT#01-01-2001-01-01\nS#B\nDT#05-11-2020-08-04\n")
                                         << "B" << nov5 << QStringList() << QStringList();
        QTest::newRow("every occurrence removed, rest unchanged")
            << QByteArray("x S#a S#b \n") << "x a b " << byDefault << QStringList() << QStringList();
        // "C#DT#y" is a date line whose one part "C#y" is no number.
        QTest::newRow("first marker in test order")
            << QByteArray("F#S#x\nC#DT#y\n") << "F#x" << QDateTime() << QStringList() << QStringList();
        QTest::newRow("files and checks")
            << QByteArray("F#a.bin\nC#abc\nF#b.bin\nC#none\nnoise\n") << defaultSerial << byDefault
            << QStringList{"a.bin", "b.bin"} << QStringList{"abc", "none"};
        // A DT# value is day, month, year, hour and minute, split at '-'. Each part is trimmed and
        // hour and minute default to 0. Fewer than three parts, a part that is no number, or a
        // value out of range make the date invalid, and parts after the fifth are ignored.
        QTest::newRow("blanks around parts") << QByteArray("DT# 05 - 11 -2020- 08 -04\n") << defaultSerial
                                             << nov5 << QStringList() << QStringList();
        QTest::newRow("missing parts count as 0")
            << QByteArray("DT#05-11-2020\n") << defaultSerial << localTime(2020, 11, 5, 0, 0) << QStringList()
            << QStringList();
        QTest::newRow("no year: invalid")
            << QByteArray("DT#05-11\n") << defaultSerial << QDateTime() << QStringList() << QStringList();
        QTest::newRow("extra parts ignored") << QByteArray("DT#05-11-2020-08-04-59-99\n") << defaultSerial
                                             << nov5 << QStringList() << QStringList();
        QTest::newRow("not a number: invalid") << QByteArray("DT#xx-11-2020-08-04\n") << defaultSerial
                                               << QDateTime() << QStringList() << QStringList();
        QTest::newRow("hour out of range: invalid") << QByteArray("DT#05-11-2020-25-04\n") << defaultSerial
                                                    << QDateTime() << QStringList() << QStringList();
        // The CR before each LF is dropped, and a final line without a newline still counts.
        QTest::newRow("CRLF") << QByteArray("S#ABC\r\nDT#05-11-2020-08-04\r\nF#a\r\nC#b\r\n") << "ABC" << nov5
                              << QStringList{"a"} << QStringList{"b"};
        QTest::newRow("no final newline")
            << QByteArray("DT#05-11-2020-08-04\nS#ABC") << "ABC" << nov5 << QStringList() << QStringList();
        // The UTF-8 byte-order mark is skipped; otherwise it would stay in the serial, which keeps
        // everything but its markers.
        QTest::newRow("UTF-8 mark") << QByteArray("\xEF\xBB\xBFS#ABC\n") << "ABC" << byDefault
                                    << QStringList() << QStringList();
        // The length is given because the bytes hold NULs, at which the literal would otherwise
        // end; after its mark, the text is UTF-16 little-endian.
        QTest::newRow("UTF-16 mark") << QByteArray("\xFF\xFES\0#\0\xE9\0\n\0", 10)
                                     << QString::fromUtf8("\xC3\xA9") << byDefault << QStringList()
                                     << QStringList();
        QTest::newRow("valid UTF-8") << QByteArray("S#Z\xC3\xBCrich\n") << QString::fromUtf8("Z\xC3\xBCrich")
                                     << byDefault << QStringList() << QStringList();
        // Bytes that are not valid UTF-8 are read as Latin-1, giving the same serial as the valid
        // UTF-8 row.
        QTest::newRow("8-bit") << QByteArray("S#Z\xFCrich\n") << QString::fromUtf8("Z\xC3\xBCrich")
                               << byDefault << QStringList() << QStringList();
        // NUL and control bytes stay in the serial; the last line has no marker and is ignored.
        QTest::newRow("binary") << QByteArray("\x00\x01S#\xFF\x00z\n\x80\x81", 10)
                                << QString::fromLatin1("\x00\x01\xFF\x00z", 5) << byDefault << QStringList()
                                << QStringList();
    }

    void qcfInfoText()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, serial);
        QFETCH(QDateTime, date);
        QFETCH(QStringList, files);
        QFETCH(QStringList, checks);
        const quorixArchive::qcfInfoText info = quorixArchive::parseQcfInfo(text);
        QCOMPARE(info.serialNumber, serial);
        QCOMPARE(quorixArchive::exportDateOf(info), date);
        QCOMPARE(info.fileNames, files);
        QCOMPARE(info.checks, checks);
    }

    // generateCRC: the three digests of the whole content, read in pieces; "none" for what is no
    // regular file.
    void fingerprints()
    {
        // Without content, writeFile makes an empty file, whose expected print is the three
        // digests of no bytes, joined.
        QVERIFY(testFolders::writeFile(folder + "empty"));
        QCOMPARE(quorixArchive::generateCRC(folder + "empty"),
                 QStringLiteral("da39a3ee5e6b4b0d3255bfef95601890afd80709"
                                "d41d8cd98f00b204e9800998ecf8427e"
                                "31d6cfe0d16ae931b73c59d7e0c089c0"));
        // The size is 3 MiB + 7 bytes, odd, so no power-of-two piece size divides it; the i*31%251
        // pattern makes a misplaced or repeated piece change the print.
        QByteArray large(3 * 1024 * 1024 + 7, '\0');
        for (qsizetype i = 0; i < large.size(); ++i)
            large[i] = char(i * 31 % 251);
        QVERIFY(testFolders::writeFile(folder + "large.bin", large));
        const QString crc = quorixArchive::generateCRC(folder + "large.bin");
        // 104 is the sum of the lengths of the three empty-file digests above, 40 + 32 + 32 hex
        // characters.
        QCOMPARE(crc.size(), 104);
        // fingerprintOf takes the bytes themselves, so the print read from the file is checked
        // against one computed in memory.
        QCOMPARE(crc, fingerprintOf(large));

        QCOMPARE(quorixArchive::generateCRC(folder + "missing"), QStringLiteral("none"));
        QCOMPARE(quorixArchive::generateCRC(folder), QStringLiteral("none"));
        // A link to that same regular file still gives "none", since links are not followed.
        QVERIFY(QFile::link(folder + "large.bin", folder + "link"));
        QCOMPARE(quorixArchive::generateCRC(folder + "link"), QStringLiteral("none"));
        // A FIFO is no regular file, and opening one for reading would wait for a writer.
        QVERIFY(mkfifo(QFile::encodeName(folder + "fifo").constData(), 0600) == 0);
        QCOMPARE(quorixArchive::generateCRC(folder + "fifo"), QStringLiteral("none")); // no hang
        // Root reads files whatever their rights, so the unreadable case is only checked as
        // another user.
        if (getuid() != 0) {
            // Being write-only, the file cannot be opened for reading, so its print becomes
            // "none".
            QVERIFY(QFile::setPermissions(folder + "large.bin", QFile::WriteOwner));
            QCOMPARE(quorixArchive::generateCRC(folder + "large.bin"), QStringLiteral("none"));
        }
    }

    // An "F#" name never leads out of the extraction folder nor through a link.
    void fingerprintNamesStayInside_data()
    {
        // For each row the slot makes a.bin, a link out.lnk to a file outside, a link in.lnk to
        // a.bin, and a link up to the shared temporary root. Any name other than a plain one
        // inside, with or without "./", must give "none", even a link whose target is inside.
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("read");
        QTest::newRow("plain") << "a.bin" << true;
        QTest::newRow("dot") << "./a.bin" << true;
        QTest::newRow("climbs out") << "../outside.bin" << false;
        QTest::newRow("climbs out and back")
            << "../" + QFileInfo(QDir::cleanPath(folder)).fileName() + "/a.bin" << false;
        QTest::newRow("absolute") << tmp.filePath("outside.bin") << false;
        QTest::newRow("link to a file outside") << "out.lnk" << false;
        QTest::newRow("link to a file inside") << "in.lnk" << false;
        QTest::newRow("through a linked folder") << "up/outside.bin" << false;
        QTest::newRow("empty") << "" << false;
    }

    void fingerprintNamesStayInside()
    {
        QFETCH(QString, name);
        QFETCH(bool, read);
        QVERIFY(testFolders::writeFile(folder + "a.bin", "inside"));
        QVERIFY(testFolders::writeFile(tmp.filePath("outside.bin"), "outside"));
        QVERIFY(QFile::link(tmp.filePath("outside.bin"), folder + "out.lnk"));
        QVERIFY(QFile::link(folder + "a.bin", folder + "in.lnk"));
        QVERIFY(QFile::link(tmp.path(), folder + "up"));
        // A refused name gives "none", never the outside file's print.
        QCOMPARE(quorixArchive::fingerprintInFolder(folder, name),
                 read ? fingerprintOf("inside") : QStringLiteral("none"));
    }

    // getQuorixConfigurationInfo on a folder as the archiver leaves it.
    void exportsChecked_data()
    {
        // F# names pair with C# checks by position. Each check must equal the file's print in
        // lower case, or be "none" for a file that cannot be read. Checks without a file are
        // ignored, a file without a check fails, and without F# lines the checks are not looked
        // at.
        QTest::addColumn<QByteArray>("info");
        QTest::addColumn<bool>("sound");
        const QByteArray a = fingerprintOf("alpha").toLatin1();
        const QByteArray b = fingerprintOf("beta").toLatin1();
        QTest::newRow("no F#, checks ignored") << QByteArray("S#1\nC#whatever\n") << true;
        QTest::newRow("lower case") << "F#a.bin\nC#" + a + "\n" << true;
        QTest::newRow("upper case") << "F#a.bin\nC#" + a.toUpper() + "\n" << false;
        QTest::newRow("two in order") << "F#a.bin\nF#b.bin\nC#" + a + "\nC#" + b + "\n" << true;
        QTest::newRow("two swapped") << "F#a.bin\nF#b.bin\nC#" + b + "\nC#" + a + "\n" << false;
        QTest::newRow("missing file, none") << QByteArray("F#gone.bin\nC#none\n") << true;
        QTest::newRow("missing file, a print") << "F#gone.bin\nC#" + a + "\n" << false;
        QTest::newRow("more checks than files") << "F#a.bin\nC#" + a + "\nC#" + b + "\n" << true;
        QTest::newRow("a file without its check") << "F#a.bin\nC#" + a + "\nF#b.bin\n" << false;
        QTest::newRow("the same file twice") << "F#a.bin\nC#" + a + "\nF#a.bin\nC#" + a + "\n" << true;
        // A name leading outside gets the print "none", so only a "none" check passes.
        QTest::newRow("outside, none") << QByteArray("F#../outside.bin\nC#none\n") << true;
        QTest::newRow("outside, its print")
            << "F#../outside.bin\nC#" + fingerprintOf("outside").toLatin1() + "\n"
            << false;
        QTest::newRow("CRLF") << "S#1\r\nF#a.bin\r\nC#" + a + "\r\n" << true;
        // The 8-bit name, read as Latin-1, gives the same name as the file the slot writes from
        // UTF-8 bytes, so the file is found.
        QTest::newRow("8-bit name") << "F#\xE9t\xE9.bin\nC#" + fingerprintOf("accents").toLatin1() + "\n"
                                    << true;
    }

    void exportsChecked()
    {
        QFETCH(QByteArray, info);
        QFETCH(bool, sound);
        QVERIFY(testFolders::writeFile(folder + "a.bin", "alpha"));
        QVERIFY(testFolders::writeFile(folder + "b.bin", "beta"));
        QVERIFY(testFolders::writeFile(folder + QString::fromUtf8("\xC3\xA9t\xC3\xA9.bin"), "accents"));
        QVERIFY(testFolders::writeFile(tmp.filePath("outside.bin"), "outside"));
        // The row's text goes into qcfInfo.txt, beside the three files inside and one file outside
        // the folder.
        writeInfo(info);
        configurationFileInfoStruct record = quorixArchive::exportRecord("/media/E/sprayer/x.qcf");
        QCOMPARE(quorixArchive::getQuorixConfigurationInfo(record, folder), sound);
    }

    void exportRecordFilled()
    {
        writeInfo("S#81012345678\r\nDT#05-11-2020-08-04\r\n");
        configurationFileInfoStruct record =
            quorixArchive::exportRecord("/media/E/sprayer/my-old config.qcf");
        QVERIFY(quorixArchive::getQuorixConfigurationInfo(record, folder.chopped(1))); // without its "/"
        QCOMPARE(record.configurationFilePath, QStringLiteral("/media/E/sprayer/my-old config.qcf"));
        QCOMPARE(record.iconPath, QStringLiteral("images/Synch/QuorixIcon.png"));
        QCOMPARE(record.deviceType, QStringLiteral("Quorix"));
        QCOMPARE(record.serialNumber, QStringLiteral("81012345678"));
        QCOMPARE(record.exportDate, localTime(2020, 11, 5, 8, 4));
        // Only the fields taken from qcfInfo, the fixed icon and the fixed type are set; the extra
        // texts stay empty.
        QVERIFY(record.extraText0.isEmpty() && record.extraText6.isEmpty() && record.extraText7.isEmpty());

        // The first file is removed, so the only candidate left is QCFINFO, which differs in case
        // and has no extension.
        QFile::remove(folder + "qcfInfo.txt");
        writeInfo(QByteArray(), QStringLiteral("QCFINFO"));
        // A default-constructed record is filled as well, so exportRecord is not needed
        // beforehand; the empty text gives the default serial and time.
        configurationFileInfoStruct defaults;
        QVERIFY(
            quorixArchive::getQuorixConfigurationInfo(defaults, folder)); // matched without regard to case
        QCOMPARE(defaults.serialNumber, defaultSerial);
        QCOMPARE(defaults.exportDate, localTime(2013, 1, 1, 17, 17));
    }

    // Without a readable qcfInfo text the export is refused and the record stays as it was.
    void qcfInfoMissingOrUnfit_data()
    {
        // qcfInfo.d is a folder, and qcfInfo is a link to a file with its own S# line; neither may
        // be read. The large text is "S#BIG\n" plus maxQcfInfoBytes newlines, 6 bytes over that
        // limit.
        QTest::addColumn<QString>("layout");
        QTest::newRow("none") << "none";
        QTest::newRow("only a folder of that name") << "folder";
        QTest::newRow("only a link of that name") << "link";
        QTest::newRow("too large") << "large";
    }

    void qcfInfoMissingOrUnfit()
    {
        QFETCH(QString, layout);
        QVERIFY(testFolders::writeFile(tmp.filePath("real.txt"), "S#STOLEN\n"));
        if (layout == "folder")
            QVERIFY(QDir().mkpath(folder + "qcfInfo.d"));
        if (layout == "link")
            QVERIFY(QFile::link(tmp.filePath("real.txt"), folder + "qcfInfo"));
        if (layout == "large")
            writeInfo("S#BIG\n" + QByteArray(quorixArchive::maxQcfInfoBytes, '\n'));
        // A serial is preset so that a partial fill would show; the date must stay invalid.
        configurationFileInfoStruct record;
        record.serialNumber = QStringLiteral("untouched");
        QVERIFY(!quorixArchive::getQuorixConfigurationInfo(record, folder));
        QCOMPARE(record.serialNumber, QStringLiteral("untouched"));
        QVERIFY(!record.exportDate.isValid());
    }

    // Every trailing lower-case ".htm" is removed, and the rest is split at '_': the last part is
    // joined with '-', the others with '.', and "V" is put in front. With ".HTM" the extension
    // stays in the last part, so "3_02_1.HTM" gives "V3.02-1.HTM".
    void versionTexts_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("version");
        QTest::newRow("three parts") << "3_02_1.htm"
                                     << "V3.02-1";
        QTest::newRow("four parts") << "2_5_0_12.htm"
                                    << "V2.5.0-12";
        QTest::newRow("two parts") << "1_2.htm"
                                   << "V1-2";
        QTest::newRow("no underscore") << "notes.htm"
                                       << "Vnotes";
        QTest::newRow("every .htm removed") << "1_2.htm.htm"
                                            << "V1-2";
        QTest::newRow("capitals stay") << "3_02_1.HTM"
                                       << "V3.02-1.HTM";
        QTest::newRow("only the extension") << ".htm"
                                            << "V";
    }

    void versionTexts()
    {
        QFETCH(QString, name);
        QFETCH(QString, version);
        QCOMPARE(quorixArchive::versionTextOf(name), version);
    }

    void packageVersionFromFirstHtm()
    {
        // An empty folder gives an empty text.
        QCOMPARE(quorixArchive::packageVersionText(folder), QString());
        QVERIFY(testFolders::writeFile(tmp.filePath("9_9_9.htm"), "x"));
        // The only .htm is a link to a file outside, and readme.txt is no .htm, so no version is
        // found.
        QVERIFY(QFile::link(tmp.filePath("9_9_9.htm"), folder + "9_9_9.htm"));
        QVERIFY(testFolders::writeFile(folder + "readme.txt", "x"));
        QCOMPARE(quorixArchive::packageVersionText(folder), QString()); // a link does not count

        QVERIFY(testFolders::writeFile(folder + "2_5_0_12.htm", "x"));
        QVERIFY(testFolders::writeFile(folder + "1_0_0.htm", "x"));
        // Which file is first depends on listFolder's order, so the expected text takes the first
        // regular .htm from that same listing rather than assuming an order.
        QString first;
        for (const nativeFileSystem::entry& e : nativeFileSystem::listFolder(folder, {"*.htm"}))
            if (e.kind == nativeFileSystem::EntryKind::File && first.isEmpty())
                first = e.name;
        QCOMPARE(quorixArchive::packageVersionText(folder), quorixArchive::versionTextOf(first));
    }

    void packageRecordFilled()
    {
        const updateFileInfoStruct record =
            quorixArchive::packageRecord(QStringLiteral("/media/E//upd(2).quf"), QStringLiteral("V3.02-1"));
        // The double slash in the given path is collapsed to one.
        QCOMPARE(record.filePath, QStringLiteral("/media/E/upd(2).quf"));
        QCOMPARE(record.deviceType, QStringLiteral("Update Quorix"));
        QCOMPARE(record.fullVersionName, QStringLiteral("V3.02-1"));
        // Fields not derived from the path or the version text stay empty, and the four numbers
        // are compared as one sum.
        QVERIFY(record.periphCode.isEmpty() && record.fileHash.isEmpty());
        QCOMPARE(record.periphIndex + record.version + record.versionIndex + record.versionSubIndex, 0);
    }
};

TILLVANE_GUILESS_TEST_MAIN(TestQuorixArchive)
#include "TestQuorixArchive.moc"
