/*
 * Drives the drive selection and the manager for whole-program tests by watching Show events
 * through an application-wide event filter. A shown card of the stick gets a synthetic press and
 * release, which is a click as the card sees it. A shown manager then gets a drag-enter and a drop
 * of the files as local URLs. Both actions are deferred to the event loop and happen at most once
 * each, as recorded in picked and dropped.
 */
#include "app/testFileDropper.h"

#include "app/logCategories.h"
#include "drives/UsbKeyWidgetItem.h"
#include "drives/usbDriveInfoStruct.h"
#include "drives/usbDriveSelectWidget.h"
#include "manager/usbManagerWidget.h"

#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>
#include <QUrl>

testFileDropper::testFileDropper(QString root, QStringList filesToDrop, QObject* parent)
    : QObject(parent), stickRoot(QDir::cleanPath(root)), files(std::move(filesToDrop))
{
    // Installed on the application, the filter sees the events of every object, including widgets
    // made after this one.
    QCoreApplication::instance()->installEventFilter(this);
    // The first screen may have shown its cards before this object was made.
    QTimer::singleShot(0, this, [this] {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (auto* screen = qobject_cast<usbDriveSelectWidget*>(window)) {
                for (UsbKeyWidgetItem* card : screen->cards()) {
                    if (card->isVisible() && isTheStick(card))
                        pickCard(card);
                }
            }
        }
    });
}

bool testFileDropper::eventFilter(QObject* watched, QEvent* event)
{
    // After the showing is done. A poll of the drives may have made new cards meanwhile (for a
    // change of the mounts): the first card still there is picked.
    if (event->type() == QEvent::Show) {
        // The QPointer turns null if the card is deleted before the deferred call runs, and
        // pickCard then does nothing.
        if (auto* card = qobject_cast<UsbKeyWidgetItem*>(watched); card && !picked && isTheStick(card))
            QTimer::singleShot(0, this, [this, card = QPointer<QWidget>(card)] { pickCard(card); });
        else if (auto* manager = qobject_cast<usbManagerWidget*>(watched); manager && !dropped)
            QTimer::singleShot(0, this, [this, manager = QPointer<QWidget>(manager)] { dropOn(manager); });
    }
    return QObject::eventFilter(watched, event);
}

bool testFileDropper::isTheStick(const UsbKeyWidgetItem* card) const
{
    const auto* screen = qobject_cast<const usbDriveSelectWidget*>(card->parentWidget());
    // Both sides are cleaned, so a drive path "/media/stick/" matches a stick root given as
    // "/media/stick".
    return screen && QDir::cleanPath(screen->drives().value(card->index()).drivePath) == stickRoot;
}

void testFileDropper::pickCard(QWidget* card)
{
    if (!card || picked)
        return;
    // Set before sending, so a Show that the click itself causes cannot pick a second time.
    picked = true;
    qCDebug(lcApp) << " \n testFileDropper::pickCard()";
    // The press must come first, because the card reports a release only after a press. The point
    // (10, 10) lies inside the card's frame.
    const QPointF at(10, 10);
    QMouseEvent press(QEvent::MouseButtonPress, at, card->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(card, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, card->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(card, &release);
}

void testFileDropper::dropOn(QWidget* manager)
{
    // Drops only onto a manager opened for the stick, which is checked through the global set when
    // its card was picked.
    if (!manager || dropped || QDir::cleanPath(selectedUsbDrivePath) != stickRoot)
        return;
    dropped = true;
    qCDebug(lcApp) << " \n testFileDropper::dropOn() | files :" << files;
    QList<QUrl> urls;
    for (const QString& file : std::as_const(files))
        urls << QUrl::fromLocalFile(file);
    // The mime data lives on the stack; this is enough because sendEvent delivers both events
    // before it returns.
    QMimeData mime;
    mime.setUrls(urls);
    const QPoint at = manager->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(manager, &enter);
    QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(manager, &drop);
}
