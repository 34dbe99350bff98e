/*
 * Watches every application event for the first paint. It writes one line when the event loop
 * starts and another, then ends the loop, after that paint's round.
 */
#include "app/firstScreenReporter.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>

#include <cstdio>

firstScreenReporter::firstScreenReporter(QObject* parent) : QObject(parent)
{
    QCoreApplication::instance()->installEventFilter(this);
    QTimer::singleShot(0, this, [] { fprintf(stderr, "first screen shown\n"); });
}

bool firstScreenReporter::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Paint && !painted) {
        painted = true;
        // Once this paint and the rest of its round are done.
        QTimer::singleShot(0, this, [] {
            fprintf(stderr, "first screen painted\n");
            QCoreApplication::exit(0);
        });
    }
    // Events pass on unchanged, so the watched paint still happens.
    return QObject::eventFilter(watched, event);
}
