#include "manager/archives/archiveChains.h"

#include "platform/nativeFileSystem.h"
#include "platform/tempTools.h"
#include "support/archiverStandIn.h"
#include "support/baseTestMain.h"
#include "support/byteNamedFiles.h"
#include "support/processCensus.h"
#include "support/quorixArchiveFixture.h"
#include "support/quorixChainDriver.h"
#include "support/smallVolume.h"
#include "support/stallMeter.h"
#include "support/testFolders.h"
#include "support/testSkips.h"

#include <QPointer>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QThread>

#include <limits>

using quorixArchive::ArchiveKind;
using quorixArchiveFixture::fingerprintOf;
using quorixArchiveFixture::member;
using quorixArchiveFixture::tarKind;
using quorixArchiveFixture::tarMember;
using outcome = quorixChainDriver::outcome;

namespace {
QDateTime nov5()
{
    return QDateTime(QDate(2020, 11, 5), QTime(8, 4), Qt::LocalTime);
}

// Every entry below the folder, with what it is, so that a test sees anything written or changed.
QStringList treeOf(const QString& folder, const QString& prefix = QString())
{
    QStringList tree;
    for (const nativeFileSystem::entry& e : nativeFileSystem::listFolder(folder)) {
        const QString path = folder + QLatin1Char('/') + e.name;
        const nativeFileSystem::status st = nativeFileSystem::fileStatus(path);
        tree << QStringLiteral("%1%2 %3 %4").arg(prefix, e.name).arg(int(e.kind)).arg(st.size);
        if (e.kind == nativeFileSystem::EntryKind::Folder)
            tree << treeOf(path, prefix + e.name + QLatin1Char('/'));
    }
    tree.sort();
    return tree;
}
} // namespace

