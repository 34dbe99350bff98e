/*
 * Tests configurationNameRule and editConfigurationNameDialog against a temporary stick folder
 * holding a few configuration files and a dangling link. The rule tests check how a new path is
 * formed from the old one and a typed name, which names are refused as no input or as existing,
 * and which characters FAT names refuse. The dialog tests show it over the manager's geometry,
 * type into newNameEdit and answer by button or Return key. They then read the refusal label, the
 * signals recorded in an outcome and whether the dialog deleted itself. Renaming the file is left
 * to the receiver of configurationRenamed.
 */
#include "manager/dialogs/editConfigurationNameDialog.h"
#include "manager/rules/configurationNameRule.h"
#include "platform/nativeFileSystem.h"
#include "workers/fileInfoMetaTypes.h"

#include "support/fakeVolumes.h"
#include "support/mediaRootFixture.h"
#include "support/overlayDialogTesting.h"
#include "support/paintedControlTesting.h"
#include "support/testFolders.h"
#include "support/testMain.h"
#include "support/testSkips.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

using namespace overlayDialogTesting;
using configurationNameRule::verdict;
// Registers verdict with the meta-type system so it can be a test column and be fetched with
// QFETCH.
Q_DECLARE_METATYPE(configurationNameRule::verdict)

class TestEditConfigurationNameDialog : public QObject
{
    Q_OBJECT
private:
    // Temporary folder made once for the whole case; initTestCase fills its sprayer folder and the
    // tests read from it.
    QTemporaryDir stick;

    // Ends with a slash so file names can be appended directly.
    QString sprayer() const { return stick.path() + QStringLiteral("/sprayer/"); }

    // Fills every field with distinct values so reportsTheNewPath can check that the renamed
    // record keeps all of them but the path.
    static configurationFileInfoStruct record(const QString& path)
    {
        configurationFileInfoStruct info;
        info.configurationFilePath = path;
        info.deviceType = QStringLiteral("Solvik - V3");
        info.serialNumber = QStringLiteral("SV-0042");
        info.exportDate = QDateTime(QDate(2021, 3, 4), QTime(8, 15));
        info.iconPath = QStringLiteral("images/solvik.png");
        return info;
    }

    // What the dialog said when it was answered: refusals stay open, a rename closes it.
    struct outcome
    {
        // Names of the signals in the order they were received.
        QStringList signalOrder;
        // Stays -2 unless configurationRenamed arrives.
        int index = -2;
        QString originalPath;
        configurationFileInfoStruct renamed;
    };
    // Connects with the dialog as context, so the lambdas stop with the dialog; seen is held by
    // reference and must live while the dialog can emit.
    static void record(editConfigurationNameDialog* dialog, outcome& seen)
    {
        connect(dialog, &editConfigurationNameDialog::configurationRenamed, dialog,
                [&seen](int index, const QString& original, const configurationFileInfoStruct& renamed) {
                    seen.signalOrder << QStringLiteral("configurationRenamed");
                    seen.index = index;
                    seen.originalPath = original;
                    seen.renamed = renamed;
                });
        connect(dialog, &editConfigurationNameDialog::willCloseDialog, dialog,
                [&seen] { seen.signalOrder << QStringLiteral("willCloseDialog"); });
    }

    // Types the name and answers with the Rename button or the Return key.
    static void answer(editConfigurationNameDialog* dialog, const QString& typed, bool byReturnKey)
    {
        // Looks the editor up by object name; a failed QVERIFY here returns from answer only, with
        // the test already marked failed.
        auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("newNameEdit"));
        QVERIFY(edit);
        // Cleared first, so successive answers on one dialog each type into an empty editor.
        edit->clear();
        QTest::keyClicks(edit, typed);
        if (byReturnKey)
            QTest::keyClick(edit, Qt::Key_Return);
        else
            QVERIFY(clickChild(dialog, QStringLiteral("renameButton")));
    }

    static QString refusalText(QWidget* dialog)
    {
        // An empty string when the scene has no errorLabel.
        QLabel* label = sceneLabel(dialog, QStringLiteral("errorLabel"));
        return label ? label->text() : QString();
    }

