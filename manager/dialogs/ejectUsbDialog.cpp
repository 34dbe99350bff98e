/*
 * Builds the eject question: one bold line and three buttons in a row. Yes and No only forward the
 * click as signals and leave the dialog open; Cancel calls leave, which emits willCloseDialog and
 * closes.
 */
#include "manager/dialogs/ejectUsbDialog.h"

#include "app/logCategories.h"

#include <QLabel>
#include <QPushButton>

// The icon top of -100 replaces the standard one, and Qt::SubWindow joins the window flags even
// when the dialog stands alone.
ejectUsbDialog::ejectUsbDialog(const QRect& managerGeometry, QWidget*)
    : overlayDialog(managerGeometry, QSize(400, 300), QStringLiteral(":/images/questionIcon.png"), true, -100,
                    Qt::SubWindow),
      messageLabel(nullptr), yesButton(nullptr), noButton(nullptr), cancelButton(nullptr)
{
    qCDebug(lcManager) << " \n ejectUsbDialog::ejectUsbDialog() | CONSTRUCTOR";

    messageLabel = frame.addLine(frame.text(QStringLiteral("Dialogs/ejectUsbMessage")), -30,
                                 overlayFrame::blackText(QStringLiteral("bold 12px")));
    messageLabel->setObjectName(QStringLiteral("messageLabel"));

    // The buttons are 80 wide and start at w/2-140, w/2-40 and w/2+60, so 20 pixels part them and
    // the row spans w/2-140 to w/2+140, centred.
    const int w = frame.width();
    const int top = frame.height() / 2 + 50;
    const QSize size(80, 40);
    yesButton = frame.addButton(frame.text(QStringLiteral("Commun/Yes")), QPoint(w / 2 - 140, top), size);
    yesButton->setObjectName(QStringLiteral("yesButton"));
    connect(yesButton, &QPushButton::clicked, this, &ejectUsbDialog::yes);
    noButton = frame.addButton(frame.text(QStringLiteral("Commun/No")), QPoint(w / 2 - 40, top), size);
    noButton->setObjectName(QStringLiteral("noButton"));
    connect(noButton, &QPushButton::clicked, this, &ejectUsbDialog::no);
    cancelButton =
        frame.addButton(frame.text(QStringLiteral("Commun/Cancel")), QPoint(w / 2 + 60, top), size);
    cancelButton->setObjectName(QStringLiteral("cancelButton"));
    connect(cancelButton, &QPushButton::clicked, this, &ejectUsbDialog::leave);

    frame.startFade();
}

ejectUsbDialog::~ejectUsbDialog()
{
    qCDebug(lcManager) << " \n ejectUsbDialog::~ejectUsbDialog() | DESTRUCTOR";
}

void ejectUsbDialog::emitClosingSignal()
{
    Q_EMIT willCloseDialog();
}
