#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

// Collects the program's debug lines while it lives, for tests that check what was logged.
class logCatcher
{
public:
    logCatcher();
    ~logCatcher();
    logCatcher(const logCatcher&) = delete;
    logCatcher& operator=(const logCatcher&) = delete;

    QStringList lines() const;
    // True when one line holds every one of the texts.
    bool has(const QStringList& texts) const;

private:
    QtMessageHandler previous;
};
