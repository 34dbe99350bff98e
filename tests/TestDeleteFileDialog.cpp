/*
 * Checks deleteFileDialog for each kind of record it can be built from: update file, configuration
 * file, qmf collection and shape file. makeDialog builds each kind with fixed sample data at the
 * manager's geometry. Tests wrap the dialog in ownedDialog and show it over the manager. They then
 * compare the scene's label texts, label tops and button captions in UK and FR, or record every
 * emitted signal while Delete or Cancel is clicked. Each answer must be followed by
 * dialogWillClose, then by the dialog's deletion.
 */
#include "manager/dialogs/deleteFileDialog.h"
#include "platform/nativeFileSystem.h"

#include "support/overlayDialogTesting.h"
#include "support/paintedControlTesting.h"
#include "support/testMain.h"

#include <QLabel>
#include <QPushButton>

using namespace overlayDialogTesting;

class TestDeleteFileDialog : public QObject
{
    Q_OBJECT
private:
    // kind picks the constructor. "update", "configuration" and "qmf" each fill their own info
    // struct. Any other string, such as "shape" in the tables, builds the QFileInfo form, the only
    // one taking isDoseModulation. path replaces the default configuration path when it is not
    // empty; no other kind reads it.
    static deleteFileDialog* makeDialog(const QString& kind, int index, bool isDoseModulation = true,
                                        const QString& path = QString())
    {
        const QRect geometry = managerGeometry();
        if (kind == QLatin1String("update")) {
            updateFileInfoStruct info;
            info.deviceType = QStringLiteral("Update Boom module");
            info.fullVersionName = QStringLiteral("V12.03-4");
            info.filePath = QStringLiteral("/media/STICK/sprayer/version/boom.vrc");
            return new deleteFileDialog(info, index, geometry);
        }
        if (kind == QLatin1String("configuration")) {
            configurationFileInfoStruct info;
            info.configurationFilePath =
                path.isEmpty() ? QStringLiteral("/media/STICK/sprayer/field 3.qcf") : path;
            info.deviceType = QStringLiteral("Quorix");
            info.serialNumber = QStringLiteral("8001234");
            // 25 December 2020 at 15:30, which the configuration rows expect as "25/12/2020 -
            // 15:30".
            info.exportDate = QDateTime(QDate(2020, 12, 25), QTime(15, 30));
            return new deleteFileDialog(info, index, geometry);
        }
        if (kind == QLatin1String("qmf")) {
            qmfFileInfoStruct info;
            info.fileName = QStringLiteral("filesCollection_8001234_25122020_1530.qmf");
            info.filePath = QStringLiteral("/media/STICK/") + info.fileName;
            // The export state is given in the current language's own word, and the rows expect it
            // shown unchanged: "Exported: No" in UK, "Exporté : Non" in FR.
            info.exportState =
                currentLanguage == QLatin1String("FR") ? QStringLiteral("Non") : QStringLiteral("No");
            return new deleteFileDialog(info, index, geometry);
        }
        // The shape form takes isDoseModulation before the geometry, unlike the struct forms.
        return new deleteFileDialog(QFileInfo(QStringLiteral("/media/STICK/shape/parcel.shp")), index,
                                    isDoseModulation, geometry);
    }

    // Every signal of the dialog, in the order it came.
    static void recordSignals(deleteFileDialog* dialog, QStringList& log)
    {
        // Each connection uses the dialog as its context, so it is dropped when the dialog is
        // deleted. log is captured by reference and is appended to on every emission.
        connect(dialog, &deleteFileDialog::deleteUpdateFile, dialog,
                [&log](int index) { log << QStringLiteral("deleteUpdateFile(%1)").arg(index); });
        connect(dialog, &deleteFileDialog::deleteConfigurationFile, dialog,
                [&log](int index) { log << QStringLiteral("deleteConfigurationFile(%1)").arg(index); });
        connect(dialog, &deleteFileDialog::deleteQmfFile, dialog,
                [&log](int index) { log << QStringLiteral("deleteQmfFile(%1)").arg(index); });
        // Shape deletions also carry the dose-modulation flag, logged as true or false.
        connect(dialog, &deleteFileDialog::deleteShpFile, dialog, [&log](int index, bool isDoseModulation) {
            log << QStringLiteral("deleteShpFile(%1,%2)").arg(index).arg(isDoseModulation ? "true" : "false");
        });
        connect(dialog, &deleteFileDialog::dialogWillClose, dialog,
                [&log] { log << QStringLiteral("dialogWillClose()"); });
    }

private Q_SLOTS:
    void initTestCase() { paintedControlTesting::useApplicationLook(); }

