/*
 * Builds the band for the selected stick and keeps its figures current through that stick's lane.
 * Work runs on the lane, and each answer callback runs with the context object it is given. Free
 * space and label are read at construction. updateFreeSpace merges repeated requests, and
 * setVolumeName formats and writes the label asynchronously. The wait spinner follows two
 * independent flags. The stick is taken from selectedUsbDrivePath, so the widget must be made
 * after a drive is picked.
 */
#include "drives/UsbStickWidget.h"

#include "app/logCategories.h"
#include "drives/driveSpace.h"
#include "drives/usbDriveInfoStruct.h"
#include "drives/usbMemoryWidget.h"
#include "drives/usbStickNameEdit.h"
#include "platform/volumeLane.h"
#include "platform/volumeService.h"
#include "widgets/circleButtonContainer.h"
#include "widgets/waitItemContainer.h"

#include <QLabel>
#include <QPainter>

#include <utility>

UsbStickWidget::UsbStickWidget(int x, int y, QWidget* parent)
    : UsbStickWidget(x, y, volumeService::instance(), parent)
{
}

// The lane is fixed to the root selected at construction. The card spans its parent's width, or 0
// without a parent.
UsbStickWidget::UsbStickWidget(int x, int y, volumeService& service, QWidget* parent)
    : QWidget(parent), volumes(service), lane(volumeLane::of(selectedUsbDrivePath)), memory(nullptr),
      caption(nullptr), nameEditor(nullptr), ejectContainer(nullptr), cardWidth(parent ? parent->width() : 0),
      cardHeight(75), backgroundGradient(0, 0, 0, 75), waitContainerItem(nullptr)
{
    setGeometry(x, y, cardWidth, cardHeight);
    backgroundGradient.setColorAt(0, QColor(250, 250, 250, 255));
    backgroundGradient.setColorAt(0.75, QColor(225, 225, 225, 255));
    backgroundGradient.setSpread(QGradient::PadSpread);

    memory = new usbMemoryWidget(this);
    // Starts from the lane's current state, then follows its notAnswering and answeringAgain
    // signals.
    memory->setNotAnswering(!lane->isAnswering());
    connect(lane, &volumeLane::notAnswering, memory, [this] { memory->setNotAnswering(true); });
    connect(lane, &volumeLane::answeringAgain, memory, [this] { memory->setNotAnswering(false); });
    updateFreeSpace();

    // The label of a stick that answers late comes into the editor then, unless typed over.
    nameEditor = new usbStickNameEdit(QString(), this);
    // The root is copied now, so a later change of selection does not redirect this read.
    lane->call(
        nameEditor, [&service = volumes, root = selectedUsbDrivePath] { return service.labelOf(root); },
        [this](const std::optional<QString>& label) {
            // A label that is being written also keeps the late read from replacing the editor's
            // text.
            if (!nameEditor->isModified() && !settingName)
                nameEditor->setText(shownLabel(label));
        });
    // Connected first, so the style is reset before setVolumeName runs on the same Return.
    connect(nameEditor, &QLineEdit::returnPressed, nameEditor, &usbStickNameEdit::setOffStyleSheet);
    connect(nameEditor, &QLineEdit::returnPressed, this, &UsbStickWidget::setVolumeName);
    nameEditor->setGeometry(20 + 400 + 50, 35, 160, 20);

    caption = new QLabel(xmlData.getUIText(QStringLiteral("Commun/RemovableDiskName")), this);
    caption->setStyleSheet(QStringLiteral("QLabel { background-color : transparent; color : #505050; }"));
    // The caption sits 20 px above the editor, at (470, 15).
    caption->setGeometry(nameEditor->x(), nameEditor->y() - 20, 200, 20);
    caption->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    ejectContainer = new circleButtonContainer(QStringLiteral(":/images/EjectUsb.png"), QColor(10, 20, 10),
                                               xmlData.getUIText(QStringLiteral("Buttons/ejectUsb")),
                                               QRect(cardWidth - 80, 0, 80, 75), this);
    connect(ejectContainer, &circleButtonContainer::released, this, &UsbStickWidget::ejectUsbRequest);
    connect(ejectContainer, &circleButtonContainer::dropViewEvent, this, &UsbStickWidget::dropViewEvent);
    connect(ejectContainer, &circleButtonContainer::enterViewEvent, this, &UsbStickWidget::enterViewEvent);
    connect(ejectContainer, &circleButtonContainer::leaveViewEvent, this, &UsbStickWidget::leaveViewEvent);
    ejectContainer->setFocus(Qt::OtherFocusReason);
}

