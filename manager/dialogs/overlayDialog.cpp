#include "manager/dialogs/overlayDialog.h"

#include "manager/dialogs/overlayFadeEffect.h"

#include <QApplication>
#include <QCloseEvent>

namespace {
// The input that a modal window keeps from the windows it blocks.
bool isUserInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::ContextMenu:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
        return true;
    default:
        return false;
    }
}
} // namespace

overlayDialog::overlayDialog(const QRect& managerGeometry, QSize panelSize, const QString& iconPath,
                             bool firstOverlay, int iconTop, Qt::WindowFlags extraFlags)
    : QWidget(nullptr), frame(this, managerGeometry, panelSize, iconPath, iconTop, extraFlags),
      isFirstOverlay(firstOverlay)
{
}

overlayDialog::~overlayDialog()
{
    qApp->removeEventFilter(this);
}

void overlayDialog::showOver(QWidget* window)
{
    // Reparenting forgets the focus that the constructor gave (the rename editor's).
    const QPointer<QWidget> chosen = focusWidget();
    previousFocus = window->focusWidget();
    setParent(window, Qt::SubWindow);
    setWindowModality(Qt::NonModal);
    setGraphicsEffect(new overlayFadeEffect(this));
    setFade(fade());
    setGeometry(window->rect());
    show();
    raise();
    if (chosen)
        chosen->setFocus(Qt::OtherFocusReason);
    else
        takeFocus();
}

void overlayDialog::leave()
{
    // A stacked dialog keeps the blur for the overlay underneath.
    if (isFirstOverlay)
        emitClosingSignal();
    close();
}

void overlayDialog::paintEvent(QPaintEvent*)
{
    frame.paint(isFirstOverlay);
}

void overlayDialog::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!isWindow())
        qApp->installEventFilter(this);
}

void overlayDialog::hideEvent(QHideEvent* event)
{
    qApp->removeEventFilter(this);
    if (!isWindow() && holdsFocus()) {
        if (previousFocus && previousFocus->isVisible())
            previousFocus->setFocus(Qt::OtherFocusReason);
        else
            QApplication::focusWidget()->clearFocus();
    }
    QWidget::hideEvent(event);
}

bool overlayDialog::isTopOverlay() const
{
    const QObjectList& siblings = parentWidget()->children();
    for (auto it = siblings.crbegin(); it != siblings.crend(); ++it) {
        auto* overlay = qobject_cast<overlayDialog*>(*it);
        if (overlay && overlay->isVisible())
            return overlay == this;
    }
    return false;
}

bool overlayDialog::isBeneath(QObject* object) const
{
    // A shortcut or an action belongs to the widget it lies in.
    while (object && !object->isWidgetType())
        object = object->parent();
    auto* widget = static_cast<QWidget*>(object);
    const QWidget* window = parentWidget();
    return widget && (widget == window || window->isAncestorOf(widget)) && widget != this &&
           !isAncestorOf(widget);
}

bool overlayDialog::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::Close && type != QEvent::FocusIn && !isUserInput(type))
        return false;
    if (isWindow() || !isTopOverlay() || !isBeneath(watched))
        return false;
    if (type == QEvent::FocusIn) {
        // Given away by the program: taken back once the change is done.
        QMetaObject::invokeMethod(this, &overlayDialog::takeFocus, Qt::QueuedConnection);
        return false;
    }
    if (type == QEvent::Close) {
        // The window manager's close button of a blocked window does nothing; the program's own
        // close requests go through.
        if (watched != parentWidget() || !event->spontaneous())
            return false;
        event->ignore();
    }
    return true;
}

bool overlayDialog::holdsFocus() const
{
    QWidget* focus = QApplication::focusWidget();
    return focus && (focus == this || isAncestorOf(focus));
}

void overlayDialog::takeFocus()
{
    if (holdsFocus())
        return;
    // focusWidget() still names the child that had the focus before it went.
    if (QWidget* last = focusWidget(); last && isAncestorOf(last))
        last->setFocus(Qt::OtherFocusReason);
    else
        setFocus(Qt::OtherFocusReason);
}
