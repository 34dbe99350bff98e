#include "support/logCatcher.h"

namespace {
QStringList caught;

void keep(QtMsgType, const QMessageLogContext&, const QString& message)
{
    caught << message;
}
} // namespace

logCatcher::logCatcher() : previous(qInstallMessageHandler(keep))
{
    caught.clear();
}

logCatcher::~logCatcher()
{
    qInstallMessageHandler(previous);
}

QStringList logCatcher::lines() const
{
    return caught;
}

bool logCatcher::has(const QStringList& texts) const
{
    for (const QString& line : caught) {
        bool all = true;
        for (const QString& text : texts)
            all = all && line.contains(text);
        if (all)
            return true;
    }
    return false;
}
