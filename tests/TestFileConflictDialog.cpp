/*
 * Checks fileConflictDialog, which compares an update file already on the stick with one being
 * added. When both entries have the same content it asks whether to continue; otherwise it asks
 * whether to replace the stick's version with the added one. conflict builds the pair with the
 * stick entry first, and the tests check isSameFile, the texts, label positions and styles in two
 * languages, and the signals each button emits. Every dialog is held in ownedDialog, shown with
 * showOver, and expected to be deleted after any button press.
 */
#include "manager/dialogs/fileConflictDialog.h"
#include "workers/fileInfoMetaTypes.h"

#include "support/overlayDialogTesting.h"
#include "support/paintedControlTesting.h"
#include "support/testMain.h"

#include <QLabel>
#include <QPushButton>

using namespace overlayDialogTesting;

class TestFileConflictDialog : public QObject
{
    Q_OBJECT
private:
    // Builds the two entries with the stick's first; they share the device type and differ in
    // version, path and digest. For example, conflict("a…", "b…") describes the stick's V12.03-4
    // and the added V12.05-1.
    static QList<updateFileInfoStruct> conflict(const QString& stickHash, const QString& addedHash)
    {
        updateFileInfoStruct onStick;
        onStick.deviceType = QStringLiteral("Update Boom module");
        onStick.fullVersionName = QStringLiteral("V12.03-4");
        onStick.filePath = QStringLiteral("/media/STICK/sprayer/version/boom.vrc");
        onStick.fileHash = stickHash;
        updateFileInfoStruct added = onStick;
        added.fullVersionName = QStringLiteral("V12.05-1");
        added.filePath = QStringLiteral("/home/user/boom.vrc");
        added.fileHash = addedHash;
        return {onStick, added};
    }
    // A 40-character string of one repeated character, the same length as the hex digests
    // getFileHash returns; digest('a') != digest('b').
    static QString digest(char c) { return QString(40, QLatin1Char(c)); }

private Q_SLOTS:
    void initTestCase()
    {
        registerFileInfoMetaTypes();
        paintedControlTesting::useApplicationLook();
    }

    // Only two equal real digests make the same file. "none" is what getFileHash returns for an
    // unreadable file, and an empty digest is no digest, so neither case counts as a match even
    // when both sides are equal.
    void tellsSameFileFromTwoVersions_data()
    {
        QTest::addColumn<QString>("stickHash");
        QTest::addColumn<QString>("addedHash");
        QTest::addColumn<bool>("same");
        QTest::newRow("equal digests") << digest('a') << digest('a') << true;
        QTest::newRow("different digests") << digest('a') << digest('b') << false;
        // A file that could not be read proves nothing about its content.
        QTest::newRow("neither read") << "none"
                                      << "none" << false;
        QTest::newRow("stick file unread") << "none" << digest('a') << false;
        QTest::newRow("no digests") << ""
                                    << "" << false;
    }
    void tellsSameFileFromTwoVersions()
    {
        QFETCH(QString, stickHash);
        QFETCH(QString, addedHash);
        QFETCH(bool, same);
        const QList<updateFileInfoStruct> list = conflict(stickHash, addedHash);
        // Index 0 is the stick's entry and index 1 the added one, as conflict orders them.
        QCOMPARE(fileConflictDialog::isSameFile(list.at(0), list.at(1)), same);
    }

