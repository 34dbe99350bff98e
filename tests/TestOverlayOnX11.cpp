#include "manager/usbManagerWidget.h"

#include "drives/UsbStickWidget.h"
#include "manager/customTabWidget.h"
#include "manager/dialogs/deleteFileDialog.h"
#include "manager/dialogs/ejectUsbDialog.h"
#include "widgets/circleButtonContainer.h"
#include "widgets/customListView.h"
#include "widgets/customQGraphicsView.h"
#include "widgets/graphicsCircleButton.h"
#include "widgets/multiButtonContainer.h"
#include "workers/fileWorkerThread.h"

#include "support/managerOverlayTesting.h"
#include "support/managerStickFixture.h"
#include "support/overlayDialogTesting.h"
#include "support/paintedControlTesting.h"
#include "support/testMain.h"

#include <QDir>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QTabBar>

#include <xcb/xcb.h>

using namespace managerOverlayTesting;
using paintedControlTesting::sameColour;

namespace {
// The manager's plain ground: left of the panel, below the tabs.
const QPoint ground(100, 620);
// The veil's alpha, 180 of 255, over what lies beneath.
constexpr qreal veilLeft = 1.0 - 180.0 / 255.0;

xcb_connection_t* connection()
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t atom(const char* name)
{
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection(), xcb_intern_atom(connection(), 0, uint16_t(qstrlen(name)), name), nullptr);
    const xcb_atom_t found = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(reply);
    return found;
}

// Whether a compositing manager holds the screen's selection.
bool compositing()
{
    xcb_get_selection_owner_reply_t* reply = xcb_get_selection_owner_reply(
        connection(), xcb_get_selection_owner(connection(), atom("_NET_WM_CM_S0")), nullptr);
    const bool owned = reply && reply->owner != XCB_WINDOW_NONE;
    free(reply);
    return owned;
}

// The close request that a title bar's close button makes the window manager send.
void askToClose(QWidget* window)
{
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = xcb_window_t(window->winId());
    message.type = atom("WM_PROTOCOLS");
    message.data.data32[0] = atom("WM_DELETE_WINDOW");
    message.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(connection(), 0, message.window, XCB_EVENT_MASK_NO_EVENT,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(connection());
}

// Real input through the X server, as the user's mouse and keyboard give it.
bool xdotool(const QStringList& arguments)
{
    return QProcess::execute(QStringLiteral("xdotool"), arguments) == 0;
}

bool clickAt(QPoint global)
{
    return xdotool({QStringLiteral("mousemove"), QString::number(global.x()), QString::number(global.y()),
                    QStringLiteral("click"), QStringLiteral("1")});
}

bool pressTab()
{
    return xdotool({QStringLiteral("key"), QStringLiteral("Tab")});
}

// What the X server shows, the whole screen.
QImage screen()
{
    return QGuiApplication::primaryScreen()->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
}

// The edges in a rectangle: the sum of the grey steps between neighbours along the rows.
qint64 edges(const QImage& image, const QRect& rect)
{
    qint64 sum = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x < rect.right(); ++x)
            sum += qAbs(qGray(image.pixel(x + 1, y)) - qGray(image.pixel(x, y)));
    return sum;
}

QPoint centreOnScreen(const QWidget* widget)
{
    return widget->mapToGlobal(widget->rect().center());
}
} // namespace

// The overlays on a real X server without a compositing manager: what the screen shows and where
// the user's own clicks and keys go.
class TestOverlayOnX11 : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<managerStickFixture> fixture;
    usbManagerWidget* manager = nullptr;

    // The manager over a stick with one configuration, active and drawn on the screen.
    void openManager()
    {
        fixture = std::make_unique<managerStickFixture>();
        const QString unavailable = fixture->useStick(QStringLiteral("STICK"));
        QVERIFY2(unavailable.isEmpty(), qPrintable(unavailable));
        const QString failed = fixture->addFiles({QStringLiteral("sprayer/CONF.vrc")});
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
        QVERIFY(fixture->openManager());
        manager = fixture->manager.get();
        manager->activateWindow();
        QTRY_VERIFY(manager->isActiveWindow());
        const QColor own = manager->grab().toImage().pixelColor(ground);
        QTRY_VERIFY(sameColour(screen().pixelColor(manager->mapToGlobal(ground)), own));
    }

    deleteFileDialog* askToDelete()
    {
        Q_EMIT manager->listView(usbManagerWidget::ConfigurationTab)->selectionChange(0);
        manager->deleteButtonPressed();
        deleteFileDialog* dialog = openOverlay<deleteFileDialog>();
        return dialog && overlayDialogTesting::waitForFade(dialog) ? dialog : nullptr;
    }

    // A Tab moves the focus to another child of the dialog. Its key comes after whatever input
    // was given before it, so once it has moved the focus that input has been delivered.
    void tabWithin(QWidget* dialog)
    {
        QWidget* before = QApplication::focusWidget();
        QVERIFY(pressTab());
        QTRY_VERIFY(QApplication::focusWidget() != before);
        QVERIFY(dialog->isAncestorOf(QApplication::focusWidget()));
    }

