#pragma once

#include <QColor>
#include <QImage>
#include <QMimeData>
#include <QPoint>
#include <QStringList>

#include <memory>

class QWidget;

// Helpers for tests of the painted controls: the program's own look, real drag events with real
// mime data, pointer moves without a button, and pixels read from a widget's grab.
namespace paintedControlTesting {

// The application style sheet (frameless scroll areas) and the Roboto font, as at start-up.
void useApplicationLook();

// Mime data holding file URLs for the paths, as a file manager drags them.
std::unique_ptr<QMimeData> fileDragData(const QStringList& paths);

// Each sends the event to the widget (a view's viewport) and tells whether it was accepted.
bool dragEnter(QWidget* target, QPoint pos, const QMimeData* data);
bool dragMove(QWidget* target, QPoint pos, const QMimeData* data);
bool dragLeave(QWidget* target);
bool drop(QWidget* target, QPoint pos, const QMimeData* data);

// A pointer move with no button held: what makes graphics items see hover enter and leave.
void hoverMove(QWidget* target, QPoint pos);

QImage grabImage(QWidget* widget);
// True when the two colours differ by at most tolerance in every channel, alpha included.
bool sameColour(QColor actual, QColor expected, int tolerance = 0);
// The number of pixels in rect where the two images differ.
int differingPixels(const QImage& a, const QImage& b, const QRect& rect);

} // namespace paintedControlTesting