    // tops are the label top edges in scene coordinates. The identical case shows three lines, and
    // the replace case five, with the added version on the last.
    void showsTheLayout_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<bool>("same");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QList<int>>("tops");
        QTest::addColumn<QStringList>("buttons");
        // Each file line is the device type, " - " and the version; the added one also ends with "
        // ?".
        const QString stick = QStringLiteral("Update Boom module - V12.03-4");
        const QString added = QStringLiteral("Update Boom module - V12.05-1 ?");
        QTest::newRow("identical file UK")
            << "UK" << true
            << QStringList{"An identical file already exists.", "Do you want to continue?", stick}
            << QList<int>{-45, -20, 15} << QStringList{"Yes", "Cancel"};
        QTest::newRow("identical file FR")
            << "FR" << true
            << QStringList{"Un fichier identique existe déja.", "Voulez vous continuer ?", stick}
            << QList<int>{-45, -20, 15} << QStringList{"Oui", "Annuler"};
        QTest::newRow("different version UK")
            << "UK" << false
            << QStringList{"This file name already exists.", "Do you want to replace", stick, "by", added}
            << QList<int>{-70, -45, -10, 15, 40} << QStringList{"Yes", "Cancel"};
        QTest::newRow("different version FR")
            << "FR" << false
            << QStringList{"Ce nom de fichier existe déja.", "Voulez-vous remplacer", stick, "par", added}
            << QList<int>{-70, -45, -10, 15, 40} << QStringList{"Oui", "Annuler"};
    }
    void showsTheLayout()
    {
        QFETCH(QString, language);
        QFETCH(bool, same);
        QFETCH(QStringList, texts);
        QFETCH(QList<int>, tops);
        QFETCH(QStringList, buttons);
        // Sets the language for the rest of this row, so texts and buttons come out in the row's
        // language.
        const languageScope scope(language);
        ownedDialog<fileConflictDialog> dialog(
            new fileConflictDialog(conflict(digest('a'), digest(same ? 'a' : 'b')), true, managerGeometry()));
        showOver(dialog.get());

        QCOMPARE(sceneTexts(dialog.get()), texts);
        QList<int> seenTops;
        for (QLabel* label : sceneLabels(dialog.get()))
            seenTops << sceneRect(label).top();
        QCOMPARE(seenTops, tops);
        // The two file lines are the bold details; the rest are questions.
        const QString bold = QStringLiteral("font: bold 11px; color: black; background-color: transparent;");
        // originalFileLabel uses the bold detail style, while titleLabel uses the plain question
        // style.
        QCOMPARE(sceneLabel(dialog.get(), QStringLiteral("originalFileLabel"))->styleSheet(), bold);
        QCOMPARE(sceneLabel(dialog.get(), QStringLiteral("titleLabel"))->styleSheet(),
                 QStringLiteral("font: 12px; color: black; background-color: transparent;"));
        // newFileLabel is checked only in the replace layout.
        if (!same)
            QCOMPARE(sceneLabel(dialog.get(), QStringLiteral("newFileLabel"))->styleSheet(), bold);
        QCOMPARE(dialog->findChild<QPushButton*>(QStringLiteral("yesButton"))->text(), buttons.at(0));
        QCOMPARE(dialog->findChild<QPushButton*>(QStringLiteral("cancelButton"))->text(), buttons.at(1));
    }

    // Only Yes sends deleteOriginalFile, and willCloseDialog is sent only when the dialog is the
    // first overlay; a stacked dialog sends none.
    void answers_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("isFirstOverlay");
        QTest::addColumn<bool>("replaces");
        QTest::addColumn<int>("closings");
        QTest::newRow("yes") << "yesButton" << true << true << 1;
        QTest::newRow("cancel") << "cancelButton" << true << false << 1;
        QTest::newRow("yes, stacked") << "yesButton" << false << true << 0;
        QTest::newRow("cancel, stacked") << "cancelButton" << false << false << 0;
    }
    void answers()
    {
        QFETCH(QString, button);
        QFETCH(bool, isFirstOverlay);
        QFETCH(bool, replaces);
        QFETCH(int, closings);
        const QList<updateFileInfoStruct> list = conflict(digest('a'), digest('b'));
        ownedDialog<fileConflictDialog> dialog(
            new fileConflictDialog(list, isFirstOverlay, managerGeometry()));
        QStringList order;
        QList<updateFileInfoStruct> reported;
        // Records every signal in order and keeps the list that was sent, so both the order and
        // the payload can be checked after the click.
        connect(dialog.get(), &fileConflictDialog::deleteOriginalFile, this,
                [&](const QList<updateFileInfoStruct>& sent) {
                    order << QStringLiteral("deleteOriginalFile");
                    reported = sent;
                });
        connect(dialog.get(), &fileConflictDialog::willCloseDialog, this,
                [&order] { order << QStringLiteral("willCloseDialog"); });
        showOver(dialog.get());

        QVERIFY(clickChild(dialog.get(), button));
        QCOMPARE(order.count(QStringLiteral("willCloseDialog")), closings);
        QCOMPARE(order.count(QStringLiteral("deleteOriginalFile")), replaces ? 1 : 0);
        if (replaces) {
            // The dialog's own copy of the list, the stick's file first, before the closing signal.
            QCOMPARE(order.first(), QStringLiteral("deleteOriginalFile"));
            // The list sent still holds both entries in stick-then-added order, with the added
            // file's digest.
            QCOMPARE(reported.size(), 2);
            QCOMPARE(reported.at(0).filePath, list.at(0).filePath);
            QCOMPARE(reported.at(1).filePath, list.at(1).filePath);
            QCOMPARE(reported.at(1).fileHash, list.at(1).fileHash);
        }
        // Either button deletes the dialog, whether it is stacked or not.
        QTRY_VERIFY(dialog.isDeleted());
    }

    // A list that is not two entries long shows empty lines rather than read past its end.
    void shortListDoesNotCrash()
    {
        // An empty list still builds the five-line layout, and Cancel still deletes the dialog.
        ownedDialog<fileConflictDialog> dialog(
            new fileConflictDialog(QList<updateFileInfoStruct>(), true, managerGeometry()));
        showOver(dialog.get());
        QCOMPARE(sceneTexts(dialog.get()).size(), 5);
        QVERIFY(clickChild(dialog.get(), QStringLiteral("cancelButton")));
        QTRY_VERIFY(dialog.isDeleted());
    }
};

TILLVANE_TEST_MAIN(TestFileConflictDialog)
#include "TestFileConflictDialog.moc"
