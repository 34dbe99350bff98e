/*
 * Checks the manager's listing rules as plain functions on names and on real folders built by a
 * fresh stickFixture per test. Pure string rules (job file names, records, tab captions, date
 * texts, companion paths, path equality) are table-driven, while set listing, odd byte names,
 * links and creation times use files the fixture makes under its root. The results of each rule
 * are compared by file name only, through namesOf, so the order the listing returns does not
 * matter.
 */
#include "manager/rules/stickListingRules.h"

#include "platform/nativeFileSystem.h"

#include "support/baseTestMain.h"
#include "support/stickFixture.h"

#include <QLocale>
#include <QTemporaryDir>

using namespace stickListingRules;

namespace {
// Keeps the text after the last '/', shown through displayName, and sorts; a path with no '/'
// gives lastIndexOf -1, so the whole string is kept.
QStringList namesOf(const QStringList& paths)
{
    QStringList names;
    for (const QString& path : paths)
        names << nativeFileSystem::displayName(path.mid(path.lastIndexOf(QLatin1Char('/')) + 1));
    names.sort();
    return names;
}
} // namespace

// The manager's listing rules on real folders, without a window.
class TestStickListingRules : public QObject
{
    Q_OBJECT
private:
    // Rebuilt in init and dropped in cleanup, so each test slot starts from a root holding only
    // the "shape" folder.
    std::unique_ptr<stickFixture> stick;

private Q_SLOTS:
    void init()
    {
        stick = std::make_unique<stickFixture>();
        // The set tests put their files under "shape/", so the folder must exist before any slot
        // runs.
        QVERIFY(stick->addFolder(QStringLiteral("shape")));
    }
    void cleanup() { stick.reset(); }