    // tops holds each label's scene top, in label order, and may be negative. For example, a
    // configuration dialog places its four labels at −70, −30, −5 and 20, while a shape dialog
    // places its two at −60 and −5.
    void showsTheRecord_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QList<int>>("tops");
        QTest::addColumn<QStringList>("buttons");

        const QStringList english{"Delete", "Cancel"};
        const QStringList french{"Supprimer", "Annuler"};
        QTest::newRow("update UK") << "update"
                                   << "UK" << QString()
                                   << QStringList{"Are you sure you want to delete",
                                                  "Update Boom module - V12.03-4 ?"}
                                   << QList<int>{-60, -5} << english;
        QTest::newRow("update FR") << "update"
                                   << "FR" << QString()
                                   << QStringList{"Êtes vous certain de vouloir supprimer",
                                                  "Update Boom module - V12.03-4 ?"}
                                   << QList<int>{-60, -5} << french;
        QTest::newRow("configuration UK")
            << "configuration"
            << "UK" << QString()
            << QStringList{"Are you sure you want to delete the configuration", "field 3.qcf",
                           "Type : Quorix - 8001234", "Exported on :  25/12/2020 - 15:30 ?"}
            << QList<int>{-70, -30, -5, 20} << english;
        QTest::newRow("configuration FR")
            << "configuration"
            << "FR" << QString()
            << QStringList{"Êtes vous certain de vouloir supprimer la configuration", "field 3.qcf",
                           "Type : Quorix - 8001234", "exportée le :  25/12/2020 - 15:30 ?"}
            << QList<int>{-70, -30, -5, 20} << french;
        // A Latin-1 name written elsewhere reads as its letters, not as broken characters.
        QTest::newRow("configuration, Latin-1 name")
            << "configuration"
            << "UK" << nativeFileSystem::decodeName(QByteArray("/media/STICK/sprayer/Ch\xe9rence.vrc"))
            << QStringList{"Are you sure you want to delete the configuration", "Chérence.vrc",
                           "Type : Quorix - 8001234", "Exported on :  25/12/2020 - 15:30 ?"}
            << QList<int>{-70, -30, -5, 20} << english;
        QTest::newRow("job collection UK")
            << "qmf"
            << "UK" << QString()
            << QStringList{"Are you sure you want to delete the file collection",
                           "filesCollection_8001234_25122020_1530.qmf", "Exported: No"}
            << QList<int>{-60, -10, 10} << english;
        QTest::newRow("job collection FR")
            << "qmf"
            << "FR" << QString()
            << QStringList{"Êtes vous certain de vouloir supprimer la collection de fichier",
                           "filesCollection_8001234_25122020_1530.qmf", "Exporté : Non"}
            << QList<int>{-60, -10, 10} << french;
        QTest::newRow("shape set UK")
            << "shape"
            << "UK" << QString() << QStringList{"Are you sure you want to delete", "parcel.shp"}
            << QList<int>{-60, -5} << english;
        QTest::newRow("shape set FR")
            << "shape"
            << "FR" << QString() << QStringList{"Êtes vous certain de vouloir supprimer", "parcel.shp"}
            << QList<int>{-60, -5} << french;
    }
    void showsTheRecord()
    {
        QFETCH(QString, kind);
        QFETCH(QString, language);
        QFETCH(QString, path);
        QFETCH(QStringList, texts);
        QFETCH(QList<int>, tops);
        QFETCH(QStringList, buttons);
        // The language must be set before makeDialog, because the qmf sample text reads
        // currentLanguage.
        const languageScope scope(language);
        // path is empty in every row but the Latin-1 one, so the default configuration path
        // applies.
        ownedDialog<deleteFileDialog> dialog(makeDialog(kind, 0, true, path));
        showOver(dialog.get());

        QCOMPARE(sceneTexts(dialog.get()), texts);
        // Labels come in the same order as the texts, the title first.
        const QList<QLabel*> labels = sceneLabels(dialog.get());
        QList<int> seenTops;
        for (QLabel* label : labels)
            seenTops << sceneRect(label).top();
        QCOMPARE(seenTops, tops);
        // The first label is the title in plain 12px; every later label is a bold 11px detail.
        QCOMPARE(labels.first()->objectName(), QStringLiteral("titleLabel"));
        QCOMPARE(labels.first()->styleSheet(),
                 QStringLiteral("font: 12px; color: black; background-color: transparent;"));
        for (QLabel* detail : labels.mid(1))
            QCOMPARE(detail->styleSheet(),
                     QStringLiteral("font: bold 11px; color: black; background-color: transparent;"));
        // The buttons are found by object name, so the captions are checked independently of their
        // placement.
        QCOMPARE(dialog->findChild<QPushButton*>(QStringLiteral("deleteButton"))->text(), buttons.at(0));
        QCOMPARE(dialog->findChild<QPushButton*>(QStringLiteral("cancelButton"))->text(), buttons.at(1));
    }

    void deleteReportsTheRow_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("isDoseModulation");
        QTest::addColumn<QString>("report");

        // The index given to makeDialog comes back unchanged in the signal, for example 7 for the
        // qmf row. The two shape rows cover both values of isDoseModulation.
        QTest::newRow("update") << "update" << 3 << true << "deleteUpdateFile(3)";
        QTest::newRow("configuration") << "configuration" << 0 << true << "deleteConfigurationFile(0)";
        QTest::newRow("job collection") << "qmf" << 7 << true << "deleteQmfFile(7)";
        QTest::newRow("variable-rate set") << "shape" << 2 << true << "deleteShpFile(2,true)";
        QTest::newRow("localized-spraying set") << "shape" << 5 << false << "deleteShpFile(5,false)";
    }
    void deleteReportsTheRow()
    {
        QFETCH(QString, kind);
        QFETCH(int, index);
        QFETCH(bool, isDoseModulation);
        QFETCH(QString, report);
        ownedDialog<deleteFileDialog> dialog(makeDialog(kind, index, isDoseModulation));
        QStringList log;
        recordSignals(dialog.get(), log);
        showOver(dialog.get());
        // Here the click waits for the fade to end; cancelReportsNothing clicks before it ends.
        QVERIFY(waitForFade(dialog.get()));

        QVERIFY(clickChild(dialog.get(), QStringLiteral("deleteButton")));
        // The answer first, then the closing signal that gives the manager's blur back.
        QCOMPARE(log, (QStringList{report, QStringLiteral("dialogWillClose()")}));
        // Deletion may come only after the click returns, so it is polled.
        QTRY_VERIFY(dialog.isDeleted());
    }

    void cancelReportsNothing_data()
    {
        QTest::addColumn<QString>("kind");
        // One row per kind, each named after its kind.
        for (const char* kind : {"update", "configuration", "qmf", "shape"})
            QTest::newRow(kind) << QString::fromLatin1(kind);
    }
    void cancelReportsNothing()
    {
        QFETCH(QString, kind);
        ownedDialog<deleteFileDialog> dialog(makeDialog(kind, 1));
        QStringList log;
        recordSignals(dialog.get(), log);
        showOver(dialog.get());

        // Before the fade has ended too: the dialog answers at once.
        QVERIFY(clickChild(dialog.get(), QStringLiteral("cancelButton")));
        // Cancel emits only the closing signal, with no delete signal of any kind.
        QCOMPARE(log, QStringList{QStringLiteral("dialogWillClose()")});
        QTRY_VERIFY(dialog.isDeleted());
    }
};

TILLVANE_TEST_MAIN(TestDeleteFileDialog)
#include "TestDeleteFileDialog.moc"