// The unpacking chains with the real archiver on real folders: one folder per chain inside the
// temporary folder, awkward and hostile names and archives, the free space on the temporary volume, and
// chains that end however their steps end.
class TestArchiveChains : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir tmp;
    QString base;    // this test's folder
    QString temp;    // its temporary folder
    QString stick;   // its stick, with "sprayer/"
    QString outside; // a folder beside both, which nothing may touch
    archiveChains* chains = nullptr;
    quorixChainDriver* driver = nullptr;

    QString sprayer() const { return stick + QStringLiteral("sprayer/"); }

    outcome only() const
    {
        if (driver->outcomes.size() != 1)
            qWarning("%d outcomes", int(driver->outcomes.size()));
        return driver->outcomes.value(0);
    }

    // The stand-ins that hang, once the launcher has become them.
    static QList<processCensus::process> hungArchivers() { return processCensus::liveChildrenNamed("sleep"); }

    // Nothing but the tools and the chains' folders in the temporary folder, nothing new outside.
    void checkNothingLeaked(const QStringList& outsideBefore)
    {
        QCOMPARE(treeOf(outside), outsideBefore);
        for (const nativeFileSystem::entry& e : nativeFileSystem::listFolder(temp))
            QVERIFY2(e.kind == nativeFileSystem::EntryKind::Folder || tempTools::toolNames().contains(e.name),
                     qPrintable(e.name));
        QCOMPARE(chains->count(), 0);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(tmp.isValid());
        if (quorixArchiveFixture::archiver().isEmpty())
            TILLVANE_SKIP(testSkips::missing(QStringLiteral("7-Zip archiver (p7zip-full)")));
    }

    void init()
    {
        QString tag = QString::fromLatin1(QTest::currentTestFunction()) + QLatin1Char('-') +
                      QString::fromLatin1(QTest::currentDataTag());
        tag.replace(QLatin1Char('/'), QLatin1Char('_'));
        base = tmp.filePath(tag) + QLatin1Char('/');
        temp = base + QStringLiteral("temp/");
        stick = base + QStringLiteral("stick/");
        outside = base + QStringLiteral("outside");
        QVERIFY(QDir().mkpath(sprayer()));
        QVERIFY(testFolders::writeFile(outside + QStringLiteral("/x"), "untouched"));
        QVERIFY(tempTools::prepare(temp));
        chains = new archiveChains(this);
        chains->setTempPath(temp);
        driver = new quorixChainDriver(chains, this);
    }

    void cleanup()
    {
        delete driver;
        delete chains;
        // QTemporaryDir cannot remove a name that is not UTF-8.
        for (const nativeFileSystem::entry& e : nativeFileSystem::listFolder(sprayer()))
            if (nativeFileSystem::hasEscapedBytes(e.name))
                nativeFileSystem::removeFile(sprayer() + e.name);
    }

    // An export is unpacked into the temporary folder under its own name, read, and its folder
    // emptied; the chain then ends.
    void exportChain()
    {
        const QString archive = sprayer() + QStringLiteral("field 3.qcf");
        QVERIFY(quorixArchiveFixture::makeExport(archive, {{"a.bin", "alpha"}, {"b.bin", "beta"}}));
        const QString command = driver->startExport(archive);
        QCOMPARE(command, temp + "7za e \"" + archive + "\" -o\"" + temp + "field 3/\"");
        QVERIFY(chains->isRunning(archive));
        QVERIFY(driver->waitForAll());

        const outcome o = only();
        QCOMPARE(o.exitCode, 0);
        QCOMPARE(o.command, command);
        QCOMPARE(o.extractionFolder, temp + "field 3/");
        QCOMPARE(o.unpackedNames, (QStringList{"a.bin", "b.bin", "qcfInfo.txt"}));
        QVERIFY(o.sound);
        QCOMPARE(o.exportRecord.configurationFilePath, archive);
        QCOMPARE(o.exportRecord.serialNumber, QStringLiteral("SN1"));
        QCOMPARE(o.exportRecord.exportDate, nov5());
        QVERIFY(o.folderEmptied);
        QCOMPARE(nativeFileSystem::fileStatus(temp + "field 3").kind, nativeFileSystem::EntryKind::Missing);
        QCOMPARE(driver->ended.size(), 1);
        QCOMPARE(driver->ended.first().archivePath, archive);
        QVERIFY(!chains->isRunning(archive));
    }

    // No name changes what the archiver does: each export is unpacked alone, into a folder of its
    // own inside the temporary folder, and the command reads back into the chain's own paths.
    void awkwardNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<bool>("listed"); // the slot's ".qcf" rule lets it through
        QTest::newRow("blank and -o") << "my-old config.qcf"
                                      << "my-old config/" << true;
        QTest::newRow("quote and -o") << "a\" -o\"b.qcf"
                                      << "a_ -o_b/" << true;
        QTest::newRow("leading dash") << "-x.qcf"
                                      << "-x/" << true;
        QTest::newRow("wildcard") << "x*.qcf"
                                  << "x_/" << true;
        QTest::newRow("list file") << "@list.qcf"
                                   << "@list/" << true;
        QTest::newRow("only the extension") << ".qcf"
                                            << "unnamed/" << true;
        QTest::newRow("dot left") << "..qcf"
                                  << "unnamed/" << true;
        QTest::newRow("backslashes") << "..\\..\\x.qcf"
                                     << ".._.._x/" << true;
        QTest::newRow("a tool's name") << "7za.qcf"
                                       << "7za(2)/" << true;
        QTest::newRow("extension twice") << "x.qcf.qcf"
                                         << "x/" << true;
        QTest::newRow("capitals") << "My.QCF"
                                  << "My.QCF/" << false;
        QTest::newRow("not UTF-8") << nativeFileSystem::decodeName("caf\xe9.qcf") << "caf_/" << true;
    }

    void awkwardNames()
    {
        QFETCH(QString, name);
        QFETCH(QString, folder);
        QFETCH(bool, listed);
        // A neighbour that a wildcard would also take, with a serial of its own.
        QVERIFY(
            quorixArchiveFixture::makeExport(sprayer() + "xy.qcf", {{"n.bin", "neighbour"}}, "NEIGHBOUR"));
        const QString made = base + "made.7z";
        QVERIFY(quorixArchiveFixture::makeExport(made, {{"a.bin", "alpha"}}, "OWN"));
        const QString archive = sprayer() + name;
        QVERIFY(byteNamedFiles::rename(made, archive));
        const QStringList outsideBefore = treeOf(outside);

        const QString command = driver->startExport(archive);
        QString readArchive, readFolder;
        QVERIFY(quorixArchive::readUnpackCommand(command, &readArchive, &readFolder));
        QCOMPARE(readArchive, archive);
        QCOMPARE(readFolder, temp + folder);
        QVERIFY(driver->waitForAll());

        const outcome o = only();
        QCOMPARE(o.exitCode, 0);
        QCOMPARE(o.archivePath, archive);
        QCOMPARE(o.extractionFolder, temp + folder);
        QCOMPARE(o.unpackedNames, (QStringList{"a.bin", "qcfInfo.txt"}));
        QCOMPARE(o.sound, listed);
        if (listed) {
            QCOMPARE(o.exportRecord.serialNumber, QStringLiteral("OWN"));
            QCOMPARE(o.exportRecord.configurationFilePath, archive);
        }
        checkNothingLeaked(outsideBefore);
        QVERIFY(QFile::exists(temp + "7za"));
    }

    // A package: the outer gzip, then the inner tar into the same folder; the version from the
    // first ".htm", the record's path the package's own.
    void packageChain_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("startPath"); // as the chain is given it
        QTest::addColumn<QString>("htm");
        QTest::addColumn<QString>("version");
        QTest::newRow("listed") << "upd(1).quf"
                                << "upd(1).quf"
                                << "3_02_1.htm"
                                << "V3.02-1";
        QTest::newRow("root check's double slash") << "upd(2).quf"
                                                   << "/upd(2).quf"
                                                   << "2_5_0_12.htm"
                                                   << "V2.5.0-12";
        QTest::newRow("no .htm") << "bare.quf"
                                 << "bare.quf"
                                 << ""
                                 << "";
        QTest::newRow("extension twice") << "x.quf.quf"
                                         << "x.quf.quf"
                                         << "1_0.htm"
                                         << "V1-0";
    }

    void packageChain()
    {
        QFETCH(QString, name);
        QFETCH(QString, startPath);
        QFETCH(QString, htm);
        QFETCH(QString, version);
        QVERIFY(quorixArchiveFixture::makePackage(stick + name, {{"firmware.bin", "fw"}}, htm));
        driver->startPackage(stick + startPath);
        QVERIFY(driver->waitForAll());

        const outcome o = only();
        QCOMPARE(o.exitCode, 0);
        QCOMPARE(o.step, 2);
        QVERIFY(o.sound);
        QStringList names{"firmware.bin", "package.tar"};
        if (!htm.isEmpty())
            names << htm;
        names.sort();
        QCOMPARE(o.unpackedNames, names);
        QCOMPARE(o.packageRecord.filePath, stick + name);
        QCOMPARE(o.packageRecord.fullVersionName, version);
        QCOMPARE(o.packageRecord.deviceType, QStringLiteral("Update Quorix"));
        QVERIFY(o.folderEmptied);
        QCOMPARE(driver->ended.size(), 1);
        QCOMPARE(driver->ended.first().step, 2);
    }

    // An export a.qcf, a package a.quf and the same export again, all at once: three folders, and
    // each chain reads its own archive.
    void chainsNeverShareAFolder()
    {
        QVERIFY(quorixArchiveFixture::makeExport(sprayer() + "a.qcf", {{"e.bin", "export"}}, "EXPORT"));
        QVERIFY(quorixArchiveFixture::makePackage(stick + "a.quf", {{"p.bin", "package"}}, "4_5_6.htm"));
        driver->emptyFolders = false;
        QStringList folders;
        for (const QString& command :
             {driver->startExport(sprayer() + "a.qcf"), driver->startPackage(stick + "a.quf"),
              driver->startExport(sprayer() + "a.qcf")})
            folders << chains->chainOf(command)->extractionFolder;
        QCOMPARE(folders, (QStringList{temp + "a/", temp + "a(2)/", temp + "a(3)/"}));
        QVERIFY(chains->isRunning(stick + "a.quf"));
        QVERIFY(chains->isRunning(stick + "/sprayer/a.qcf"));
        QVERIFY(driver->waitForAll());

        QCOMPARE(driver->outcomes.size(), 3);
        for (const outcome& o : std::as_const(driver->outcomes)) {
            QVERIFY(o.sound);
            if (o.archivePath.endsWith(".qcf")) {
                QCOMPARE(o.exportRecord.serialNumber, QStringLiteral("EXPORT"));
                QCOMPARE(o.unpackedNames, (QStringList{"e.bin", "qcfInfo.txt"}));
            } else {
                QCOMPARE(o.packageRecord.fullVersionName, QStringLiteral("V4.5-6"));
            }
        }
        QVERIFY(!chains->isRunning(sprayer() + "a.qcf"));

        // Once they have ended the name is free again, and what a stopped chain left is cleared.
        QVERIFY(testFolders::writeFile(temp + "a/9_9_9.htm", "stale"));
        QVERIFY(quorixArchiveFixture::makePackage(stick + "a.quf", {{"p.bin", "package"}}, "1_0.htm"));
        driver->outcomes.clear();
        driver->startPackage(stick + "a.quf");
        QVERIFY(driver->waitForAll());
        QCOMPARE(only().extractionFolder, temp + "a/");
        QCOMPARE(only().packageRecord.fullVersionName, QStringLiteral("V1-0"));
    }

    // Hostile archives: a clear end, no row, nothing outside the extraction folder read or
    // written, and no wait for an answer.
    void hostileArchives_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("package");
        QTest::addColumn<int>("failingStep"); // 0: the chain runs to its end
        QTest::addColumn<bool>("sound");
        QTest::newRow("encrypted content") << "encrypted" << false << 1 << false;
        QTest::newRow("encrypted names") << "encrypted names" << false << 1 << false;
        QTest::newRow("encrypted zip") << "encrypted zip" << false << 1 << false;
        QTest::newRow("truncated") << "truncated" << false << 1 << false;
        QTest::newRow("zero bytes") << "empty" << false << 1 << false;
        QTest::newRow("text named .qcf") << "text" << false << 1 << false;
        QTest::newRow("links out of the folder") << "links out" << false << 1 << false;
        QTest::newRow("hard link out") << "hard link out" << false << 1 << false;
        QTest::newRow("link inside, named by F#") << "link inside" << false << 0 << false;
        QTest::newRow("same name twice, last one checked") << "twice last" << false << 0 << true;
        QTest::newRow("same name twice, first one checked") << "twice first" << false << 0 << false;
        QTest::newRow("package with a link out") << "package link" << true << 2 << false;
        QTest::newRow("package without a tar inside") << "package no tar" << true << 2 << false;
    }

    void hostileArchives()
    {
        QFETCH(QString, kind);
        QFETCH(bool, package);
        QFETCH(int, failingStep);
        QFETCH(bool, sound);
        const QString archive = package ? QString(stick + "evil.quf")
                                        : QString(sprayer() + (kind == "text" ? ".qcf" : "evil.qcf"));
        const QList<member> files{{"a.bin", "alpha"}};
        const QByteArray info = quorixArchiveFixture::qcfInfoFor(files, "EVIL", "01-02-2003-04-05");
        const QString climb = "../../" + QFileInfo(QDir::cleanPath(outside)).fileName() + "/x";
        if (kind == "encrypted")
            QVERIFY(quorixArchiveFixture::makeExport(archive, files, "EVIL", "", "7z", "secret"));
        if (kind == "encrypted names")
            QVERIFY(quorixArchiveFixture::makeExport(archive, files, "EVIL", "", "7z", "secret", true));
        if (kind == "encrypted zip")
            QVERIFY(quorixArchiveFixture::makeExport(archive, files, "EVIL", "", "zip", "secret"));
        if (kind == "truncated") {
            QVERIFY(quorixArchiveFixture::makeExport(archive, {{"big.bin", QByteArray(100000, 'x')}}));
            QVERIFY(QFile::resize(archive, QFileInfo(archive).size() / 2));
        }
        if (kind == "empty")
            QVERIFY(testFolders::writeFile(archive));
        if (kind == "text")
            QVERIFY(testFolders::writeFile(archive, "S#NOT AN ARCHIVE\n"));
        if (kind == "links out")
            QVERIFY(testFolders::writeFile(
                archive, quorixArchiveFixture::tarOf({{"qcfInfo", info},
                                                      {"a.bin", "alpha"},
                                                      {"passwd", {}, tarKind::SymbolicLink, "/etc/passwd"},
                                                      {"x", {}, tarKind::SymbolicLink, climb}})));
        if (kind == "hard link out")
            QVERIFY(testFolders::writeFile(
                archive,
                quorixArchiveFixture::tarOf(
                    {{"qcfInfo", info}, {"a.bin", "alpha"}, {"x", {}, tarKind::HardLink, outside + "/x"}})));
        if (kind == "link inside")
            QVERIFY(testFolders::writeFile(
                archive, quorixArchiveFixture::tarOf(
                             {{"qcfInfo", "F#alias.bin\nC#" + fingerprintOf("alpha").toLatin1() + "\n"},
                              {"a.bin", "alpha"},
                              {"alias.bin", {}, tarKind::SymbolicLink, "a.bin"}})));
        if (kind.startsWith("twice")) {
            const QByteArray checked = kind == "twice last" ? "two" : "one";
            QVERIFY(quorixArchiveFixture::makeArchive(
                archive,
                {{"qcfInfo", "F#same.txt\nC#" + fingerprintOf(checked).toLatin1() + "\n"},
                 {"d1/same.txt", "one"},
                 {"d2/same.txt", "two"}},
                "tar"));
        }
        if (kind == "package link")
            QVERIFY(quorixArchiveFixture::makePackage(archive, {{"x", {}, tarKind::SymbolicLink, climb}},
                                                      "1_0.htm"));
        if (kind == "package no tar")
            QVERIFY(quorixArchiveFixture::makeGzip(archive, "plain text, no tar", "package.tar"));
        const QStringList outsideBefore = treeOf(outside);

        if (package)
            driver->startPackage(archive);
        else
            driver->startExport(archive);
        QVERIFY(driver->waitForAll(30000));

        const outcome o = only();
        if (failingStep == 0) {
            QCOMPARE(o.exitCode, 0);
        } else {
            QVERIFY2(o.exitCode != 0, qPrintable(o.command));
            QCOMPARE(o.step, failingStep);
        }
        QCOMPARE(o.sound, sound);
        QCOMPARE(testFolders::readFile(outside + "/x"), QByteArray("untouched"));
        checkNothingLeaked(outsideBefore);
        // What the archiver made of the links stays inside the folder.
        for (const QString& name : o.unpackedNames) {
            const QString path = o.extractionFolder + name;
            if (nativeFileSystem::fileStatus(path).kind == nativeFileSystem::EntryKind::Link)
                QVERIFY2(!QFileInfo(path).exists() || QFileInfo(path).canonicalFilePath().startsWith(
                                                          QFileInfo(o.extractionFolder).canonicalFilePath()),
                         qPrintable(path));
        }
    }

    // No archive fills the temporary folder's volume: one file stops at the free space there was when
    // its step began, many files together are stopped when the volume falls below its reserve,
    // and the chain ends either way with its folder gone.
    void freeSpaceOnTheTemporaryVolume_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("exitCode");
        QTest::newRow("one file larger than the volume") << "large" << 2;
        QTest::newRow("gzip states less than it holds") << "liar" << 2;
        QTest::newRow("files that together exceed the volume") << "many" << int(archiveChains::NoFreeSpace);
        QTest::newRow("fits") << "small" << 0;
    }

    void freeSpaceOnTheTemporaryVolume()
    {
        QFETCH(QString, kind);
        QFETCH(int, exitCode);
        smallVolume volume(8);
        if (!volume.isValid())
            TILLVANE_SKIP(volume.unavailable());
        temp = volume.path() + "TillvaneTemp/";
        QVERIFY(tempTools::prepare(temp));
        chains->setTempPath(temp);
        const qint64 reserve = freeSpaceGuard::reserveOf(volume.totalBytes());

        const QString archive = stick + kind + (kind == "many" ? ".qcf" : ".quf");
        if (kind == "large")
            QVERIFY(quorixArchiveFixture::makeZeroGzip(archive, 20 * 1024 * 1024));
        if (kind == "liar")
            QVERIFY(quorixArchiveFixture::makeZeroGzip(archive, 20 * 1024 * 1024, 1000));
        if (kind == "many") {
            QList<member> files;
            for (int i = 0; i < 40; ++i)
                files << member{QStringLiteral("part%1.bin").arg(i), QByteArray(256 * 1024, char(i))};
            QVERIFY(quorixArchiveFixture::makeExport(archive, files));
        }
        if (kind == "small")
            QVERIFY(quorixArchiveFixture::makePackage(archive, {{"fw.bin", QByteArray(1024 * 1024, 'f')}},
                                                      "1_0.htm"));
        // The least free space seen while the chain runs, read as often as the event loop turns.
        qint64 leastFree = volume.freeBytes();
        QTimer sampler;
        connect(&sampler, &QTimer::timeout, this, [&] { leastFree = qMin(leastFree, volume.freeBytes()); });
        sampler.start(0);
        qint64 freeAtEnd = -1;
        connect(chains, &archiveChains::chainEnded, this, [&] { freeAtEnd = volume.freeBytes(); });
        if (kind == "many")
            driver->startExport(archive);
        else
            driver->startPackage(archive);
        QVERIFY(driver->waitForAll());
        sampler.stop();

        const outcome o = only();
        QCOMPARE(o.exitCode, exitCode);
        QCOMPARE(o.step, exitCode == 0 ? 2 : 1);
        // Never full; the reserve itself is what an archiver may still write while it is stopped.
        QVERIFY2(leastFree > 0, qPrintable(QString::number(leastFree)));
        // The folder goes with the chain, whatever stopped it.
        QCOMPARE(nativeFileSystem::fileStatus(o.extractionFolder).kind, nativeFileSystem::EntryKind::Missing);
        QVERIFY(freeAtEnd >= reserve);
    }

    // Several chains at once on a small volume: the one that has written most is stopped when the
    // volume falls below its line, and the other, still writing then, goes on to its end.
    void largestWriterIsStoppedForFreeSpace()
    {
        smallVolume volume(8);
        QVERIFY2(volume.isValid(), "cannot mount a small volume here (needs root for a tmpfs, or fusefat)");
        temp = volume.path() + "TillvaneTemp/";
        QVERIFY(tempTools::prepare(temp));
        chains->setTempPath(temp);
        // Together more than the free space above the line; the smaller fits alone.
        QList<member> large, small;
        for (int i = 0; i < 40; ++i)
            large << member{QStringLiteral("part%1.bin").arg(i), QByteArray(256 * 1024, char(i))};
        for (int i = 0; i < 8; ++i)
            small << member{QStringLiteral("part%1.bin").arg(i), QByteArray(256 * 1024, char(i + 100))};
        QVERIFY(quorixArchiveFixture::makeExport(stick + "large.qcf", large, "LARGE"));
        QVERIFY(quorixArchiveFixture::makeExport(stick + "small.qcf", small, "SMALL"));
        qint64 leastFree = volume.freeBytes();
        QTimer sampler;
        connect(&sampler, &QTimer::timeout, this, [&] { leastFree = qMin(leastFree, volume.freeBytes()); });
        sampler.start(0);
        driver->startExport(stick + "large.qcf");
        driver->startExport(stick + "small.qcf");
        QVERIFY(driver->waitForAll());
        sampler.stop();

        QCOMPARE(driver->outcomes.size(), 2);
        for (const outcome& o : std::as_const(driver->outcomes)) {
            if (o.archivePath.endsWith("large.qcf")) {
                QCOMPARE(o.exitCode, int(archiveChains::NoFreeSpace));
            } else {
                QCOMPARE(o.exitCode, 0);
                QVERIFY(o.sound);
                QCOMPARE(o.exportRecord.serialNumber, QStringLiteral("SMALL"));
            }
        }
        QVERIFY2(leastFree > 0, qPrintable(QString::number(leastFree)));
        checkNothingLeaked(treeOf(outside));
    }

    // The reserve grows with the volume, within bounds: a fairly full large disk still unpacks.
    void reserveOfAVolume_data()
    {
        QTest::addColumn<qint64>("total");
        QTest::addColumn<qint64>("reserve");
        const qint64 mib = 1024 * 1024;
        QTest::newRow("small RAM disk") << 8 * mib << mib;
        QTest::newRow("a twentieth") << 1000 * mib << 50 * mib;
        QTest::newRow("large disk") << 252 * 1024 * mib << 256 * mib;
    }
    void reserveOfAVolume()
    {
        QFETCH(qint64, total);
        QFETCH(qint64, reserve);
        QCOMPARE(freeSpaceGuard::reserveOf(total), reserve);
    }

    // A chain whose archiver cannot run still ends, through its slot, with its queue entry.
    void archiverThatCannotRun_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("no launcher") << "missing";
        QTest::newRow("a stranger in the launcher's place") << "stranger";
        QTest::newRow("temporary folder mounted noexec") << "noexec";
    }

    void archiverThatCannotRun()
    {
        QFETCH(QString, kind);
        std::unique_ptr<smallVolume> volume;
        if (kind == "noexec") {
            volume = std::make_unique<smallVolume>(8, true);
            if (!volume->isValid())
                TILLVANE_SKIP(volume->unavailable());
            temp = volume->path() + "TillvaneTemp/";
            QVERIFY(tempTools::prepare(temp));
            chains->setTempPath(temp);
        }
        if (kind == "missing")
            QVERIFY(nativeFileSystem::removeFile(temp + "7za"));
        if (kind == "stranger") {
            QVERIFY(nativeFileSystem::removeFile(temp + "7za"));
            QVERIFY(QFile::link("/bin/true", temp + "7za"));
        }
        QVERIFY(quorixArchiveFixture::makePackage(stick + "upd.quf", {}, "1_0.htm"));
        QObject queueEntry;
        int reports = 0, code = 0;
        chains->startUnpack(
            stick + "upd.quf", ArchiveKind::Package, this,
            [&](int exitCode, const QString&) {
                ++reports;
                code = exitCode;
            },
            &queueEntry);
        QSignalSpy ended(chains, &archiveChains::chainEnded);
        QVERIFY(ended.wait(20000));
        QCOMPARE(reports, 1);
        QCOMPARE(code, int(archiveChains::CannotStart));
        QCOMPARE(ended.first().first().value<archiveChain>().queueEntry, &queueEntry);
        QCOMPARE(chains->count(), 0);
    }

    // The stick goes while chains run: each ends, and a package read from the temporary folder
    // keeps its path on the stick.
    void stickGoneWhileRunning()
    {
        QVERIFY(quorixArchiveFixture::makeExport(sprayer() + "gone.qcf", {{"a.bin", "alpha"}}));
        driver->startExport(sprayer() + "gone.qcf");
        QVERIFY(QFile::remove(sprayer() + "gone.qcf"));
        QVERIFY(driver->waitForAll());
        QVERIFY(only().exitCode != 0);

        QVERIFY(quorixArchiveFixture::makePackage(stick + "upd.quf", {}, "7_1.htm"));
        QString inner;
        QString filePath;
        chains->startUnpack(
            stick + "upd.quf", ArchiveKind::Package, this, [&](int exitCode, const QString& command) {
                QCOMPARE(exitCode, 0);
                QVERIFY(QDir(stick).removeRecursively());
                inner =
                    chains->startInnerUnpack(command, this, [&](int innerCode, const QString& innerCommand) {
                        QCOMPARE(innerCode, 0);
                        const archiveChain* chain = chains->chainOf(innerCommand);
                        filePath = quorixArchive::packageRecord(
                                       chain->archivePath,
                                       quorixArchive::packageVersionText(chain->extractionFolder))
                                       .filePath;
                    });
            });
        QTRY_COMPARE_WITH_TIMEOUT(chains->count(), 0, 30000);
        QCOMPARE(inner, temp + "7za e \"" + temp + "upd/\" -o\"" + temp + "upd/\"");
        QCOMPARE(filePath, stick + "upd.quf");
    }

    // A receiver that is gone gets no call; its chain ends all the same.
    void receiverGone()
    {
        QVERIFY(quorixArchiveFixture::makeExport(sprayer() + "a.qcf", {}));
        auto* receiver = new QObject;
        bool called = false;
        chains->startUnpack(sprayer() + "a.qcf", ArchiveKind::Export, receiver,
                            [&](int, const QString&) { called = true; });
        delete receiver;
        QSignalSpy ended(chains, &archiveChains::chainEnded);
        QVERIFY(ended.wait(20000));
        QVERIFY(!called);
    }

    // Without a usable temporary folder no chain runs, and none ever empties anything.
    void unusableTemporaryFolder()
    {
        const QString target = base + "elsewhere/";
        QVERIFY(testFolders::writeFile(target + "a/kept.txt", "kept"));
        QVERIFY(QDir(temp).removeRecursively());
        QVERIFY(QFile::link(target.chopped(1), temp.chopped(1)));
        QVERIFY(quorixArchiveFixture::makeExport(sprayer() + "a.qcf", {}));
        int code = 0;
        QString reported;
        chains->startUnpack(sprayer() + "a.qcf", ArchiveKind::Export, this,
                            [&](int exitCode, const QString& command) {
                                code = exitCode;
                                reported = command;
                                QVERIFY(!chains->emptyExtractionFolder(command));
                            });
        QTRY_COMPARE_WITH_TIMEOUT(chains->count(), 0, 10000);
        QCOMPARE(code, int(archiveChains::NoFolder));
        QCOMPARE(testFolders::readFile(target + "a/kept.txt"), QByteArray("kept"));
        QVERIFY(!chains->emptyExtractionFolder(reported));
        QVERIFY(!chains->emptyExtractionFolder(QStringLiteral("anything")));
        QVERIFY(
            chains->startInnerUnpack(QStringLiteral("anything"), this, [](int, const QString&) {}).isEmpty());
    }

    // The time limit of a step: a minute, and a second for every 128 KiB of the archive.
    void stepLimit_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<qint64>("limitMs");
        QTest::newRow("size not known") << qint64(-1) << qint64(60000);
        QTest::newRow("empty") << qint64(0) << qint64(60000);
        QTest::newRow("an export") << qint64(12 * 1024) << qint64(60093);
        QTest::newRow("128 KiB") << qint64(128 * 1024) << qint64(61000);
        QTest::newRow("a 100 MiB package") << qint64(100) * 1024 * 1024 << qint64(860000);
        QTest::newRow("4 GiB") << qint64(4) * 1024 * 1024 * 1024 << qint64(32828000);
        QTest::newRow("absurd") << std::numeric_limits<qint64>::max()
                                << qint64(60000) + (qint64(1) << 50) / 131072 * 1000;
    }
    void stepLimit()
    {
        QFETCH(qint64, bytes);
        QFETCH(qint64, limitMs);
        QCOMPARE(archiveChains::stepLimitMs(bytes), limitMs);
    }

    // A step whose archiver never ends is stopped at its limit, which a large archive lengthens:
    // its chain ends through its slot with TimedOut, gives nothing, and leaves neither a folder
    // nor an archiver behind.
    void hungStepIsStoppedAtItsLimit_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<double>("scale");
        QTest::newRow("an export's only step") << "export" << 0.01;
        QTest::newRow("a package's inner layer") << "package" << 0.01;
        // 25 MiB: 200 s more than the minute, here 400 ms more than 120 ms.
        QTest::newRow("a large export") << "large" << 0.002;
    }
    void hungStepIsStoppedAtItsLimit()
    {
        QFETCH(QString, kind);
        QFETCH(double, scale);
        const bool package = kind == "package";
        const QString archive = package ? QString(stick + "upd.quf") : QString(sprayer() + "hung.qcf");
        if (package)
            QVERIFY(quorixArchiveFixture::makePackage(archive, {{"fw.bin", "fw"}}, "1_0.htm"));
        else
            QVERIFY(quorixArchiveFixture::makeExport(archive, {{"a.bin", "alpha"}}));
        // The stand-in never reads it: only its size counts.
        if (kind == "large")
            QVERIFY(QFile::resize(archive, 25 << 20));
        const qint64 archiveBytes = package ? -1 : QFileInfo(archive).size();
        const QStringList outsideBefore = treeOf(outside);
        archiverStandIn standIn(package ? archiverStandIn::hangsOnInnerLayer() : archiverStandIn::hangs());
        QVERIFY(standIn.isValid());
        archiveChains::setStepLimitScale(scale);
        const auto restore = qScopeGuard([] { archiveChains::setStepLimitScale(1.0); });

        QElapsedTimer clock;
        clock.start();
        if (package)
            driver->startPackage(archive);
        else
            driver->startExport(archive);
        QList<processCensus::process> archivers;
        QTRY_VERIFY_WITH_TIMEOUT(chains->count() == 0 || !(archivers = hungArchivers()).isEmpty(), 20000);
        QVERIFY(driver->waitForAll(30000));

        const outcome o = only();
        QCOMPARE(o.exitCode, int(archiveChains::TimedOut));
        QCOMPARE(o.step, package ? 2 : 1);
        QVERIFY(!o.sound);
        // Not before its limit, and not long after it.
        const qint64 limit = qint64(archiveChains::stepLimitMs(archiveBytes) * scale);
        QVERIFY2(clock.elapsed() >= limit && clock.elapsed() < 20 * limit,
                 qPrintable(QStringLiteral("%1 ms, limit %2 ms").arg(clock.elapsed()).arg(limit)));
        QVERIFY(!archivers.isEmpty());
        QCOMPARE(processCensus::stillAlive(archivers).size(), 0);
        checkNothingLeaked(outsideBefore);
    }

    // stopAll ends every chain at once, those that run and those that wait their turn, and each
    // started after it: each through its slot as Stopped, leaving no folder and no archiver.
    void stopAllEndsEveryChain()
    {
        const int count = chains->runningLimit() + 3;
        QVERIFY(quorixArchiveFixture::makeExport(base + "one.qcf", {{"a.bin", "alpha"}}));
        for (int i = 0; i < count; ++i)
            QVERIFY(QFile::copy(base + "one.qcf", sprayer() + QStringLiteral("e%1.qcf").arg(i)));
        QVERIFY(quorixArchiveFixture::makePackage(stick + "late.quf", {{"fw.bin", "fw"}}, "1_0.htm"));
        archiverStandIn standIn(archiverStandIn::hangs());
        QVERIFY(standIn.isValid());
        for (int i = 0; i < count; ++i)
            driver->startExport(sprayer() + QStringLiteral("e%1.qcf").arg(i));
        QTRY_COMPARE_WITH_TIMEOUT(hungArchivers().size(), chains->runningLimit(), 20000);
        const QList<processCensus::process> archivers = processCensus::liveChildren();

        chains->stopAll();
        driver->startPackage(stick + "late.quf");
        QVERIFY(driver->waitForAll(20000));
        QCOMPARE(driver->outcomes.size(), count + 1);
        for (const outcome& o : std::as_const(driver->outcomes))
            QCOMPARE(o.exitCode, int(archiveChains::Stopped));
        QCOMPARE(processCensus::stillAlive(archivers).size(), 0);
        checkNothingLeaked(treeOf(outside));
    }

    // Chains that go while their archivers hang stop them first: none is left, nor any folder.
    void chainsGoneLeaveNoArchiver()
    {
        for (int i = 0; i < 3; ++i)
            QVERIFY(quorixArchiveFixture::makeExport(sprayer() + QStringLiteral("e%1.qcf").arg(i), {}));
        archiverStandIn standIn(archiverStandIn::hangs());
        QVERIFY(standIn.isValid());
        for (int i = 0; i < 3; ++i)
            driver->startExport(sprayer() + QStringLiteral("e%1.qcf").arg(i));
        QTRY_COMPARE_WITH_TIMEOUT(hungArchivers().size(), 3, 20000);
        const QList<processCensus::process> archivers = processCensus::liveChildren();
        delete driver;
        driver = nullptr;
        delete chains;
        chains = nullptr;
        QCOMPARE(processCensus::stillAlive(archivers).size(), 0);
        for (const nativeFileSystem::entry& e : nativeFileSystem::listFolder(temp))
            QVERIFY2(tempTools::toolNames().contains(e.name), qPrintable(e.name));
    }

    // A package of many members leaves thousands of files: they go with the chain beside the GUI
    // thread, which never waits for them.
    void manyMembersCostNoStall()
    {
        QList<tarMember> members;
        for (int i = 0; i < 20000; ++i)
            members << tarMember(QStringLiteral("m%1").arg(i, 5, 10, QLatin1Char('0')));
        QVERIFY(quorixArchiveFixture::makePackage(stick + "many.quf", members, "1_0.htm"));
        driver->emptyFolders = false;
        int unpacked = 0;
        stallMeter stalls;
        chains->startUnpack(
            stick + "many.quf", ArchiveKind::Package, this, [&](int exitCode, const QString& command) {
                QCOMPARE(exitCode, 0);
                chains->startInnerUnpack(command, this, [&](int innerCode, const QString& innerCommand) {
                    QCOMPARE(innerCode, 0);
                    unpacked = int(
                        nativeFileSystem::listFolder(chains->chainOf(innerCommand)->extractionFolder).size());
                    QVERIFY(chains->emptyExtractionFolder(innerCommand));
                    stalls.start();
                });
            });
        QSignalSpy ended(chains, &archiveChains::chainEnded);
        QVERIFY(ended.wait(120000));
        const double longestStall = stalls.stop();
        qInfo("%d files removed, longest stall %.1f ms", unpacked, longestStall);
        QCOMPARE(unpacked, 20000 + 2);
        QCOMPARE(nativeFileSystem::fileStatus(temp + "many").kind, nativeFileSystem::EntryKind::Missing);
        // Removed on the GUI thread, the files stalled it 400 to 900 ms; the bound leaves room
        // for a loaded machine.
        QVERIFY2(longestStall < 250 * processCensus::sanitizerSlowdown,
                 qPrintable(QString::number(longestStall)));
    }

    // Many archives run a few at a time: right after they are started as many archivers run as
    // the limit allows, never more while they go on (an archiver counts until its end is seen),
    // and every archive is read in the end.
    void manyArchivesRunAFewAtATime()
    {
        const int limit = chains->runningLimit();
        QCOMPARE(limit, qMax(4, 2 * QThread::idealThreadCount()));
        const int count = 3 * limit;
        QVERIFY(quorixArchiveFixture::makeExport(base + "one.qcf",
                                                 {{"data.bin", testFolders::patterned(2 << 20)}}));
        for (int i = 0; i < count; ++i)
            QVERIFY(QFile::copy(base + "one.qcf", sprayer() + QStringLiteral("e%1.qcf").arg(i)));
        QCOMPARE(processCensus::children().size(), 0);
        for (int i = 0; i < count; ++i)
            driver->startExport(sprayer() + QStringLiteral("e%1.qcf").arg(i));
        QCOMPARE(processCensus::children().size(), limit);
        qsizetype most = 0;
        QTimer sampler;
        connect(&sampler, &QTimer::timeout, this,
                [&] { most = qMax(most, processCensus::children().size()); });
        sampler.start(0);
        QVERIFY(driver->waitForAll());
        sampler.stop();
        QVERIFY2(most <= limit, qPrintable(QString::number(most)));
        QCOMPARE(driver->outcomes.size(), count);
        for (const outcome& o : std::as_const(driver->outcomes))
            QVERIFY(o.sound);
    }
};

TILLVANE_GUILESS_TEST_MAIN(TestArchiveChains)
#include "TestArchiveChains.moc"
