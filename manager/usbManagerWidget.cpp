#include "manager/usbManagerWidget.h"

#include "app/globals.h"

#include <QDebug>
#include <QPropertyAnimation>

usbManagerWidget::usbManagerWidget(QWidget* parent)
    : QWidget(parent), windowWidth(0), windowHeight(0), posY(0), posYAnimation(nullptr)
{
    qDebug() << " \n usbManagerWidget CONSTRUCTOR";
    setWindowTitle(QStringLiteral("Tillvane USB Manager"));

    posYAnimation = new QPropertyAnimation(this, "posY", this);
    posYAnimation->setDuration(500);
    posYAnimation->setEasingCurve(QEasingCurve::InOutQuint);

    setWindowFlags(windowFlags() | Qt::MSWindowsFixedSizeDialogHint);
    setAttribute(Qt::WA_DeleteOnClose);
    setAcceptDrops(true);
    dropZonePalette = palette();
    setAutoFillBackground(true);
    dropZoneColour = QColor(40, 100, 255, 255);

    windowWidth = 880;
    windowHeight = 650;
    dropZoneRect = QRect(110, 81, 660, 487);
    dropMessageFont.setPointSize(19);
    dropMessage = xmlData.getUIText(QStringLiteral("Commun/dropMessage"));

    setFixedSize(windowWidth, windowHeight);
    setGeometry((screenWidth - windowWidth) / 2, (screenHeight - windowHeight) / 2, windowWidth,
                windowHeight);
}

usbManagerWidget::~usbManagerWidget()
{
    qDebug() << " \n usbManagerWidget DESTRUCTOR";
}

void usbManagerWidget::setPosY(qreal value)
{
    posY = value;
}
