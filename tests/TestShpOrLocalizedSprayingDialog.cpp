/*
 * Checks the dialog that asks whether a shape file is a variable rate file or a localized spraying
 * file. One test shows it in each language and checks its two scene texts, where its labels sit,
 * how they are styled and what its buttons say. The other clicks either button and records the
 * dialog's signals in order, then waits for the dialog to be deleted. The first-overlay flag
 * passed to the constructor decides whether dialogWillClose joins the answer.
 */
#include "manager/dialogs/shpOrLocalizedSprayingDialog.h"

#include "support/overlayDialogTesting.h"
#include "support/paintedControlTesting.h"
#include "support/testMain.h"

#include <QLabel>
#include <QPushButton>

using namespace overlayDialogTesting;

class TestShpOrLocalizedSprayingDialog : public QObject
{
    Q_OBJECT
private:
    // The space in the name checks that it reaches the label and the signals unchanged: the label
    // shows only "parcel 12.shp", while the signals carry the whole path.
    static QString shpPath() { return QStringLiteral("/home/user/plans/parcel 12.shp"); }

private Q_SLOTS:
    void initTestCase() { paintedControlTesting::useApplicationLook(); }

    void asksForTheKind_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("shpText");
        QTest::addColumn<QString>("localizedText");
        QTest::newRow("UK") << "UK"
                            << "Please select the shape file type"
                            << "variable rate file"
                            << "localized spraying file";
        QTest::newRow("FR") << "FR"
                            << "Veuillez choisir le type du fichier shape"
                            << "Fichier de modulation de dose"
                            << "Fichier d'apport localisé";
    }
    void asksForTheKind()
    {
        QFETCH(QString, language);
        QFETCH(QString, title);
        QFETCH(QString, shpText);
        QFETCH(QString, localizedText);
        // Declared before the dialog so the row's language is in effect while the dialog builds
        // its texts.
        const languageScope scope(language);
        ownedDialog<shpOrLocalizedSprayingDialog> dialog(
            new shpOrLocalizedSprayingDialog(QFileInfo(shpPath()), true, managerGeometry()));
        showOver(dialog.get());

        // Only the title and the bare file name are scene texts; the folder part of the path never
        // appears.
        QCOMPARE(sceneTexts(dialog.get()), (QStringList{title, QStringLiteral("parcel 12.shp")}));
        QLabel* titleLabel = sceneLabel(dialog.get(), QStringLiteral("titleLabel"));
        // Both labels are 460 wide and centred on x = 0 (from -230 to 230); the title sits at y
        // -60, 55 above the file name at y -5.
        QCOMPARE(sceneRect(titleLabel), QRect(-230, -60, 460, 20));
        QCOMPARE(titleLabel->styleSheet(),
                 QStringLiteral("font: 14px; color: black; background-color: transparent;"));
        QLabel* nameLabel = sceneLabel(dialog.get(), QStringLiteral("fileNameLabel"));
        QCOMPARE(sceneRect(nameLabel), QRect(-230, -5, 460, 20));
        QCOMPARE(nameLabel->styleSheet(),
                 QStringLiteral("font: bold 14px; color: black; background-color: transparent;"));
        // The buttons are found by object name, so renaming them in the dialog breaks these
        // lookups.
        QCOMPARE(dialog->findChild<QPushButton*>(QStringLiteral("shpButton"))->text(), shpText);
        QCOMPARE(dialog->findChild<QPushButton*>(QStringLiteral("localizedSprayingButton"))->text(),
                 localizedText);
    }

    void answersWithTheFile_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("isFirstOverlay");
        // The expected signal lines in order, each with the full path the dialog was given.
        QTest::addColumn<QStringList>("log");
        const QString shp = QStringLiteral("isShp(") + shpPath() + QLatin1Char(')');
        const QString localized = QStringLiteral("isLocalizedSPraying(") + shpPath() + QLatin1Char(')');
        const QString closing = QStringLiteral("dialogWillClose()");
        // As first overlay, the chosen answer comes first and dialogWillClose follows it.
        QTest::newRow("variable rate") << "shpButton" << true << QStringList{shp, closing};
        QTest::newRow("localized spraying")
            << "localizedSprayingButton" << true << QStringList{localized, closing};
        // Stacked on another overlay: the blur stays for the one underneath.
        QTest::newRow("variable rate, stacked") << "shpButton" << false << QStringList{shp};
        QTest::newRow("localized spraying, stacked")
            << "localizedSprayingButton" << false << QStringList{localized};
    }
    void answersWithTheFile()
    {
        QFETCH(QString, button);
        QFETCH(bool, isFirstOverlay);
        QFETCH(QStringList, log);
        ownedDialog<shpOrLocalizedSprayingDialog> dialog(
            new shpOrLocalizedSprayingDialog(QFileInfo(shpPath()), isFirstOverlay, managerGeometry()));
        QStringList seen;
        // Each handler appends a line in the same form as the data rows, so the comparison checks
        // which signals fired and in what order.
        connect(dialog.get(), &shpOrLocalizedSprayingDialog::isShp, this, [&seen](const QFileInfo& file) {
            seen << QStringLiteral("isShp(") + file.filePath() + QLatin1Char(')');
        });
        connect(dialog.get(), &shpOrLocalizedSprayingDialog::isLocalizedSPraying, this,
                [&seen](const QFileInfo& file) {
                    seen << QStringLiteral("isLocalizedSPraying(") + file.filePath() + QLatin1Char(')');
                });
        connect(dialog.get(), &shpOrLocalizedSprayingDialog::dialogWillClose, this,
                [&seen] { seen << QStringLiteral("dialogWillClose()"); });
        showOver(dialog.get());

        QVERIFY(clickChild(dialog.get(), button));
        QCOMPARE(seen, log);
        // QTRY_VERIFY keeps processing events until the condition holds or times out, so a
        // deletion left to the event loop after the click is still seen.
        QTRY_VERIFY(dialog.isDeleted());
    }
};

TILLVANE_TEST_MAIN(TestShpOrLocalizedSprayingDialog)
#include "TestShpOrLocalizedSprayingDialog.moc"