void UsbStickWidget::updateFreeSpace()
{
    // Behind a reading that has not come, one more reading is enough, however often it is asked.
    if (spaceReading) {
        // Example: three requests during one reading set the flag only once and lead to a single
        // further reading.
        spaceAskedAgain = true;
        return;
    }
    spaceReading = true;
    lane->call(
        memory,
        [&service = volumes, root = selectedUsbDrivePath] { return driveSpace::readSpace(service, root); },
        [this](const std::optional<driveSpace::figures>& space) {
            spaceReading = false;
            // A result that a newer request has overtaken is dropped and replaced by a fresh read.
            if (std::exchange(spaceAskedAgain, false)) {
                updateFreeSpace();
                return;
            }
            // On a failed read, the previous global figures are shown again.
            if (space) {
                selectedUsbDriveTotalSpace_MB = space->totalDriveSpace_MB;
                selectedUsbDriveAvailableSpace_MB = space->availableSpace_MB;
            }
            memory->setSpace(selectedUsbDriveAvailableSpace_MB, selectedUsbDriveTotalSpace_MB);
        });
}

void UsbStickWidget::showWaitIndicator(bool show)
{
    managerWaits = show;
    updateWaitIndicator();
}

void UsbStickWidget::updateWaitIndicator()
{
    // The spinner is created once and deleted only when neither the manager nor the label setting
    // is waiting.
    const bool show = managerWaits || settingName;
    memory->setBusy(show);
    if (show) {
        if (waitContainerItem)
            return;
        waitContainerItem = new waitItemContainer(QRect(12, 2, 60, 60), this);
        waitContainerItem->show();
    } else if (waitContainerItem) {
        delete waitContainerItem;
        waitContainerItem = nullptr;
    }
}

QString UsbStickWidget::getVolumeName()
{
    const QString root = selectedUsbDrivePath;
    // ask gives nothing when the lane does not answer in time, and the inner value is empty for an
    // unreadable label. Both cases give the fallback text.
    const auto label = lane->ask([&service = volumes, root] { return service.labelOf(root); });
    return shownLabel(label ? *label : std::nullopt);
}

QString UsbStickWidget::shownLabel(const std::optional<QString>& label)
{
    // A present label is shown trimmed, even if that leaves it empty.
    return label ? label->trimmed() : QStringLiteral("Disque amovible");
}

QString UsbStickWidget::formatVolumeName(const QString& typed)
{
    QString name = typed.simplified();
    static const QString forbidden = QStringLiteral("*?.,;:/\\|+=<>[]");
    // Example: "my key: data" loses the colon and becomes "MY KEY DATA", exactly 11 characters.
    for (const QChar c : forbidden)
        name.remove(c);
    // A label may not begin with a blank, which a removal at the start can leave ("[ x]"); blanks
    // at its end are the padding of the stored label and would not read back.
    while (name.startsWith(QLatin1Char(' ')))
        name.remove(0, 1);
    // The name is cut before the final strip: "ABCDEFGHIJ KL" becomes "ABCDEFGHIJ " and then
    // "ABCDEFGHIJ".
    name = name.toUpper().left(11);
    while (name.endsWith(QLatin1Char(' ')))
        name.chop(1);
    return name;
}

void UsbStickWidget::setVolumeName()
{
    // A second Return while a label is being written is ignored.
    if (settingName) {
        qCDebug(lcDrives) << " \n UsbStickWidget::setVolumeName() | a name is being set already";
        return;
    }
    const QString name = formatVolumeName(nameEditor->text());
    qCDebug(lcDrives) << " volumeNameFormating :" << name;
    // The label may take its time (a password asked for, a slow stick): the window goes on meanwhile.
    settingName = true;
    // The editor stays read-only until the callback, so its text cannot change under the pending
    // write.
    nameEditor->setReadOnly(true);
    updateWaitIndicator();
    // The callback runs in this widget's context. Only on success do the global name and the
    // editor take the formatted name.
    volumes.setVolumeLabel(selectedUsbDrivePath, name, this, [this, name](bool done) {
        settingName = false;
        nameEditor->setReadOnly(false);
        updateWaitIndicator();
        if (done) {
            selectedUsbDriveName = name;
            nameEditor->setText(name);
        } else {
            qCDebug(lcDrives) << " Cannot set volume name : " << name;
        }
    });
}

void UsbStickWidget::ejectUsbRequest()
{
    Q_EMIT ejectUsbDeviceAndLeave(false);
}

void UsbStickWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(Qt::NoPen);
    // The vertical gradient runs over the 75 px height, from light grey at the top to darker from
    // three quarters down.
    painter.setBrush(backgroundGradient);
    painter.drawRect(0, 0, cardWidth, cardHeight);
}
