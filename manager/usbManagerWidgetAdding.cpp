// Adding files by the file dialog or by dragging them onto the window: the drag events and the
// slide that uncovers the drop zone stay with the window; what each kind of file does when added
// is fileAdding's, and the copy queue's. Here too what both borrow of the window.
#include "manager/usbManagerWidget.h"

#include "drives/UsbStickWidget.h"
#include "manager/archives/archiveChains.h"
#include "manager/customTabWidget.h"
#include "manager/dialogs/overlayHost.h"
#include "manager/dialogs/shpOrLocalizedSprayingDialog.h"
#include "manager/dropZone.h"
#include "widgets/doubleCircleButtonsContainer.h"
#include "widgets/multiButtonContainer.h"

#include <QDragEnterEvent>
#include <QFrame>
#include <QLabel>
#include <QPainter>

// Each drag event goes straight to dropArea, which decides whether the drag is accepted and how
// the drop zone reacts; the window keeps no drag state of its own.
void usbManagerWidget::dragEnterEvent(QDragEnterEvent* event)
{
    dropArea->dragEntered(event);
}

void usbManagerWidget::dragMoveEvent(QDragMoveEvent* event)
{
    dropArea->dragMoved(event);
}

void usbManagerWidget::dragLeaveEvent(QDragLeaveEvent* event)
{
    dropArea->dragLeft(event);
}

void usbManagerWidget::dropEvent(QDropEvent* event)
{
    // The dropped data is handled before dropArea is told of the drop, so the files are taken in
    // before the drop zone reacts.
    handleDropData(event->mimeData());
    dropArea->dropped(event);
}

void usbManagerWidget::startDragDropEnterAnim(int side)
{
    dropArea->startDragDropEnterAnim(side);
}

void usbManagerWidget::startDragDropLeaveAnim()
{
    dropArea->startDragDropLeaveAnim();
}

// The window's posY is dropArea's own value; reading and writing it go straight through.
qreal usbManagerWidget::getPosY() const
{
    return dropArea->getPosY();
}

void usbManagerWidget::setPosY(qreal value)
{
    dropArea->setPosY(value);
}

// Moves each of the five content widgets left by step pixels, and right when step is negative;
// with step 10, a widget at x 300 moves to 290.
void usbManagerWidget::slideContent(int step)
{
    for (QWidget* content : std::initializer_list<QWidget*>{
             separatorLine, usbStickWidget, tabWidget, addDeleteButtonContainer, renameSendButtonContainer})
        content->move(content->x() - step, content->y());
    // The licence label is not in the list. It is placed from addDeleteButtonContainer's new x by
    // the same rule showLicenceText uses, so it keeps its offset through the slide. It is null
    // while no licence text is shown.
    if (licFileLabel)
        licFileLabel->move(addDeleteButtonContainer->x() - windowWidth + 100, licFileLabel->y());
}

void usbManagerWidget::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event);
    QPainter painter(this);
    dropArea->paint(painter);
}

void usbManagerWidget::showCopySpinner(bool shown)
{
    usbStickWidget->showWaitIndicator(shown);
}

bool usbManagerWidget::archiveChainsRunning() const
{
    // A null quorix counts as no chain running.
    return quorix && quorix->chains().count() > 0;
}

bool usbManagerWidget::overlayShown() const
{
    return overlays->isBlurred();
}

void usbManagerWidget::showQuestion(shpOrLocalizedSprayingDialog* dialog)
{
    applyBlur();
    connect(dialog, &shpOrLocalizedSprayingDialog::dialogWillClose, this,
            &usbManagerWidget::handleDialogWillClose);
    showOverlay(dialog);
}

// A dose-modulation file goes to ShpTab and any other shape file to LocalizedSprayingTab. The row
// is added as new, and then that tab's caption is refreshed and the tab is highlighted.
void usbManagerWidget::shapeSetAdded(const QFileInfo& shpFile, bool isDoseModulation)
{
    const int tab = isDoseModulation ? ShpTab : LocalizedSprayingTab;
    if (isDoseModulation)
        addDoseModulationInfoLine(shpFile, true);
    else
        addLocalizedSprayingInfoLine(shpFile, true);
    updateTabCaption(tab);
    highlightTab(tab);
}

void usbManagerWidget::refreshFreeSpace()
{
    usbStickWidget->updateFreeSpace();
}
