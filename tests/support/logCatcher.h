#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

// Collects the program's debug lines while it lives, for tests that check what was logged.
class logCatcher
{
public:
    // Whether the lines still reach the handler that was there before (the test's own output).
    enum class echo
    {
        off,
        on
    };

    // Keeps every line, or only those that hold the text given.
    explicit logCatcher(echo passOn = echo::off, const QString& only = QString());
    ~logCatcher();
    logCatcher(const logCatcher&) = delete;
    logCatcher& operator=(const logCatcher&) = delete;

    QStringList lines() const;
    // True when one line holds every one of the texts.
    bool has(const QStringList& texts) const;

    // Drops every line for the rest of the run: the benchmarks, whose figures are what counts.
    static void dropAll();

private:
    QtMessageHandler previous;
};
