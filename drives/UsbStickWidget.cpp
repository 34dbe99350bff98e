#include "drives/UsbStickWidget.h"

#include "drives/driveSpace.h"
#include "drives/usbDriveInfoStruct.h"
#include "drives/usbMemoryWidget.h"
#include "drives/usbStickNameEdit.h"
#include "platform/volumeService.h"
#include "widgets/circleButtonContainer.h"
#include "widgets/waitItemContainer.h"

#include <QDebug>
#include <QLabel>
#include <QPainter>

UsbStickWidget::UsbStickWidget(int x, int y, QWidget* parent)
    : QWidget(parent), memory(nullptr), caption(nullptr), nameEditor(nullptr), ejectContainer(nullptr),
      cardWidth(parent ? parent->width() : 0), cardHeight(75), backgroundGradient(0, 0, 0, 75),
      waitContainerItem(nullptr)
{
    setGeometry(x, y, cardWidth, cardHeight);
    backgroundGradient.setColorAt(0, QColor(250, 250, 250, 255));
    backgroundGradient.setColorAt(0.75, QColor(225, 225, 225, 255));
    backgroundGradient.setSpread(QGradient::PadSpread);

    memory = new usbMemoryWidget(this);
    updateFreeSpace();

    nameEditor = new usbStickNameEdit(getVolumeName(), this);
    connect(nameEditor, &QLineEdit::returnPressed, nameEditor, &usbStickNameEdit::setOffStyleSheet);
    connect(nameEditor, &QLineEdit::returnPressed, this, &UsbStickWidget::setVolumeName);
    nameEditor->setGeometry(20 + 400 + 50, 35, 160, 20);

    caption = new QLabel(xmlData.getUIText(QStringLiteral("Commun/RemovableDiskName")), this);
    caption->setStyleSheet(QStringLiteral("QLabel { background-color : transparent; color : #505050; }"));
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
    driveSpace::readFreeTotalSpace(selectedUsbDrivePath, selectedUsbDriveTotalSpace_MB,
                                   selectedUsbDriveAvailableSpace_MB);
    memory->setSpace(selectedUsbDriveAvailableSpace_MB, selectedUsbDriveTotalSpace_MB);
}

void UsbStickWidget::showWaitIndicator(bool show)
{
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
    QString label;
    if (!volumeService::instance().volumeLabel(selectedUsbDrivePath, label))
        return QStringLiteral("Disque amovible");
    return label.trimmed();
}

QString UsbStickWidget::formatVolumeName(const QString& typed)
{
    QString name = typed.simplified();
    static const QString forbidden = QStringLiteral("*?.,;:/\\|+=<>[]");
    for (const QChar c : forbidden)
        name.remove(c);
    // A label may not begin with a blank, which a removal at the start can leave ("[ x]"); blanks
    // at its end are the padding of the stored label and would not read back.
    while (name.startsWith(QLatin1Char(' ')))
        name.remove(0, 1);
    name = name.toUpper().left(11);
    while (name.endsWith(QLatin1Char(' ')))
        name.chop(1);
    return name;
}

void UsbStickWidget::setVolumeName()
{
    const QString name = formatVolumeName(nameEditor->text());
    qDebug() << " volumeNameFormating :" << name;
    if (volumeService::instance().setVolumeLabel(selectedUsbDrivePath, name)) {
        selectedUsbDriveName = name;
        nameEditor->setText(name);
    } else {
        qDebug() << " Cannot set volume name : " << name;
    }
}

void UsbStickWidget::ejectUsbRequest()
{
    Q_EMIT ejectUsbDeviceAndLeave(false);
}

void UsbStickWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(Qt::NoPen);
    painter.setBrush(backgroundGradient);
    painter.drawRect(0, 0, cardWidth, cardHeight);
}