private Q_SLOTS:
    void initTestCase()
    {
        registerFileInfoMetaTypes();
        paintedControlTesting::useApplicationLook();
        QVERIFY(stick.isValid());
        // field 3.vrc is the configuration the dialogs rename; other.vrc, export.qcf and a.b.vrc
        // give existing names and other suffixes.
        QVERIFY(testFolders::writeFile(sprayer() + QStringLiteral("field 3.vrc"), "v"));
        QVERIFY(testFolders::writeFile(sprayer() + QStringLiteral("other.vrc"), "v"));
        QVERIFY(testFolders::writeFile(sprayer() + QStringLiteral("export.qcf"), "q"));
        QVERIFY(testFolders::writeFile(sprayer() + QStringLiteral("a.b.vrc"), "v"));
        // ghost.vrc is a link to nowhere, which is never created, so only the link exists;
        // checksTheName expects it counted as an existing name.
        QVERIFY(QFile::link(sprayer() + QStringLiteral("nowhere"), sprayer() + QStringLiteral("ghost.vrc")));
    }

    void formsTheNewPath_data()
    {
        QTest::addColumn<QString>("oldPath");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("newPath");
        // The typed name replaces the file's base name and keeps its folder and suffix, blanks
        // included.
        QTest::newRow("blank in both") << "/media/STICK/sprayer/field 3.qcf"
                                       << "north field"
                                       << "/media/STICK/sprayer/north field.qcf";
        QTest::newRow("Solvik keeps .vrc") << "/media/STICK/sprayer/field.vrc"
                                           << "north"
                                           << "/media/STICK/sprayer/north.vrc";
        // For a.b.vrc the suffix is vrc, after the last dot, so typing c gives c.vrc, not c.b.vrc.
        QTest::newRow("shown up to the first dot, suffix after the last") << "/media/STICK/sprayer/a.b.vrc"
                                                                          << "c"
                                                                          << "/media/STICK/sprayer/c.vrc";
        // Only the folder of the old path is kept: a folder named like the file stays as it is.
        QTest::newRow("folder named like the file") << "/media/a.vrc/sprayer/a.vrc"
                                                    << "b"
                                                    << "/media/a.vrc/sprayer/b.vrc";
        QTest::newRow("file name inside a folder name") << "/media/field.vrc.old/sprayer/field.vrc"
                                                        << "x"
                                                        << "/media/field.vrc.old/sprayer/x.vrc";
    }
    void formsTheNewPath()
    {
        QFETCH(QString, oldPath);
        QFETCH(QString, name);
        QFETCH(QString, newPath);
        QCOMPARE(configurationNameRule::newPath(oldPath, name), newPath);
    }

    void checksTheName_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<verdict>("expected");
        QTest::addColumn<QString>("newName");
        // NoInput covers empty and blank names, a separator, the dot names even between blanks,
        // and a NUL character; the path is then empty.
        QTest::newRow("empty") << "" << verdict::NoInput << QString();
        QTest::newRow("blanks only") << " \t  " << verdict::NoInput << QString();
        QTest::newRow("slash") << "plans/north" << verdict::NoInput << QString();
        QTest::newRow("climbing out") << "../../x" << verdict::NoInput << QString();
        QTest::newRow("dot dot") << ".." << verdict::NoInput << QString();
        QTest::newRow("dot dot between blanks") << "  ..  " << verdict::NoInput << QString();
        QTest::newRow("dot") << "." << verdict::NoInput << QString();
        QTest::newRow("NUL byte") << QStringLiteral("ab") + QChar(0) + QStringLiteral("c") << verdict::NoInput
                                  << QString();
        // Exists covers the file's own name, another configuration in the folder and the dangling
        // link.
        QTest::newRow("its own name") << "field 3" << verdict::Exists << QString();
        QTest::newRow("another configuration") << "other" << verdict::Exists << QString();
        QTest::newRow("a dangling link") << "ghost" << verdict::Exists << QString();
        // Accepted names are simplified: outer blanks go and inner runs become one space, so this
        // row gives north field.vrc.
        QTest::newRow("blanks simplified") << "  north \t  field " << verdict::Accepted << "north field.vrc";
        // The temporary folder is case-sensitive here, so Other does not clash with other.vrc.
        QTest::newRow("other case on a case-sensitive folder") << "Other" << verdict::Accepted << "Other.vrc";
        QTest::newRow("leading dash and quotes") << "-\"q\" 'x'" << verdict::Accepted << "-\"q\" 'x'.vrc";
        QTest::newRow("non-ASCII") << "Champ é" << verdict::Accepted << "Champ é.vrc";
    }
    void checksTheName()
    {
        QFETCH(QString, typed);
        QFETCH(verdict, expected);
        QFETCH(QString, newName);
        const configurationNameRule::result checked =
            configurationNameRule::check(sprayer() + QStringLiteral("field 3.vrc"), typed);
        QCOMPARE(checked.outcome, expected);
        // Refused names expect an empty path; accepted ones expect the sprayer folder plus the new
        // file name.
        QCOMPARE(checked.newPath, newName.isEmpty() ? QString() : sprayer() + newName);
    }

    // FAT names refuse more than Linux names do; the refusal is that of a name that is no name.
    void fatNamesRefuseMore_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("refusedOnFat");
        // Each refused character, placed between north and field, names its own row.
        for (const char* refused : {"\"", "*", ":", "<", ">", "?", "\\", "|"})
            QTest::addRow("%s", refused)
                << QStringLiteral("north%1field").arg(QLatin1String(refused)) << true;
        QTest::newRow("control character") << QStringLiteral("north\x1f") << true;
        // A tab passes on FAT too, being made a blank.
        QTest::newRow("tab, made a blank") << QStringLiteral("north\tfield") << false;
        QTest::newRow("what long FAT names hold") << QStringLiteral("a+b,c;d=e[f] 'g' -h") << false;
        QTest::newRow("non-ASCII") << QStringLiteral("Champ été ñ") << false;
    }
    void fatNamesRefuseMore()
    {
        QFETCH(QString, typed);
        QFETCH(bool, refusedOnFat);
        const QString oldPath = sprayer() + QStringLiteral("field 3.vrc");
        // The third argument selects FAT rules; the same name checked without them must be
        // accepted with its blanks simplified.
        const configurationNameRule::result onFat = configurationNameRule::check(oldPath, typed, true);
        QCOMPARE(onFat.outcome, refusedOnFat ? verdict::NoInput : verdict::Accepted);
        QCOMPARE(onFat.newPath.isEmpty(), refusedOnFat);
        const configurationNameRule::result elsewhere = configurationNameRule::check(oldPath, typed, false);
        QCOMPARE(elsewhere.outcome, verdict::Accepted);
        // For example north\tfield gives north field.vrc.
        QCOMPARE(elsewhere.newPath, sprayer() + typed.simplified() + QStringLiteral(".vrc"));
    }

    void fatFileSystemTypes_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("fat");
        // vfat, msdos, exfat and fuse.fusefat are taken as FAT.
        for (const char* fat : {"vfat", "msdos", "exfat", "fuse.fusefat"})
            QTest::newRow(fat) << QString::fromLatin1(fat) << true;
        // fuseblk serves NTFS as well as exFAT: its names are not known to be FAT ones.
        for (const char* other : {"ext4", "tmpfs", "ntfs3", "fuseblk", "fuse.sshfs", ""})
            QTest::newRow(*other ? other : "none") << QString::fromLatin1(other) << false;
    }
    void fatFileSystemTypes()
    {
        QFETCH(QString, type);
        QFETCH(bool, fat);
        QCOMPARE(configurationNameRule::isFatType(type), fat);
    }

    void showsTheCurrentName_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QStringList>("buttons");
        // The texts expected in the scene are the title, the current name and the by label, in
        // each language.
        QTest::newRow("UK") << "UK"
                            << "field 3.vrc" << QStringList{"Rename configuration :", "field 3", "by"}
                            << QStringList{"Rename", "Cancel"};
        QTest::newRow("FR") << "FR"
                            << "field 3.vrc" << QStringList{"Renommer la configuration :", "field 3", "par"}
                            << QStringList{"Renommer", "Annuler"};
        // The current name is shown up to the first dot, so a.b.vrc shows a.
        QTest::newRow("up to the first dot") << "UK"
                                             << "a.b.vrc" << QStringList{"Rename configuration :", "a", "by"}
                                             << QStringList{"Rename", "Cancel"};
    }
    void showsTheCurrentName()
    {
        QFETCH(QString, language);
        QFETCH(QString, file);
        QFETCH(QStringList, texts);
        QFETCH(QStringList, buttons);
        // Held to the end of the test, so the dialog is built and shown in that language.
        const languageScope scope(language);
        ownedDialog<editConfigurationNameDialog> dialog(
            new editConfigurationNameDialog(record(sprayer() + file), 0, managerGeometry()));
        showOver(dialog.get());

        QCOMPARE(sceneTexts(dialog.get()), texts);
        // Label rectangles are in scene coordinates, 380 wide and centred on x 0.
        QCOMPARE(sceneRect(sceneLabel(dialog.get(), QStringLiteral("renameTitleLabel"))),
                 QRect(-190, -65, 380, 20));
        QCOMPARE(sceneRect(sceneLabel(dialog.get(), QStringLiteral("currentNameLabel"))),
                 QRect(-190, -40, 380, 20));
        QCOMPARE(sceneRect(sceneLabel(dialog.get(), QStringLiteral("byLabel"))), QRect(-190, 0, 380, 20));
        QCOMPARE(dialog->findChild<QPushButton*>(QStringLiteral("renameButton"))->text(), buttons.at(0));
        QCOMPARE(dialog->findChild<QPushButton*>(QStringLiteral("cancelButton"))->text(), buttons.at(1));

        auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("newNameEdit"));
        QVERIFY(edit);
        QVERIFY(edit->text().isEmpty());
        // The editor's geometry and its 40-character limit, which the 40-character row of
        // reportsTheNewPath relies on.
        QCOMPARE(edit->geometry(), QRect(340, 355, 200, 25));
        QCOMPARE(edit->maxLength(), 40);
        // Typing starts at once, without a click into the editor.
        QCOMPARE(dialog->focusWidget(), edit);
    }

    void refusesAndStaysOpen_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("byReturnKey");
        QTest::addColumn<QString>("refusal");
        const QString noInput = QStringLiteral("No input");
        const QString exists = QStringLiteral("This name already exists");
        // Empty, blank, slash and dot-dot names get No input and existing names get the exists
        // text, whether by button or by Return key.
        QTest::newRow("empty") << "" << false << noInput;
        QTest::newRow("empty, Return key") << "" << true << noInput;
        QTest::newRow("blanks only") << "    " << false << noInput;
        QTest::newRow("slash") << "a/b" << true << noInput;
        QTest::newRow("dot dot") << ".." << false << noInput;
        QTest::newRow("its own name") << "field 3" << false << exists;
        QTest::newRow("another configuration, Return key") << "other" << true << exists;
    }
    void refusesAndStaysOpen()
    {
        QFETCH(QString, typed);
        QFETCH(bool, byReturnKey);
        QFETCH(QString, refusal);
        // Any index works here, since a refusal emits no signal.
        ownedDialog<editConfigurationNameDialog> dialog(new editConfigurationNameDialog(
            record(sprayer() + QStringLiteral("field 3.vrc")), 4, managerGeometry()));
        outcome seen;
        record(dialog.get(), seen);
        showOver(dialog.get());

        answer(dialog.get(), typed, byReturnKey);
        QCOMPARE(refusalText(dialog.get()), refusal);
        // The refusal line's place and style are fixed: at scene y 60, red, 12 px, on a
        // transparent background.
        QLabel* line = sceneLabel(dialog.get(), QStringLiteral("errorLabel"));
        QCOMPARE(sceneRect(line), QRect(-190, 60, 380, 20));
        QCOMPARE(line->styleSheet(),
                 QStringLiteral("font: 12px; color: red; background-color: transparent;"));
        // No signal at all: the dialog neither reports a rename nor closes.
        QVERIFY(seen.signalOrder.isEmpty());
        QVERIFY(dialog->isVisible());
        // The text stays for the user to mend.
        QCOMPARE(dialog->findChild<QLineEdit*>(QStringLiteral("newNameEdit"))->text(), typed);
    }

    // One refusal line, whose text follows the latest refusal; then a good name goes through.
    void refusalsThenRename()
    {
        // French texts: the empty name and then the existing name each replace the previous
        // refusal text.
        const languageScope scope(QStringLiteral("FR"));
        ownedDialog<editConfigurationNameDialog> dialog(new editConfigurationNameDialog(
            record(sprayer() + QStringLiteral("field 3.vrc")), 2, managerGeometry()));
        outcome seen;
        record(dialog.get(), seen);
        showOver(dialog.get());

        answer(dialog.get(), QString(), false);
        QCOMPARE(refusalText(dialog.get()), QStringLiteral("Veuillez entrer un nom"));
        answer(dialog.get(), QStringLiteral("other"), true);
        QCOMPARE(refusalText(dialog.get()), QStringLiteral("Ce nom existe déja"));
        // Counted over all scene labels: the second refusal reuses the first line instead of
        // adding another.
        int refusalLines = 0;
        for (QLabel* label : sceneLabels(dialog.get()))
            refusalLines += label->objectName() == QLatin1String("errorLabel") ? 1 : 0;
        QCOMPARE(refusalLines, 1);

        // A free name then emits configurationRenamed before willCloseDialog, and the dialog
        // deletes itself later, hence QTRY.
        answer(dialog.get(), QStringLiteral("north"), false);
        QCOMPARE(seen.signalOrder, (QStringList{"configurationRenamed", "willCloseDialog"}));
        QCOMPARE(seen.renamed.configurationFilePath, sprayer() + QStringLiteral("north.vrc"));
        QTRY_VERIFY(dialog.isDeleted());
    }

    void reportsTheNewPath_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("byReturnKey");
        QTest::addColumn<QString>("newName");
        // Each row types a name and expects the full new file name in the sprayer folder.
        QTest::newRow("Rename button") << "field 3.vrc"
                                       << "north field" << false << "north field.vrc";
        QTest::newRow("Return key") << "field 3.vrc"
                                    << "north field" << true << "north field.vrc";
        QTest::newRow("blanks simplified") << "field 3.vrc"
                                           << "  north   field  " << false << "north field.vrc";
        // An export.qcf keeps its .qcf suffix.
        QTest::newRow("Quorix keeps .qcf") << "export.qcf"
                                           << "spring" << true << "spring.qcf";
        QTest::newRow("a.b.vrc becomes c.vrc") << "a.b.vrc"
                                               << "c" << false << "c.vrc";
        // The editor takes 40 characters; the extension comes after them.
        QTest::newRow("40 characters at most") << "field 3.vrc" << QString(45, QLatin1Char('n')) << false
                                               << QString(40, QLatin1Char('n')) + QStringLiteral(".vrc");
    }
    void reportsTheNewPath()
    {
        QFETCH(QString, file);
        QFETCH(QString, typed);
        QFETCH(bool, byReturnKey);
        QFETCH(QString, newName);
        // Kept to compare the renamed record field by field.
        const configurationFileInfoStruct info = record(sprayer() + file);
        ownedDialog<editConfigurationNameDialog> dialog(
            new editConfigurationNameDialog(info, 3, managerGeometry()));
        outcome seen;
        record(dialog.get(), seen);
        showOver(dialog.get());

        answer(dialog.get(), typed, byReturnKey);
        // The manager renames during the report, before the blur goes.
        QCOMPARE(seen.signalOrder, (QStringList{"configurationRenamed", "willCloseDialog"}));
        // The index given to the constructor comes back unchanged with the report.
        QCOMPARE(seen.index, 3);
        QCOMPARE(seen.originalPath, info.configurationFilePath);
        QCOMPARE(seen.renamed.configurationFilePath, sprayer() + newName);
        // Every field other than the path is carried over as it was.
        QCOMPARE(seen.renamed.deviceType, info.deviceType);
        QCOMPARE(seen.renamed.serialNumber, info.serialNumber);
        QCOMPARE(seen.renamed.exportDate, info.exportDate);
        QCOMPARE(seen.renamed.iconPath, info.iconPath);
        QTRY_VERIFY(dialog.isDeleted());
        // Renaming is the manager's: the dialog leaves the stick as it was.
        QVERIFY(QFileInfo::exists(info.configurationFilePath));
        QVERIFY(!QFileInfo::exists(sprayer() + newName));
    }

    void cancelRenamesNothing()
    {
        ownedDialog<editConfigurationNameDialog> dialog(new editConfigurationNameDialog(
            record(sprayer() + QStringLiteral("field 3.vrc")), 0, managerGeometry()));
        outcome seen;
        record(dialog.get(), seen);
        showOver(dialog.get());
        QTest::keyClicks(dialog->findChild<QLineEdit*>(QStringLiteral("newNameEdit")),
                         QStringLiteral("north"));

        // Cancel after typing a name gives only willCloseDialog, with no rename report.
        QVERIFY(clickChild(dialog.get(), QStringLiteral("cancelButton")));
        QCOMPARE(seen.signalOrder, QStringList{QStringLiteral("willCloseDialog")});
        QTRY_VERIFY(dialog.isDeleted());
    }

    // A FAT stick compares names without regard to case: another case of an existing name is
    // that name.
    void refusesOtherCaseOnAFatStick_data()
    {
        // Capitals, small letters and mixed case all clash with Field 3.vrc or Other.vrc; North is
        // free and keeps its case.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("its own name in capitals") << "FIELD 3"
                                                  << "This name already exists";
        QTest::newRow("its own name in small letters") << "field 3"
                                                       << "This name already exists";
        QTest::newRow("another configuration in mixed case") << "oThEr"
                                                             << "This name already exists";
        QTest::newRow("a free name") << "North" << QString();
    }
    void refusesOtherCaseOnAFatStick()
    {
        QFETCH(QString, typed);
        QFETCH(QString, refusal);
        // Skips when no FAT stick can be made here, and again if the mount is refused.
        const QString unavailable = mediaRootFixture::fatStickUnavailable();
        if (!unavailable.isEmpty())
            TILLVANE_SKIP(unavailable);
        mediaRootFixture media;
        const QString root = media.mountFatStick(QStringLiteral("FAT"), QStringLiteral("FAT"), 4096);
        if (root.isEmpty())
            TILLVANE_SKIP(mediaRootFixture::mountRefused());
        // Files written with capitals, so the small-letter row differs from the file only in case.
        QVERIFY(testFolders::writeFile(root + QStringLiteral("sprayer/Field 3.vrc"), "v"));
        QVERIFY(testFolders::writeFile(root + QStringLiteral("sprayer/Other.vrc"), "v"));

        ownedDialog<editConfigurationNameDialog> dialog(new editConfigurationNameDialog(
            record(root + QStringLiteral("sprayer/Field 3.vrc")), 0, managerGeometry()));
        outcome seen;
        record(dialog.get(), seen);
        showOver(dialog.get());

        answer(dialog.get(), typed, false);
        // An empty refusal marks the free name: it must be reported as North.vrc and close the
        // dialog.
        if (refusal.isEmpty()) {
            QCOMPARE(seen.renamed.configurationFilePath, root + QStringLiteral("sprayer/North.vrc"));
            QTRY_VERIFY(dialog.isDeleted());
        } else {
            QCOMPARE(refusalText(dialog.get()), refusal);
            QVERIFY(seen.signalOrder.isEmpty());
        }
    }

    // The names the dialog refuses follow the file system that the volumes tell for the stick,
    // whatever the folder really is.
    void namesFollowTheToldFileSystem_data()
    {
        // The colon and the star are refused only when the told type is vfat or fuse.fusefat; ext4
        // and an empty type accept them, and a plain name passes on vfat.
        QTest::addColumn<QString>("fileSystem");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("refused");
        QTest::newRow("vfat, colon") << "vfat"
                                     << "a:b" << true;
        QTest::newRow("fusefat, star") << "fuse.fusefat"
                                       << "a*b" << true;
        QTest::newRow("ext4, colon") << "ext4"
                                     << "a:b" << false;
        QTest::newRow("unknown, colon") << ""
                                        << "a:b" << false;
        QTest::newRow("vfat, plain name") << "vfat"
                                          << "north" << false;
    }
    void namesFollowTheToldFileSystem()
    {
        QFETCH(QString, fileSystem);
        QFETCH(QString, typed);
        QFETCH(bool, refused);
        fakeVolumes volumes;
        fakeVolumes::volume reported;
        reported.fileSystem = fileSystem;
        // The volume is told at the stick's root with a trailing slash and passed as the dialog's
        // last argument.
        volumes.add(stick.path() + QLatin1Char('/'), reported);
        ownedDialog<editConfigurationNameDialog> dialog(new editConfigurationNameDialog(
            record(sprayer() + QStringLiteral("field 3.vrc")), 1, managerGeometry(), volumes));
        outcome seen;
        record(dialog.get(), seen);
        showOver(dialog.get());

        answer(dialog.get(), typed, false);
        if (refused) {
            // A refused name shows the same No input text as an empty one.
            QCOMPARE(refusalText(dialog.get()), QStringLiteral("No input"));
            QVERIFY(seen.signalOrder.isEmpty());
        } else {
            // An accepted name is kept as typed with .vrc added.
            QCOMPARE(seen.renamed.configurationFilePath, sprayer() + typed + QStringLiteral(".vrc"));
            QTRY_VERIFY(dialog.isDeleted());
        }
    }
};

TILLVANE_TEST_MAIN(TestEditConfigurationNameDialog)
#include "TestEditConfigurationNameDialog.moc"