    void qmfNames_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("serial");
        QTest::addColumn<QDateTime>("date");
        QTest::newRow("full") << "filesCollection_8001234_25122020_1530.qmf"
                              << "8001234" << QDateTime(QDate(2020, 12, 25), QTime(15, 30));
        QTest::newRow("sent") << "TRANSFERED_filesCollection_8001234_25122020_1530.qmf"
                              << "8001234" << QDateTime(QDate(2020, 12, 25), QTime(15, 30));
        QTest::newRow("extra parts ignored") << "filesCollection_9_01022003_0405_x_y.qmf"
                                             << "9" << QDateTime(QDate(2003, 2, 1), QTime(4, 5));
        // Three parts still set a serial, here the first part, but give no date.
        QTest::newRow("three parts, no date") << "report_1_2.qmf"
                                              << "report" << QDateTime();
        // A bad month or hour still sets the serial from the second part; only the date stays
        // invalid.
        QTest::newRow("month 13") << "filesCollection_1_01132020_1200.qmf"
                                  << "1" << QDateTime();
        QTest::newRow("hour 24") << "filesCollection_1_01012020_2400.qmf"
                                 << "1" << QDateTime();
        // With two parts or fewer the serial is left as preset, which is why the test starts it at
        // "NULL".
        QTest::newRow("two parts") << "filesCollection_1_01012020.qmf"
                                   << "NULL" << QDateTime();
        QTest::newRow("one part") << "job.qmf"
                                  << "NULL" << QDateTime();
        QTest::newRow("empty") << ""
                               << "NULL" << QDateTime();
    }
    void qmfNames()
    {
        QFETCH(QString, fileName);
        QFETCH(QString, serial);
        QFETCH(QDateTime, date);
        qmfFileInfoStruct info;
        info.fileName = fileName;
        // The preset makes "left untouched" visible as the expected "NULL".
        info.serialNumber = QStringLiteral("NULL");
        getQmfInfoFromFileName(info);
        QCOMPARE(info.serialNumber, serial);
        QCOMPARE(info.exportDate.isValid(), date.isValid());
        if (date.isValid())
            QCOMPARE(info.exportDate, date);
    }

    // The record of a listed entry: the sent prefix leaves the name, the path keeps it.
    void jobCollectionRecords_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("listed");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("state");
        QTest::newRow("not sent") << "/m/S/filesCollection_1_25122020_1530.qmf" << true
                                  << "filesCollection_1_25122020_1530.qmf"
                                  << "no";
        QTest::newRow("sent") << "/m/S/TRANSFERED_filesCollection_1_25122020_1530.qmf" << true
                              << "filesCollection_1_25122020_1530.qmf"
                              << "yes";
        // A serial spelled NULL is refused like a name with too few parts, so the record is not
        // listed.
        QTest::newRow("serial NULL") << "/m/S/filesCollection_NULL_01012021_0900.qmf" << false << QString()
                                     << QString();
        QTest::newRow("two parts") << "/m/S/two_parts.qmf" << false << QString() << QString();
    }
    void jobCollectionRecords()
    {
        QFETCH(QString, path);
        QFETCH(bool, listed);
        QFETCH(QString, fileName);
        QFETCH(QString, state);
        qmfFileInfoStruct record;
        // The third argument is the state of a sent file and the fourth of one not sent; only the
        // return value is checked when the entry is refused.
        QCOMPARE(jobCollectionRecord(path, QStringLiteral("yes"), QStringLiteral("no"), record), listed);
        if (!listed)
            return;
        QCOMPARE(record.fileName, fileName);
        // The paths need not exist: the record is built from the string alone, and the full path,
        // prefix included, is kept.
        QCOMPARE(record.filePath, path);
        QCOMPARE(record.exportState, state);
    }

    void captions_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("caption");
        // Each '|' of the title becomes a line break and '#' is replaced by the count; 0 and 1
        // take the singular text, 2 and more the plural, e.g. 12 gives "12 files".
        QTest::newRow("0") << 0 << "Jobs done\n(Qmf)\n0 file";
        QTest::newRow("1") << 1 << "Jobs done\n(Qmf)\n1 file";
        QTest::newRow("2") << 2 << "Jobs done\n(Qmf)\n2 files";
        QTest::newRow("12") << 12 << "Jobs done\n(Qmf)\n12 files";
    }
    void captions()
    {
        QFETCH(int, count);
        QFETCH(QString, caption);
        QCOMPARE(buildTabCaption(QStringLiteral("Jobs done|(Qmf)"), count, QStringLiteral("# file"),
                                 QStringLiteral("# files")),
                 caption);
    }

    void dateTexts()
    {
        const QDateTime christmas(QDate(2020, 12, 25), QTime(15, 30, 42));
        // The short text drops the seconds: 15:30:42 shows as 15:30.
        QCOMPARE(shortDateText(christmas), QStringLiteral("25/12/2020 - 15:30"));
        QCOMPARE(longDateText(christmas),
                 QLocale::system().toString(christmas, QStringLiteral("dddd d MMMM yyyy, hh:mm")));
        // An invalid date gives an empty text in both forms.
        QCOMPARE(shortDateText(QDateTime()), QString());
        QCOMPARE(longDateText(QDateTime()), QString());
    }

    // Companion names come from the file name only: a folder holding ".shp" stays as it is.
    void shapeCompanions_data()
    {
        QTest::addColumn<QString>("shp");
        QTest::addColumn<QString>("shx");
        QTest::newRow("plain") << "/m/S/shape/FIELD.shp"
                               << "/m/S/shape/FIELD.shx";
        QTest::newRow("folder with .shp") << "/m/maps.shp.d/shape/FIELD.shp"
                                          << "/m/maps.shp.d/shape/FIELD.shx";
        // The extension is matched case-sensitively, so ".SHP" is not replaced and the companion
        // path equals the file itself.
        QTest::newRow("capital extension") << "/m/S/shape/FIELD.SHP"
                                           << "/m/S/shape/FIELD.SHP";
        // Every ".shp" in the file name is replaced, not only the last one.
        QTest::newRow("twice in the name") << "/m/S/a.shp.b.shp"
                                           << "/m/S/a.shx.b.shx";
    }
    void shapeCompanions()
    {
        QFETCH(QString, shp);
        QFETCH(QString, shx);
        QCOMPARE(shapeCompanionPath(shp, QStringLiteral(".shx")), shx);
    }

    void completeSetsOnly()
    {
        QVERIFY(stick->addShapeSet(QStringLiteral("shape/FULL.shp")));
        QVERIFY(stick->addShapeSet(QStringLiteral("shape/NO_DBF.shp"), {QStringLiteral(".shx")}));
        // ALONE.SHP, made with no companions, is still listed; this matches the capital case
        // above, where its companion paths are the file itself.
        QVERIFY(stick->addShapeSet(QStringLiteral("shape/ALONE.SHP"), {}));
        // A folder named like a set, with real companion files beside it, counts only when folders
        // are asked for.
        QVERIFY(stick->addFolder(QStringLiteral("shape/DIR.shp")));
        QVERIFY(stick->addFile(QStringLiteral("shape/DIR.shx")));
        QVERIFY(stick->addFile(QStringLiteral("shape/DIR.dbf")));
        const QString shape = stick->path(QStringLiteral("shape/"));
        // NO_DBF.shp, made with only a .shx beside it, is never listed.
        QCOMPARE(namesOf(completeShapeSets(stick->root(), shape, entryKinds::Files)),
                 QStringList({"ALONE.SHP", "FULL.shp"}));
        QCOMPARE(namesOf(completeShapeSets(stick->root(), shape, entryKinds::FilesAndFolders)),
                 QStringList({"ALONE.SHP", "DIR.shp", "FULL.shp"}));
    }

    // A stick mounted under a name with ".shp" in it (a label "MAPS.SHP.D") keeps its sets.
    void setsBelowAFolderNamedShp()
    {
        QTemporaryDir media;
        // The fixture root is put below a folder whose name holds ".shp", so only the file names
        // in it may be rewritten.
        stickFixture dotted(media.path() + QStringLiteral("/maps.shp.d/"));
        QVERIFY(dotted.addShapeSet(QStringLiteral("shape/FIELD.shp")));
        // The folder is passed with no trailing slash here, while other tests pass "shape/"; both
        // forms must work.
        QCOMPARE(namesOf(completeShapeSets(dotted.root(), dotted.path(QStringLiteral("shape")),
                                           entryKinds::Files)),
                 QStringList({"FIELD.shp"}));
    }

    // Names that are not UTF-8 are listed by their bytes and found again by their paths.
    void namesByTheirBytes()
    {
        // 0xE9 alone is not valid UTF-8, so these names cannot be read as plain text.
        QVERIFY(stick->addFileByBytes("caf\xe9.LIC", "l"));
        QVERIFY(stick->addFileByBytes("filesCollection_\xe9t\xe9_25122020_1530.qmf", "q"));
        for (const char* extension : {".shp", ".shx", ".dbf"})
            QVERIFY(stick->addFileByBytes(QByteArray("shape/champ_\xe9") + extension, "s"));

        const QStringList licences =
            listEntries(stick->root(), stick->root(), {QStringLiteral("*.LIC")}, entryKinds::FilesAndFolders);
        QCOMPARE(namesOf(licences), QStringList({QString::fromUtf8("café.LIC")}));
        // Encoding the listed path gives back the exact bytes on disk, so the entry can be opened
        // again.
        QCOMPARE(nativeFileSystem::encodeName(licences.first()),
                 QFile::encodeName(stick->root()) + "caf\xe9.LIC");

        const QStringList jobs =
            listEntries(stick->root(), stick->root(), {QStringLiteral("*.qmf")}, entryKinds::FilesAndFolders);
        QCOMPARE(jobs.size(), 1);
        qmfFileInfoStruct record;
        QVERIFY(jobCollectionRecord(jobs.first(), QStringLiteral("yes"), QStringLiteral("no"), record));
        // The serial keeps the undecodable bytes; displayName turns them into the shown text.
        QCOMPARE(nativeFileSystem::displayName(record.serialNumber), QString::fromUtf8("été"));
        // The record's path still names the real file, checked through fileStatus.
        QCOMPARE(nativeFileSystem::fileStatus(record.filePath).kind, nativeFileSystem::EntryKind::File);

        const QStringList sets =
            completeShapeSets(stick->root(), stick->path(QStringLiteral("shape/")), entryKinds::Files);
        QCOMPARE(namesOf(sets), QStringList({QString::fromUtf8("champ_é.shp")}));
    }

    // Links are never listed, and nothing is listed through a folder that is a link.
    void linksAreNotFollowed()
    {
        stickFixture away;
        QVERIFY(away.addShapeSet(QStringLiteral("FIELD.shp")));
        QVERIFY(away.addFile(QStringLiteral("job_1_2.qmf")));
        // The "localizedSpraying" folder on the stick is a link to another fixture that holds a
        // full set and a job file.
        QVERIFY(stick->addLink(QStringLiteral("localizedSpraying"), away.root()));
        QVERIFY(stick->addLink(QStringLiteral("linked_1_2.qmf"), away.path(QStringLiteral("job_1_2.qmf"))));
        QVERIFY(stick->addFile(QStringLiteral("real_1_2.qmf")));

        // Nothing is listed through the linked folder, though its target holds a complete set.
        QCOMPARE(completeShapeSets(stick->root(), stick->path(QStringLiteral("localizedSpraying/")),
                                   entryKinds::FilesAndFolders),
                 QStringList());
        // The linked job file is left out; only the real file is listed.
        QCOMPARE(namesOf(listEntries(stick->root(), stick->root(), {QStringLiteral("*.qmf")},
                                     entryKinds::FilesAndFolders)),
                 QStringList({"real_1_2.qmf"}));
    }

    void creationTimeFallsBackToTheLastChange()
    {
        const QDateTime stamp(QDate(2021, 3, 4), QTime(5, 6, 8));
        QVERIFY(stick->addFile(QStringLiteral("shape/A.shp"), "s", stamp));
        const nativeFileSystem::status status = nativeFileSystem::fileStatus(stick->path("shape/A.shp"));
        QCOMPARE(status.lastModified, stamp);
        // File systems that keep no birth time give an invalid one, and creationTime then falls
        // back to the last change.
        const QDateTime expected = status.birthTime.isValid() ? status.birthTime : stamp;
        QCOMPARE(creationTime(stick->path(QStringLiteral("shape/A.shp"))), expected);
        // A missing file gives an invalid time, not the fallback.
        QVERIFY(!creationTime(stick->path(QStringLiteral("shape/missing.shp"))).isValid());
    }

    void stickPaths_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<bool>("same");
        QTest::newRow("equal") << "/m/S/a.qmf"
                               << "/m/S/a.qmf" << true;
        // A backslash counts as a '/' when paths are compared.
        QTest::newRow("backslashes") << "/m/S\\a.qmf"
                                     << "/m/S/a.qmf" << true;
        // Case matters: "A.qmf" and "a.qmf" are different paths.
        QTest::newRow("case") << "/m/S/A.qmf"
                              << "/m/S/a.qmf" << false;
        // A path that merely starts with the other is not the same path.
        QTest::newRow("longer") << "/m/S/a.qmf"
                                << "/m/S/a.qmf2" << false;
    }
    void stickPaths()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(bool, same);
        QCOMPARE(sameStickPath(a, b), same);
    }
};

TILLVANE_GUILESS_TEST_MAIN(TestStickListingRules)
#include "TestStickListingRules.moc"
