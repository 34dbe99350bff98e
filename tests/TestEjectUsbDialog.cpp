/*
 * Checks the eject question dialog on its own: the message, its label's place and style, and the
 * button texts in each language; that Yes and No only emit their signal and leave the dialog open
 * until it is closed from outside; and that Cancel emits the closing signal and the dialog goes
 * away without Yes or No. Each test builds the dialog over the manager's geometry inside
 * ownedDialog, shows it with showOver and reads it back through the scene helpers.
 */
#include "manager/dialogs/ejectUsbDialog.h"

#include "support/overlayDialogTesting.h"
#include "support/paintedControlTesting.h"
#include "support/testMain.h"

#include <QLabel>
#include <QPushButton>

using namespace overlayDialogTesting;

class TestEjectUsbDialog : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { paintedControlTesting::useApplicationLook(); }

    void asks_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QStringList>("buttons");
        QTest::newRow("UK") << "UK"
                            << "Do you want to eject Usb stick ?" << QStringList{"Yes", "No", "Cancel"};
        QTest::newRow("FR") << "FR"
                            << "Voulez vous ejecter la clé USB ?" << QStringList{"Oui", "Non", "Annuler"};
    }
    void asks()
    {
        QFETCH(QString, language);
        QFETCH(QString, message);
        QFETCH(QStringList, buttons);
        // The language holds only while the scope lives, so the dialog built next takes its texts
        // from it.
        const languageScope scope(language);
        ownedDialog<ejectUsbDialog> dialog(new ejectUsbDialog(managerGeometry()));
        showOver(dialog.get());

        // The message is the only scene text expected; the button texts are read from the buttons
        // themselves.
        QCOMPARE(sceneTexts(dialog.get()), QStringList{message});
        QLabel* label = sceneLabel(dialog.get(), QStringLiteral("messageLabel"));
        // The label is 380 wide and placed from -190, so it runs from -190 to 190 and is centred
        // on the scene's origin.
        QCOMPARE(sceneRect(label), QRect(-190, -30, 380, 20));
        QCOMPARE(label->styleSheet(),
                 QStringLiteral("font: bold 12px; color: black; background-color: transparent;"));
        QCOMPARE(dialog->findChild<QPushButton*>(QStringLiteral("yesButton"))->text(), buttons.at(0));
        QCOMPARE(dialog->findChild<QPushButton*>(QStringLiteral("noButton"))->text(), buttons.at(1));
        QCOMPARE(dialog->findChild<QPushButton*>(QStringLiteral("cancelButton"))->text(), buttons.at(2));
    }

    // Yes and No only report: the manager closes the dialog when it acts on them.
    void yesAndNoOnlyReport_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("report");
        QTest::newRow("yes") << "yesButton"
                             << "yes";
        QTest::newRow("no") << "noButton"
                            << "no";
    }
    void yesAndNoOnlyReport()
    {
        QFETCH(QString, button);
        QFETCH(QString, report);
        ownedDialog<ejectUsbDialog> dialog(new ejectUsbDialog(managerGeometry()));
        QStringList log;
        // Each signal appends its own name, so the log shows which signals fired and in what
        // order.
        connect(dialog.get(), &ejectUsbDialog::yes, this, [&log] { log << QStringLiteral("yes"); });
        connect(dialog.get(), &ejectUsbDialog::no, this, [&log] { log << QStringLiteral("no"); });
        connect(dialog.get(), &ejectUsbDialog::willCloseDialog, this,
                [&log] { log << QStringLiteral("willCloseDialog"); });
        showOver(dialog.get());

        QVERIFY(clickChild(dialog.get(), button));
        // Only the clicked answer is reported, with no willCloseDialog.
        QCOMPARE(log, QStringList{report});
        QVERIFY(!dialog.isDeleted());
        QVERIFY(dialog->isVisible());

        // As the manager does on either answer: closed without the closing signal, so the
        // manager stays blurred until it goes away.
        dialog->close();
        QTRY_VERIFY(dialog.isDeleted());
        QCOMPARE(log, QStringList{report});
    }

    void cancelCloses()
    {
        ownedDialog<ejectUsbDialog> dialog(new ejectUsbDialog(managerGeometry()));
        QSignalSpy yes(dialog.get(), &ejectUsbDialog::yes);
        QSignalSpy no(dialog.get(), &ejectUsbDialog::no);
        QSignalSpy closing(dialog.get(), &ejectUsbDialog::willCloseDialog);
        showOver(dialog.get());

        QVERIFY(clickChild(dialog.get(), QStringLiteral("cancelButton")));
        // The closing signal comes at once, with the click.
        QCOMPARE(closing.count(), 1);
        // The deletion is waited for rather than checked at once, since it may come after the
        // click has returned.
        QTRY_VERIFY(dialog.isDeleted());
        QCOMPARE(yes.count() + no.count(), 0);
    }
};

TILLVANE_TEST_MAIN(TestEjectUsbDialog)
#include "TestEjectUsbDialog.moc"
