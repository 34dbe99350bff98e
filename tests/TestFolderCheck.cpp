/*
 * Tests the folder-check helpers without a GUI. They decide which names in a folder are not yet
 * listed, which kinds a path below the stick's root belongs to, and which configured extension
 * claims a file name. They also read names from a real temporary folder. Only the last test
 * touches the disk; the others pass plain string lists.
 */
#include "manager/rules/folderCheck.h"

#include "platform/nativeFileSystem.h"
#include "support/baseTestMain.h"
#include "support/testFolders.h"

#include <QTemporaryDir>

// The watcher's folder checks: which names of a folder no row lists yet, and who takes each.
class TestFolderCheck : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void newNames_data()
    {
        QTest::addColumn<QStringList>("stick");
        QTest::addColumn<QStringList>("listed");
        QTest::addColumn<QStringList>("added");
        // The same set of names in any order gives nothing new.
        QTest::newRow("same names, same order")
            << QStringList{"a.qcf", "b.vrc"} << QStringList{"a.qcf", "b.vrc"} << QStringList();
        QTest::newRow("same names, other order")
            << QStringList{"b.vrc", "a.qcf"} << QStringList{"a.qcf", "b.vrc"} << QStringList();
        QTest::newRow("nothing on the stick") << QStringList() << QStringList{"a.qcf"} << QStringList();
        // New names come back in the stick's order, "z.qcf" before "m.vrc", and listed ones are
        // skipped.
        QTest::newRow("new names in the stick's order")
            << QStringList{"z.qcf", "a.qcf", "m.vrc"} << QStringList{"a.qcf"}
            << QStringList{"z.qcf", "m.vrc"};
        // A name listed twice is still just listed; only "n.qcf" is new.
        QTest::newRow("a name listed twice")
            << QStringList{"a.qcf", "n.qcf"} << QStringList{"a.qcf", "a.qcf"} << QStringList{"n.qcf"};
        // Names are compared case-sensitively, so "A.qcf" counts as new beside a listed "a.qcf".
        QTest::newRow("case counts") << QStringList{"A.qcf"} << QStringList{"a.qcf"} << QStringList{"A.qcf"};
    }

    void newNames()
    {
        QFETCH(QStringList, stick);
        QFETCH(QStringList, listed);
        QFETCH(QStringList, added);
        QCOMPARE(folderCheck::newNames(stick, listed), added);
    }

    // A file notice's path below the stick's root: which tabs (or the licence count) it may be in.
    void kindsOfNotice_data()
    {
        using folderCheck::noticeKind;
        QTest::addColumn<QString>("path");
        QTest::addColumn<QList<noticeKind>>("kinds");
        // Paths are relative to the stick's root, with no leading slash.
        QTest::newRow("Solvik configuration")
            << "sprayer/C.vrc" << QList<noticeKind>{noticeKind::Configuration};
        QTest::newRow("Solvik update") << "sprayer/version/U.vrc" << QList<noticeKind>{noticeKind::Update};
        QTest::newRow("Quorix export") << "sprayer/E.qcf" << QList<noticeKind>{noticeKind::Configuration};
        QTest::newRow("Quorix package") << "P.quf" << QList<noticeKind>{noticeKind::Update};
        QTest::newRow("job collection")
            << "filesCollection_1_01012020_0101.qmf" << QList<noticeKind>{noticeKind::JobCollection};
        QTest::newRow("licence") << "A.LIC" << QList<noticeKind>{noticeKind::Licence};
        // Listed in any case, so noticed in any case.
        QTest::newRow("licence in small letters") << "a.lic" << QList<noticeKind>{noticeKind::Licence};
        QTest::newRow("set in capitals") << "shape/F.SHP" << QList<noticeKind>{noticeKind::DoseModulation};
        QTest::newRow("job collection in capitals")
            << "filesCollection_1_01012020_0101.QMF" << QList<noticeKind>{noticeKind::JobCollection};
        // Extensions match in any case but folder names do not: "Sprayer/Version/U.VRC" is read as
        // a configuration, not an update.
        QTest::newRow("layout folders keep their case")
            << "Sprayer/Version/U.VRC" << QList<noticeKind>{noticeKind::Configuration};
        // A name containing both ".vrc" and ".qmf" gets only the configuration kind.
        QTest::newRow("the first kind wins") << "x.vrc.qmf" << QList<noticeKind>{noticeKind::Configuration};
        QTest::newRow("variable rate set") << "shape/F.shp" << QList<noticeKind>{noticeKind::DoseModulation};
        QTest::newRow("localized spraying set")
            << "localizedSpraying/F.shp" << QList<noticeKind>{noticeKind::LocalizedSpraying};
        // A shape set adds to another kind: "x.qmf.shp" under shape/ is both a job collection and
        // a dose-modulation set.
        QTest::newRow("a kind and a shape set")
            << "shape/x.qmf.shp" << QList<noticeKind>{noticeKind::JobCollection, noticeKind::DoseModulation};
        // Only the .shp file of a set is noticed; its .shx companion gets no kind.
        QTest::newRow("a shape companion") << "shape/F.shx" << QList<noticeKind>{};
    }

    void kindsOfNotice()
    {
        QFETCH(QString, path);
        QFETCH(QList<folderCheck::noticeKind>, kinds);
        QCOMPARE(folderCheck::kindsOfNotice(path), kinds);
    }

    void claimants_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("extensions");
        QTest::addColumn<QString>("claimant");
        const QStringList configuration{".vrc", ".qcf"};
        QTest::newRow("Solvik") << "conf.vrc" << configuration << ".vrc";
        QTest::newRow("Quorix") << "field.qcf" << configuration << ".qcf";
        // With two matches, the extension listed first claims the name, whatever its place in the
        // name.
        QTest::newRow("both: the first row wins") << "x.qcf.vrc" << configuration << ".vrc";
        // An extension anywhere in the name claims it, so "x.qcf.bak" still goes to ".qcf".
        QTest::newRow("contained, not only at the end") << "x.qcf.bak" << configuration << ".qcf";
        // Unlike kindsOfNotice, claiming is case-sensitive, and an empty result means no extension
        // claims the name.
        QTest::newRow("capitals: left alone") << "CONF.VRC" << configuration << "";
        QTest::newRow("root: package") << "upd.quf" << QStringList{".quf"} << ".quf";
        // With only ".quf" on offer, "job.qmf" is claimed by nothing.
        QTest::newRow("root: job collection left alone") << "job.qmf" << QStringList{".quf"} << "";
    }

    void claimants()
    {
        QFETCH(QString, name);
        QFETCH(QStringList, extensions);
        QFETCH(QString, claimant);
        QCOMPARE(folderCheck::claimantOf(name, extensions), claimant);
    }

    // Stick names: regular files matching a pattern without regard to case, by their bytes.
    void stickNamesOfAFolder()
    {
        QTemporaryDir tmp;
        QVERIFY(tmp.isValid());
        // The folder carries a trailing slash so file names can be appended to it directly.
        const QString folder = tmp.path() + QLatin1Char('/');
        QVERIFY(testFolders::writeFile(folder + "a.qcf"));
        // Matched by "*.qcf" despite its capitals, since patterns ignore case.
        QVERIFY(testFolders::writeFile(folder + "B.QCF"));
        QVERIFY(testFolders::writeFile(folder + "c.vrc"));
        // Matches no pattern, so it is not listed.
        QVERIFY(testFolders::writeFile(folder + "notes.txt"));
        // A folder named like a match is no regular file and is left out.
        QVERIFY(QDir().mkpath(folder + "d.qcf"));
        // A symbolic link to a listed file is left out too.
        QVERIFY(QFile::link(folder + "a.qcf", folder + "e.qcf"));
        // The name's bytes are not valid UTF-8; it is decoded and opened through the same native
        // helper, so listing by bytes must return this exact string.
        const QString latin1 = nativeFileSystem::decodeName("caf\xe9.qcf");
        QFile file;
        QVERIFY(nativeFileSystem::openFile(file, folder + latin1, QIODevice::WriteOnly));
        file.close();

        QStringList names = folderCheck::stickNames(folder, {"*.vrc", "*.qcf"});
        // Sorted because directory order is not fixed; the sort is case-sensitive, so "B.QCF"
        // comes before "a.qcf".
        names.sort();
        QCOMPARE(names, (QStringList{"B.QCF", "a.qcf", "c.vrc", latin1}));
        QVERIFY(nativeFileSystem::removeFile(folder + latin1));

        // listedNames keeps what follows the last slash, so a doubled slash does no harm and a
        // bare name stays as it is.
        QCOMPARE(folderCheck::listedNames({"/media/E/sprayer/a.qcf", "/media/E//upd.quf", "bare.vrc"}),
                 (QStringList{"a.qcf", "upd.quf", "bare.vrc"}));
    }
};

TILLVANE_GUILESS_TEST_MAIN(TestFolderCheck)
#include "TestFolderCheck.moc"