private Q_SLOTS:
    void initTestCase()
    {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        QVERIFY(connection());
        QVERIFY2(!compositing(), "a compositing manager runs on this display");
        QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty(), "xdotool is missing");
    }

    void cleanup()
    {
        manager = nullptr;
        fixture.reset();
        QCOMPARE(fileWorkerThread::liveCount(), 0);
    }

    // The screen shows the blurred manager darkened by the veil around the light panel, not a
    // black window; with TILLVANE_LOOK_DIR set, the screen is kept there.
    void showsTheBlurredManager_data()
    {
        QTest::addColumn<QString>("language");
        QTest::newRow("UK") << "UK";
        QTest::newRow("FR") << "FR";
    }
    void showsTheBlurredManager()
    {
        QFETCH(QString, language);
        const overlayDialogTesting::languageScope scope(language);
        openManager();
        const QImage before = screen();
        const QPoint origin = manager->mapToGlobal(QPoint(0, 0));
        deleteFileDialog* dialog = askToDelete();
        QVERIFY(dialog);
        const QColor own = before.pixelColor(origin + ground);
        QVERIFY(own.lightness() > 150);
        const QColor veiled =
            QColor::fromRgbF(own.redF() * veilLeft, own.greenF() * veilLeft, own.blueF() * veilLeft);
        // The panel is as light at the start of the fade as at its end (the blurred manager beneath
        // is light too): the veil tells when the fade, slower in a sanitizer build, has ended.
        QTRY_VERIFY2(sameColour(screen().pixelColor(origin + ground), veiled, 3),
                     qPrintable(screen().pixelColor(origin + ground).name() + " over " + own.name()));
        // The panel may reach the screen a frame after the veil.
        QTRY_VERIFY2(sameColour(screen().pixelColor(origin + QPoint(440, 180)), QColor(240, 240, 240)),
                     qPrintable(screen().pixelColor(origin + QPoint(440, 180)).name()));
        const QImage after = screen();
        // Left of the panel, over the table: blurred, so its edges are far softer than the
        // manager's own would be under the veil alone.
        const QRect table(origin + QPoint(20, 150), QSize(200, 400));
        const qint64 sharp = edges(before, table);
        const qint64 blurred = edges(after, table);
        QVERIFY(sharp > 0);
        QVERIFY2(blurred > 0 && blurred < sharp * veilLeft * 0.6,
                 qPrintable(QStringLiteral("%1 against %2").arg(blurred).arg(sharp)));

        const QString folder = qEnvironmentVariable("TILLVANE_LOOK_DIR");
        if (!folder.isEmpty()) {
            QVERIFY(QDir().mkpath(folder));
            QVERIFY(after.copy(QRect(origin, manager->size()))
                        .save(folder + QStringLiteral("/x11-delete-") + language + QStringLiteral(".png")));
        }

        QPointer<deleteFileDialog> alive(dialog);
        QVERIFY(clickAt(centreOnScreen(dialog->findChild<QPushButton*>(QStringLiteral("cancelButton")))));
        QTRY_VERIFY(alive.isNull());
        QVERIFY(!manager->graphicsEffect());
        QTRY_VERIFY(sameColour(screen().pixelColor(origin + ground), own));
    }

    // Clicks on the manager's tab, eject button and round button, Tab and the window manager's
    // close request reach nothing beneath the overlay; once it has gone, they do again.
    void inputStaysInTheOverlay()
    {
        openManager();
        QSignalSpy eject(manager->stickWidget(), &UsbStickWidget::ejectUsbDeviceAndLeave);
        const QTabBar* bar = manager->tabs()->tabBar();
        const QPoint shapeTab = bar->mapToGlobal(bar->tabRect(usbManagerWidget::ShpTab).center());
        circleButtonContainer* container = manager->stickWidget()->ejectButtonContainer();
        graphicsCircleButton* button = container->getButton();
        QWidget* viewport = container->getView()->viewport();
        const QPoint ejectButton = viewport->mapToGlobal(
            container->getView()->mapFromScene(button->mapToScene(button->boundingRect().center())));
        QWidget* roundButton = manager->addDeleteButton()->getView()->viewport();

        deleteFileDialog* dialog = askToDelete();
        QVERIFY(dialog);
        QPointer<deleteFileDialog> alive(dialog);
        QCOMPARE(QApplication::focusWidget(), dialog);

        QVERIFY(clickAt(shapeTab));
        QVERIFY(clickAt(ejectButton));
        QVERIFY(clickAt(centreOnScreen(roundButton)));
        askToClose(manager);
        tabWithin(dialog);
        QCOMPARE(manager->tabs()->currentIndex(), int(usbManagerWidget::ConfigurationTab));
        QCOMPARE(eject.count(), 0);
        QVERIFY(manager->isVisible());
        QCOMPARE(openOverlay<ejectUsbDialog>(), nullptr);
        QCOMPARE(openOverlay<deleteFileDialog>(), dialog);
        for (int press = 0; press < 4; ++press)
            tabWithin(dialog);

        QVERIFY(clickAt(centreOnScreen(dialog->findChild<QPushButton*>(QStringLiteral("cancelButton")))));
        QTRY_VERIFY(alive.isNull());
        QVERIFY(clickAt(shapeTab));
        QTRY_COMPARE(manager->tabs()->currentIndex(), int(usbManagerWidget::ShpTab));
        askToClose(manager);
        QTRY_VERIFY(openOverlay<ejectUsbDialog>());
        openOverlay<ejectUsbDialog>()->leave();
        QTRY_VERIFY(!openOverlay<ejectUsbDialog>());
    }
};

TILLVANE_TEST_MAIN(TestOverlayOnX11)
#include "TestOverlayOnX11.moc"
