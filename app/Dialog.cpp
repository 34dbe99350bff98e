/*
 * Builds a fixed 340 by 100 error box, centred on the recorded screen size, showing one catalogue
 * text above an OK button that accepts it.
 */
#include "app/Dialog.h"

#include "app/globals.h"

#include <QLabel>
#include <QPushButton>

// The default box reports that another instance runs.
Dialog::Dialog(QWidget* parent) : Dialog(QStringLiteral("Dialogs/appAlreadyRunning"), parent) {}

Dialog::Dialog(const QString& textKey, QWidget* parent) : QDialog(parent)
{
    setFixedSize(340, 100);
    // Centred from the start-up globals: with screenWidth 1920 the left edge is (1920 - 340) / 2 =
    // 790.
    setGeometry((screenWidth - 340) / 2, (screenHeight - 100) / 2, 340, 100);
    setWindowTitle(QStringLiteral("ERROR"));

    auto* label = new QLabel(xmlData.getUIText(textKey), this);
    label->setObjectName(QStringLiteral("messageLabel"));
    label->setAlignment(Qt::AlignCenter);
    label->setGeometry(0, 20, 340, 20);

    auto* button = new QPushButton(QStringLiteral("OK"), this);
    button->setObjectName(QStringLiteral("okButton"));
    button->setGeometry(130, 60, 80, 30);
    connect(button, &QPushButton::clicked, this, &QDialog::accept);
}
