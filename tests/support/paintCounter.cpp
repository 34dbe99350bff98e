/*
 * Counts the Paint events that reach a widget through an event filter installed in the
 * constructor, and passes every event on unchanged.
 */
#include "paintCounter.h"

#include <QEvent>
#include <QWidget>

paintCounter::paintCounter(QWidget* widget)
{
    widget->installEventFilter(this);
}

bool paintCounter::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Paint)
        ++paints;
    return QObject::eventFilter(watched, event);
}
