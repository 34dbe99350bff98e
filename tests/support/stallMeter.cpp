#include "support/stallMeter.h"

#include <algorithm>

stallMeter::stallMeter()
{
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(2);
    QObject::connect(&ticker, &QTimer::timeout, &ticker, [this] {
        longestNs = std::max(longestNs, sinceTick.nsecsElapsed());
        sinceTick.restart();
    });
}

void stallMeter::start()
{
    sinceTick.start();
    ticker.start();
}

double stallMeter::stop()
{
    ticker.stop();
    return longestNs / 1e6;
}
