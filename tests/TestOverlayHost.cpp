#include "manager/dialogs/deleteFileDialog.h"
#include "manager/dialogs/overlayBlurEffect.h"
#include "manager/dialogs/overlayHost.h"
#include "manager/dialogs/shpOrLocalizedSprayingDialog.h"

#include "support/overlayDialogTesting.h"
#include "support/paintedControlTesting.h"
#include "support/testMain.h"

#include <QSignalSpy>

using namespace overlayDialogTesting;

// The overlay host over a plain window: the blur, the stacking of the dialogs over it and the
// relay of their ends, without the manager.
class TestOverlayHost : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<QWidget> window;
    overlayHost* host = nullptr;

    // Opens a dialog as the manager does: stacked when the window is blurred already.
    overlayDialog* open(bool relayHover = true)
    {
        const bool isFirstOverlay = !host->isBlurred();
        auto* dialog = new shpOrLocalizedSprayingDialog(QFileInfo(QStringLiteral("/media/STICK/field.shp")),
                                                        isFirstOverlay, window->geometry());
        host->applyBlur();
        connect(dialog, &shpOrLocalizedSprayingDialog::dialogWillClose, host,
                &overlayHost::handleDialogWillClose);
        host->showOverlay(dialog, relayHover);
        return dialog;
    }

private Q_SLOTS:
    void initTestCase() { paintedControlTesting::useApplicationLook(); }

    void init()
    {
        window = std::make_unique<QWidget>();
        window->setGeometry(managerGeometry());
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        host = new overlayHost(window.get());
    }

    void cleanup() { window.reset(); }

    // One blur for the whole stack: the stacked dialogs leave it, the first one's end takes it
    // away, and the next dialog blurs the window anew.
    void stackedKeepTheBlurUntilTheFirstCloses()
    {
        QVERIFY(!host->isBlurred());
        host->handleDialogWillClose();
        QVERIFY(!window->graphicsEffect());

        QPointer<overlayDialog> first(open());
        // Guarded: a blur made anew would have deleted this one.
        const QPointer<overlayBlurEffect> blur(qobject_cast<overlayBlurEffect*>(window->graphicsEffect()));
        QVERIFY(blur);
        QCOMPARE(blur->blurRadius(), 8.0);
        QCOMPARE(blur->blurHints(), QGraphicsBlurEffect::QualityHint);
        QPointer<overlayDialog> second(open());
        QPointer<overlayDialog> third(open());
        QVERIFY(blur && window->graphicsEffect() == blur);

        third->leave();
        QTRY_VERIFY(third.isNull());
        QVERIFY(blur && window->graphicsEffect() == blur);
        // A stacked dialog deleted without its leave changes nothing either.
        delete second.data();
        QVERIFY(blur && window->graphicsEffect() == blur);
        QVERIFY(host->isBlurred());
        first->leave();
        QTRY_VERIFY(first.isNull());
        QVERIFY(!window->graphicsEffect());
        QVERIFY(!host->isBlurred());

        QPointer<overlayDialog> again(open());
        QVERIFY(qobject_cast<overlayBlurEffect*>(window->graphicsEffect()));
        again->leave();
        QTRY_VERIFY(again.isNull());
        QVERIFY(!window->graphicsEffect());
    }

    void showsOverTheWindow_data()
    {
        QTest::addColumn<bool>("relayHover");
        QTest::newRow("relayed") << true;
        QTest::newRow("not relayed") << false;
    }

    // The dialog becomes a child covering the window; its end is reported only when asked for.
    void showsOverTheWindow()
    {
        QFETCH(bool, relayHover);
        QSignalSpy gone(host, &overlayHost::overlayGone);
        QPointer<overlayDialog> dialog(open(relayHover));
        QCOMPARE(dialog->parentWidget(), window.get());
        QCOMPARE(dialog->geometry(), window->rect());
        QVERIFY(dialog->isVisible());
        QVERIFY(waitForFade(dialog));
        QObject* const shown = dialog.data();

        dialog->leave();
        QTRY_VERIFY(dialog.isNull());
        QCOMPARE(gone.count(), relayHover ? 1 : 0);
        if (relayHover)
            QCOMPARE(gone.first().first().value<QObject*>(), shown);
    }
};

TILLVANE_TEST_MAIN(TestOverlayHost)
#include "TestOverlayHost.moc"
