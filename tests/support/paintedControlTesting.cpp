/*
 * Helpers for tests of painted controls: they apply the application's style sheet and font, build
 * mime data holding file URLs, send synthetic drag, drop and hover events straight to a widget,
 * and compare grabbed pixels. Each drag helper builds its event on the stack, marks it ignored,
 * delivers it synchronously with sendEvent, and reports whether the receiver accepted it.
 */
#include "support/paintedControlTesting.h"

#include "app/startUp.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMouseEvent>
#include <QUrl>
#include <QWidget>

namespace paintedControlTesting {

void useApplicationLook()
{
    // Precondition: the running application instance is a QApplication.
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    applyApplicationStyleSheet(*app);
    applyApplicationFont(*app);
}

std::unique_ptr<QMimeData> fileDragData(const QStringList& paths)
{
    auto data = std::make_unique<QMimeData>();
    QList<QUrl> urls;
    for (const QString& path : paths)
        urls.append(QUrl::fromLocalFile(path));
    data->setUrls(urls);
    return data;
}

bool dragEnter(QWidget* target, QPoint pos, const QMimeData* data)
{
    QDragEnterEvent event(pos, Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
    // The event is cleared first, so an accepted result can only come from the receiver and not
    // from the event's default state.
    event.ignore();
    QApplication::sendEvent(target, &event);
    return event.isAccepted();
}

bool dragMove(QWidget* target, QPoint pos, const QMimeData* data)
{
    QDragMoveEvent event(pos, Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
    event.ignore();
    QApplication::sendEvent(target, &event);
    return event.isAccepted();
}

bool dragLeave(QWidget* target)
{
    QDragLeaveEvent event;
    event.ignore();
    QApplication::sendEvent(target, &event);
    return event.isAccepted();
}

bool drop(QWidget* target, QPoint pos, const QMimeData* data)
{
    QDropEvent event(QPointF(pos), Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
    event.ignore();
    QApplication::sendEvent(target, &event);
    return event.isAccepted();
}

void hoverMove(QWidget* target, QPoint pos)
{
    // Carries both the local position and its global mapping, with no button pressed and none
    // held.
    QMouseEvent event(QEvent::MouseMove, QPointF(pos), QPointF(target->mapToGlobal(pos)), Qt::NoButton,
                      Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

QImage grabImage(QWidget* widget)
{
    // The grab is converted to ARGB32 so that pixel() comparisons see the same format whatever
    // format the grab produced.
    return widget->grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

bool sameColour(QColor actual, QColor expected, int tolerance)
{
    // Compares the absolute difference channel by channel. For example, tolerance 2 accepts
    // (102,99,100,255) against (100,100,100,255) but rejects (103,100,100,255).
    return qAbs(actual.red() - expected.red()) <= tolerance &&
           qAbs(actual.green() - expected.green()) <= tolerance &&
           qAbs(actual.blue() - expected.blue()) <= tolerance &&
           qAbs(actual.alpha() - expected.alpha()) <= tolerance;
}

// Walks the rectangle with inclusive bounds, so QRect(0,0,10,10) checks 100 pixels. Both images
// must cover the rectangle.
int differingPixels(const QImage& a, const QImage& b, const QRect& rect)
{
    int count = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        for (int x = rect.left(); x <= rect.right(); ++x) {
            if (a.pixel(x, y) != b.pixel(x, y))
                ++count;
        }
    }
    return count;
}

} // namespace paintedControlTesting
