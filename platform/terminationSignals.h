#pragma once

#include <QObject>

class QSocketNotifier;

// Turns SIGTERM and SIGHUP (a logout, a closed terminal, a service manager's stop) into the Qt
// signal received(), delivered on the thread that made the object through its event loop, so that
// the program can end as its own close ends it. The handler only writes the signal's number into a
// pipe that a socket notifier watches. One object at a time; its destruction puts back the
// handlers that were there before.
class terminationSignals : public QObject
{
    Q_OBJECT
public:
    explicit terminationSignals(QObject* parent = nullptr);
    ~terminationSignals() override;

    // False when the pipe or the handlers could not be set: the signals then end the program as
    // they would without it.
    bool isActive() const { return active; }

Q_SIGNALS:
    void received(int signalNumber);

private:
    void readPipe();

    QSocketNotifier* notifier = nullptr;
    bool active = false;
};
