#include "manager/dialogs/overlayFrame.h"

#include "app/styleSheetFile.h"
#include "manager/dialogs/overlayFadeEffect.h"

#include <QEasingCurve>
#include <QGraphicsPixmapItem>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QLabel>
#include <QPainter>
#include <QPropertyAnimation>
#include <QPushButton>

overlayFrame::overlayFrame(QWidget* dialogWidget, const QRect& geometry, QSize panel, const QString& iconPath,
                           int iconTop, Qt::WindowFlags extraFlags)
    : dialog(dialogWidget), managerGeometry(geometry), panelSize(panel), fadeValue(0.0), animation(nullptr),
      graphicsScene(nullptr), graphicsView(nullptr), icon(nullptr)
{
    const int w = width();
    const int h = height();

    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowFlags(Qt::FramelessWindowHint | Qt::MSWindowsFixedSizeDialogHint | extraFlags);
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->setAttribute(Qt::WA_TranslucentBackground);
    dialog->setStyleSheet(QStringLiteral("background-color: transparent"));

    setFade(0.0);
    animation = new QPropertyAnimation(dialog, "fade", dialog);
    animation->setDuration(250);
    animation->setEasingCurve(QEasingCurve::OutCubic);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);

    // Scene point (0, 0) is the window's centre, so the dialogs place their items around it.
    graphicsScene = new QGraphicsScene(-(w / 2), -(h / 2), w, h, dialog);
    graphicsView = new QGraphicsView(graphicsScene, dialog);
    graphicsView->setRenderHint(QPainter::Antialiasing);
    graphicsView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    graphicsView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    graphicsView->setGeometry(0, 0, w, h);
    // The view only shows the panel's lines; taking the focus, it would keep Tab for its scene.
    graphicsView->setFocusPolicy(Qt::NoFocus);

    icon = graphicsScene->addPixmap(QPixmap(iconPath));
    icon->setPos(-(icon->pixmap().width() / 2), iconTop);

    buttonStyle = readStyleSheet(QStringLiteral(":/css/QPushButton.css"));
}

QString overlayFrame::text(const QString& key)
{
    return catalogue.getUIText(key);
}

QLabel* overlayFrame::addLine(const QString& lineText, int sceneY, const QString& style, int lineHeight)
{
    auto* label = new QLabel(lineText);
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(style);
    addToScene(label, QRect((20 - panelSize.width()) / 2, sceneY, panelSize.width() - 20, lineHeight));
    return label;
}

void overlayFrame::addToScene(QWidget* widget, const QRect& sceneRect)
{
    // A fixed size keeps a long text centred on its line rather than growing to the right.
    widget->setFixedSize(sceneRect.size());
    QGraphicsProxyWidget* proxy = graphicsScene->addWidget(widget);
    proxy->setPos(sceneRect.topLeft());
}

QPushButton* overlayFrame::addButton(const QString& buttonText, QPoint topLeft, QSize size)
{
    // A child of the window, above the view.
    auto* button = new QPushButton(buttonText, dialog);
    button->setGeometry(QRect(topLeft, size));
    button->setStyleSheet(buttonStyle);
    return button;
}

QString overlayFrame::blackText(const QString& font)
{
    return QStringLiteral("font: ") + font + QStringLiteral("; color: black; background-color: transparent;");
}

void overlayFrame::startFade()
{
    animation->start(QAbstractAnimation::KeepWhenStopped);
}

QRect overlayFrame::panelRect() const
{
    return QRect((width() - panelSize.width()) / 2, (height() - panelSize.height()) / 2, panelSize.width(),
                 panelSize.height());
}

void overlayFrame::paint(bool withVeil) const
{
    QPainter painter(dialog);
    if (withVeil) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, 180));
        painter.drawRect(0, 0, width(), height());
    }
    painter.setPen(Qt::black);
    painter.setBrush(QColor(240, 240, 240, 255));
    // A stroked rectangle is one pixel larger than its size: this one covers the panel exactly.
    painter.drawRect(panelRect().adjusted(0, 0, -1, -1));
}

void overlayFrame::setFade(qreal value)
{
    fadeValue = value;
    // A child has no window opacity: its fade effect carries the value.
    if (auto* effect = qobject_cast<overlayFadeEffect*>(dialog->graphicsEffect()))
        effect->setOpacity(value);
    else
        dialog->setWindowOpacity(value);
}
